#pragma once
// The five kinds of town car (saloon, hatchback, van, pick-up, taxi) as models: a painted body with
// wheel wells and bevels (white, so each car's own colour tints it), glass, trim, named lamps and
// the four wheels where the car's wheel rules turn them.
#include <string>

#include "engine/render/Model.h"
#include "game/world/LevelData.h"

namespace modelgen {

engine::Model BuildCarModel(const game::CarKind& kind);

}  // namespace modelgen
