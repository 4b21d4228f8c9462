#pragma once
// The first-start welcome gift: a page with a claim button; closing it hands back to start-up.
#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class WelcomeGiftPage : public engine::Behaviour {
  BUSGAME_COMPONENT(WelcomeGiftPage)
 public:
  static WelcomeGiftPage* instance;
  engine::GameObject* PopUp = nullptr;
  engine::GameObject* ClaimBtn = nullptr;
  engine::UiText* Desc = nullptr;

  void Awake() override;
  void OnDestroy() override;
  void Open();
  void claimBtnClick();
  void Close();
  void Prviacy();
  bool showing() const { return gameObject()->activeInHierarchy(); }
  static void RegisterOperations(engine::OperationTable<WelcomeGiftPage>& t);
};

}  // namespace game
