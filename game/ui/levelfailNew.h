#pragma once
// The level-failed screen.
#include <string>

#include "engine/core/Behaviour.h"

namespace game {

class levelfailNew : public engine::Behaviour {
  BUSGAME_COMPONENT(levelfailNew)
 public:
  static std::string newText;    // message line
  static std::string newText_2;  // title line
};

}  // namespace game
