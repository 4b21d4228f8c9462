#pragma once
#include <memory>

#include "engine/core/Scene.h"

namespace game {
// "LevelComplete" and "LevelFailed" in the older interface.
void BuildOlderLevelCompleteScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
void BuildOlderLevelFailedScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
}  // namespace game
