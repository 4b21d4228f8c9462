/*
 * Fills the notification page at Start and opens the LCMoreGames panel beside it; ContinueClick
 * closes that panel and goes on to the menu scene.
 */
#include "game/services/PushController.h"

#include "engine/core/SceneManager.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/services/SocialBtnsController.h"

namespace game {

PushController* PushController::instance = nullptr;

void PushController::Start() {
  // The notification's own text when it left one ("PushMessage"), else the game's greeting.
  std::string msg = engine::PlayerPrefs::GetString("PushMessage", "");
  // A missing and an empty "PushMessage" both lead to the default text.
  if (Message) Message->text = msg.empty() ? kDefaultMessage : msg;
  if (LCMoreGames::instance) LCMoreGames::instance->Open();
}

void PushController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PushController::ContinueClick() {
  // The panel is reached through its own instance, so it is closed explicitly before the scene
  // changes.
  if (LCMoreGames::instance) LCMoreGames::instance->Close();
  engine::SceneManager::LoadScene("MenuManager");
}

void PushController::RegisterOperations(engine::OperationTable<PushController>& t) {
  t.Add("ContinueClick", &PushController::ContinueClick);
}

}  // namespace game
