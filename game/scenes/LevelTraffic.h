#pragma once
// A level's traffic as scene objects: the waypoint folders, the cars on their routes, and the
// volumes that hold cars back until the bus comes (`AIEnable`) or switch them off (`AIDisableandEnable`).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "game/world/LevelData.h"

namespace game {

// The layer traffic cars are on, and what their braking rays see: the plain layer (signal and
// crossing blockers, obstacles), the bus's and the other cars'. Town scenery is on "Scenery".
int TrafficLayer();
int TrafficRayLayers();

// How a kind of car stands on its wheels: the physics and the model both follow it.
struct TrafficCarShape {
  float radius, clearance;  // wheel radius, underside above the road
  float frontAxle, rearAxle, track;
  float mass;
};
TrafficCarShape TrafficShapeOf(const CarKind& k);
// Each kind's model: assets/models/car_<kind>.gltf ("car_saloon.gltf"). The game finds its parts by
// name: "Body" (painted in the car's colour), "WheelModelFL/FR/RL/RR", the lamps on the body.
std::string TrafficCarModelFile(const CarKind& k);
std::string TrafficCarModelPath(const CarKind& k);

// One car of a route, built inactive and activated once its fields are filled.
engine::GameObject* BuildTrafficCar(const TrafficCar& car, const TrafficRoute& route, engine::Transform* parent,
                                    const std::shared_ptr<engine::Material>& plain);
// Everything of a level's traffic under `parent`; returns the cars.
std::vector<engine::GameObject*> BuildLevelTraffic(const LevelData& level, engine::Transform* parent,
                                                   const std::shared_ptr<engine::Material>& plain);

}  // namespace game
