#pragma once
#include <memory>

#include "engine/core/Scene.h"

namespace game {
// "LevelComplete": reward, score, stars, Retry / Next / Home, share and a video for coins.
void BuildLevelCompleteScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
// "LevelFailed": the cause and a hint, Retry / Home and the publisher's other games.
void BuildLevelFailedScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
}  // namespace game
