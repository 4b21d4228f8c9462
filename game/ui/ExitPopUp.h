/*
 * Declares the pop-up's panel, buttons and handlers, which are bound by name through
 * RegisterOperations.
 */
#pragma once
// The exit confirmation.
#include "engine/core/Behaviour.h"

namespace game {

class ExitPopUp : public engine::Behaviour {
  BUSGAME_COMPONENT(ExitPopUp)
 public:
  // Set in Awake and cleared in OnDestroy, so it can be null and callers must check.
  static ExitPopUp* instance;
  engine::GameObject* ExitInNoNet = nullptr;  // the pop-up panel
  engine::GameObject* PopUp = nullptr;
  engine::GameObject* YesBtn = nullptr;
  engine::GameObject* NoBtn = nullptr;
  bool isNativeExtiOpened = false;

  void Awake() override;
  void OnDestroy() override;
  void NoClick();
  void YesClick();
  static void RegisterOperations(engine::OperationTable<ExitPopUp>& t);
};

}  // namespace game
