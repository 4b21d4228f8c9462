#pragma once
// Puts a stuck traffic car back on its route: when it has not reached its next waypoint for
// timeTillRespawn seconds (blocked by the bus, wedged against scenery, turned over), it is placed at
// the waypoint it passed last, pointing along the route, and its rotation is held for one second.
#include <vector>

#include "engine/core/Behaviour.h"
#include "game/traffic/AIEventArgs.h"

namespace game {

class AIDriverController;

class AIRespawnController : public engine::Behaviour {
  BUSGAME_COMPONENT(AIRespawnController)
 public:
  float heightOffset = 0.f;
  engine::Transform* currentRespawnPoint = nullptr;
  bool isStartingRespawn = false;
  AIDriverController* aiDriverControllerScript = nullptr;
  // The driver's route: the same list, not a copy.
  std::vector<engine::Transform*>* waypoints = nullptr;
  float timeTillRespawn = 5.f;
  float lastTimeToReachNextWP = 0.f;
  // How far round the respawn point another vehicle keeps the car from being put there.
  float occupiedRadius = 3.5f;

  static TrafficEvent<AIEventArgs> onRespawnWaypoint;

  void Start() override;
  void Update() override;
  void StartRespawn();
  void Respawn();
  engine::Routine Freeze(float seconds);
  bool Occupied(engine::Vector3 at) const;
  static void RegisterOperations(engine::OperationTable<AIRespawnController>& t);
};

}  // namespace game
