#pragma once
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace game {
// The menu's 3D backdrop, shared by both menu interfaces: the town street, the camera ("MainCamera"),
// and the turntable with the ten bus models (all hidden).
struct MenuWorld {
  engine::Transform* camera = nullptr;
  engine::Transform* turntable = nullptr;
  std::vector<engine::GameObject*> buses;
};
MenuWorld BuildMenuWorld();

// "MenuManager": the live menu with its pages, the bus page and the 3D bus turntable behind them.
void BuildMenuScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
}  // namespace game
