/*
 * Publishes the exit pop-up through a static pointer, keeps its panel hidden at the start, and
 * answers its two buttons.
 */
#include "game/ui/ExitPopUp.h"

#include "engine/core/Time.h"

namespace game {

ExitPopUp* ExitPopUp::instance = nullptr;

void ExitPopUp::Awake() {
  instance = this;
  if (ExitInNoNet) ExitInNoNet->SetActive(false);
}

void ExitPopUp::OnDestroy() {
  // A newer pop-up may have taken over the pointer, so only the current holder clears it.
  if (instance == this) instance = nullptr;
}

void ExitPopUp::NoClick() {
  if (ExitInNoNet) ExitInNoNet->SetActive(false);
  isNativeExtiOpened = false;
}

void ExitPopUp::YesClick() { engine::Application::Quit(); }

void ExitPopUp::RegisterOperations(engine::OperationTable<ExitPopUp>& t) {
  t.Add("NoClick", &ExitPopUp::NoClick);
  t.Add("YesClick", &ExitPopUp::YesClick);
}

}  // namespace game
