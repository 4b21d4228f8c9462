#pragma once
#include <memory>

#include "engine/core/Scene.h"

namespace game {
// The start scene: the services root that lives for the whole run, its loading panel and pop-ups.
void BuildStartScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
// The loading screen.
void BuildLoadingScene(engine::Scene& scene, const std::shared_ptr<void>& preloaded);
}  // namespace game
