#pragma once
// One button of the level grid: its number, and a lock badge while the level is out of reach.
#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class LevelButton : public engine::Behaviour {
  BUSGAME_COMPONENT(LevelButton)
 public:
  int levelNum = 1;
  engine::GameObject* Lock = nullptr;
  engine::UiText* levelText = nullptr;

  void Awake() override;
};

}  // namespace game
