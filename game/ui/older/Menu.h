#pragma once
// The older tween-animated menu.
#include "engine/core/Behaviour.h"

namespace game {

class Menu : public engine::Behaviour {
  BUSGAME_COMPONENT(Menu)
 public:
  // The page the older menu opens on.
  static int menuNumber;
};

}  // namespace game
