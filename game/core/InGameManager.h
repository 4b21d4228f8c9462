#pragma once
// The level session: timer, head-up display, tutorial, pause state.
#include "engine/core/Behaviour.h"

namespace game {

class InGameManager : public engine::Behaviour {
  BUSGAME_COMPONENT(InGameManager)
 public:
  // Current camera mode, 0 to 3; the camera rig follows it.
  static int camSelection;
};

}  // namespace game
