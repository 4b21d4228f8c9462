#pragma once
// The older level-failed screen.
#include <string>

#include "engine/core/Behaviour.h"

namespace game {

class LevelFailed : public engine::Behaviour {
  BUSGAME_COMPONENT(LevelFailed)
 public:
  static std::string newText;    // message line; the bus writes the missed pick-up message here
  static std::string newText_2;  // title line
};

}  // namespace game
