#pragma once
// A small hand-made town (one long north-south road) and a level on it that passes every check;
// the fault tests break one thing at a time.
#include "game/world/LevelData.h"

namespace levelfix {

inline game::Town SmallTown() {
  game::Town t;
  t.name = "Fixture";
  t.nodes = {{0, {0, 0, -400}, "bend"}, {1, {0, 0, 400}, "bend"}};
  game::Road r;
  r.id = 0;
  r.name = "Long Road";
  r.from = 0;
  r.to = 1;
  r.points = {{0, 0, -400}, {0, 0, 400}};
  t.roads.push_back(r);
  t.buildings.push_back({"B1", "house", {-20, 0, 0}, {10, 8, 10}, 0, "#ffffff", "pitched"});
  return t;
}

// Bus heading north in the right-hand lane (x > 0); pick-up at z = -60, drop-off at z = 60.
inline game::LevelData SmallLevel() {
  game::LevelData l;
  l.number = 1;
  l.root = "Level01";
  l.objsRoot = "LevelObjs01";
  const float zs = -150, zc = -60, zd = 60;
  l.busPos = {{1.75f, 0, zs}, 0};
  auto vol = [](const char* n, const char* comp, const char* bay, float z) {
    game::Volume v;
    v.name = n;
    v.component = comp;
    v.bay = bay;
    v.centre = {2.0f, 1.5f, z};
    v.size = {3, 3, 3};
    v.yaw = 0;
    return v;
  };
  l.volumes = {vol("Trigger1", "ParkingTrigger", "pickup", zc + 5.5f), vol("Trigger2", "ParkingTrigger2", "pickup", zc - 5.5f),
               vol("Trigger3", "ParkingTrigger", "dropoff", zd + 5.5f), vol("Trigger4", "ParkingTrigger2", "dropoff", zd - 5.5f)};
  l.pickup.name = "PickUpGroup";
  l.pickup.frame = {{5, 0, zc}, 180};
  const float along[4] = {-3.6f, -1.2f, 1.2f, 3.6f};
  for (int i = 0; i < 4; ++i)
    l.pickup.figures.push_back({"PickUpChar" + std::to_string(i + 1), "char" + std::to_string(i + 1), {0, 0, -along[i]}, 90});
  l.pickup.figures.push_back({"BusStop", "bustop", {-0.8f, 0, -8.5f}, 0});
  l.drop.name = "DropGroup";
  l.drop.frame = {{5, 0, zd + 3.5f}, 90};
  for (int i = 0; i < 5; ++i)
    l.drop.figures.push_back({"dropChar" + std::to_string(i + 1), "", {0.f, 0, 0.4f * static_cast<float>(i)}, 240});
  l.cameras = {{"CamLocation1", "world", {-3.5f, 6.5f, zc + 16}, {15, 170, 0}, ""},
               {"CamLocation2", "world", {-3.5f, 6.5f, zd + 16}, {15, 170, 0}, ""},
               {"CamLocation3", "bus", {-0.55f, 2.4f, 4.3f}, {6, 0, 0}, ""},
               {"CamLocation4", "bus", {-9.5f, 3, 1}, {10, 90, 0}, ""},
               {"CamLocation5", "bus", {8, 3, 12}, {10, 213.69f, 0}, ""}};
  game::Prop cone;
  cone.kind = "cone";
  cone.position = {4.2f, 0.35f, 0};
  cone.size = {0.4f, 0.7f, 0.4f};
  l.obstacles.push_back(cone);
  // Oncoming traffic in the southbound lane: one road, so a route that ends at the road's end.
  game::TrafficRoute t;
  t.folder = "Waypoints_AI_1";
  t.prefix = "Waypoint";
  t.closed = false;
  for (float z = 300.f; z >= -300.f; z -= 15.f) t.waypoints.push_back({{-1.75f, 0, z}, 40});
  t.cars = {{"TrafficCar1", "AI_1", 1, "#b3262e"}, {"TrafficCar2", "AI_5", 9, "#f2c200"}};
  l.traffic.push_back(t);
  l.route.points = {{1.75f, 0, zs}, {1.75f, 0, zc - 20}, {2.0f, 0, zc}, {1.75f, 0, zc + 20}, {1.75f, 0, zd - 20}, {2.0f, 0, zd}};
  l.route.pickupIndex = 2;
  l.budget = game::EstimateTime(l);
  return l;
}

}  // namespace levelfix
