#pragma once
// The scenes of the game in build order; index 0 is the start scene.
#include <vector>

#include "engine/core/SceneManager.h"

namespace game {
std::vector<engine::SceneDefinition> BuildList();
}
