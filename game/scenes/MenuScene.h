#pragma once
#include <memory>

#include "engine/core/Scene.h"

namespace game {
// "MenuManager": the live menu with its pages, the bus page and the 3D bus turntable behind them.
void BuildMenuScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
}  // namespace game
