#pragma once
// The level's sound bank: shared audio sources of the level scene.
#include "engine/core/Behaviour.h"

namespace game {

class Sounds : public engine::Behaviour {
  BUSGAME_COMPONENT(Sounds)
 public:
  // The bank of the level scene now running.
  static Sounds* soundsNew;

  // Level music, looping; the bus sets its volume from the music setting.
  engine::GameObject* playBG = nullptr;
};

}  // namespace game
