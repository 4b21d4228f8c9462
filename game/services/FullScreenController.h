#pragma once
// On the first start of an installation, leaves full screen and enters it again a second later,
// so the game settles in full screen once; remembered in "EnableFullScreen".
#include "engine/core/Behaviour.h"

namespace game {

class FullScreenController : public engine::Behaviour {
  BUSGAME_COMPONENT(FullScreenController)
 public:
  void Awake() override;
  void EnterFullScreen();
  static void RegisterOperations(engine::OperationTable<FullScreenController>& t) {
    t.Add("EnterFullScreen", &FullScreenController::EnterFullScreen);
  }
};

}  // namespace game
