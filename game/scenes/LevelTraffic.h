#pragma once
// A level's traffic as scene objects: the waypoint folders, the cars on their routes, and the
// volumes that hold cars back until the bus comes (`AIEnable`) or switch them off (`AIDisableandEnable`).
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "game/world/LevelData.h"

namespace game {

// The layer traffic cars are on, and what their braking rays see: the plain layer (signal and
// crossing blockers, obstacles), the bus's and the other cars'. Town scenery is on "Scenery".
int TrafficLayer();
int TrafficRayLayers();

// One car of a route, built inactive and activated once its fields are filled.
engine::GameObject* BuildTrafficCar(const TrafficCar& car, const TrafficRoute& route, engine::Transform* parent,
                                    const std::shared_ptr<engine::Material>& plain);
// Everything of a level's traffic under `parent`; returns the cars.
std::vector<engine::GameObject*> BuildLevelTraffic(const LevelData& level, engine::Transform* parent,
                                                   const std::shared_ptr<engine::Material>& plain);

}  // namespace game
