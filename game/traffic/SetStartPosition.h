#pragma once
// Lets a traffic car start part-way along its route: on its first frame it is put on waypoint
// startWaypoint (raised by heightOffset) facing along the route, and heads for the next waypoint.
#include "engine/core/Behaviour.h"

namespace game {

class SetStartPosition : public engine::Behaviour {
  BUSGAME_COMPONENT(SetStartPosition)
 public:
  int startWaypoint = 0;  // 0 or less leaves the car where the scene put it
  int heightOffset = 2;

  void Start() override;
};

}  // namespace game
