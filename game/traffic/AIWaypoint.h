#pragma once
// A waypoint of a traffic route: the speed limit from here on, and optionally a trigger volume that
// moves on the cars of its route that drive through it.
#include "engine/core/Behaviour.h"

namespace game {

class AIWaypoint : public engine::Behaviour {
  BUSGAME_COMPONENT(AIWaypoint)
 public:
  int speed = 100;          // km/h from this waypoint on
  bool useTrigger = false;  // advance cars that drive through it

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Switches obstacle avoidance on or off for the cars with the right tag that drive through it.
class SwitchOAMode : public engine::Behaviour {
  BUSGAME_COMPONENT(SwitchOAMode)
 public:
  std::string tagName = "Untagged";
  bool switchUseOaTo = false;

  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
