#pragma once
#include <memory>

#include "engine/core/Scene.h"

namespace game {
// "MenuManager" in the older interface: the tween-animated menu over the same 3D street and buses.
void BuildOlderMenuScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
}  // namespace game
