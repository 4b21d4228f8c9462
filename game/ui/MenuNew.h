#pragma once
// The live main menu.
#include "engine/core/Behaviour.h"

namespace game {

class MenuNew : public engine::Behaviour {
  BUSGAME_COMPONENT(MenuNew)
 public:
  // 2 opens the menu on the bus page, anything else on the main page.
  static int Menunumber;
};

}  // namespace game
