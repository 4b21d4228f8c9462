#pragma once
// A scenery mover (an aircraft over the town, a boat): its object follows a fixed path of points
// with the tweening facility, once or a bounded number of times, a child banks to the path's
// angles, and a marker is shown once the first pass is under way. No physics, no traffic rules.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Operations.h"

namespace game {

class waypointscript : public engine::Behaviour {
  BUSGAME_COMPONENT(waypointscript)
 public:
  std::vector<engine::Transform*> wayPoints;
  float Patrolspeed = 60.f;  // seconds for one pass along the whole path
  bool isLoop = false;
  int Maxloopcount = 0;      // completed passes after which a looping mover is removed
  float delayTime = 0.f;     // before the first pass
  int loopcount = 0;
  int CurrentWaypoint = 0;
  engine::GameObject* Child = nullptr;        // banks about its local z
  engine::GameObject* radarSphere = nullptr;  // optional marker

  void Start() override;
  void LateUpdate() override;
  void PlaneMove();
  void Finished();
  void rotateFun();   // rock left, then right, and so on
  void rotateFun1();  // rock right, then left
  static void RegisterOperations(engine::OperationTable<waypointscript>& t);

 private:
  void Bank(float z);
  engine::Routine ShowMarker();
};

}  // namespace game
