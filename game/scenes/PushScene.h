#pragma once
#include <memory>

#include "engine/core/Scene.h"

namespace game {
// "PushController": the page a tapped notification opens.
void BuildPushScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
}  // namespace game
