#pragma once
// The street furniture of signals and crossings: a signal head ("SignalHead": housing on its
// backplate, hooded glass, the arrow lamp's box to its right) and a crossing post ("CrossingPost":
// cabinet, mast with the cross sign, two hooded lamp pairs). The game puts its own lit lamps in
// front of the glass, where the plain-shape versions have them. The barrier's arm ("BarrierArm":
// hub at the origin, the striped boom out along +x, a counterweight behind) is kBarrierArmLength
// long from the hub (game::kModelledBarrierArmLength); the game stretches it for other barriers.
#include "engine/render/Model.h"
#include "game/world/LevelData.h"

namespace modelgen {

engine::Model BuildSignalModel();

}  // namespace modelgen
