#pragma once
// Names a car's route: its waypoints are folderName/preName_1, folderName/preName_2, ... The other
// fields serve the level tools that lay routes out; the game uses the two names only.
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/render/Material.h"

namespace game {

class AIWaypointEditor : public engine::Behaviour {
  BUSGAME_COMPONENT(AIWaypointEditor)
 public:
  std::string folderName = "Waypoints";
  std::string preName = "Waypoint";
  int speed = 150;
  std::shared_ptr<engine::Material> waypointMaterial;
  bool batchCreating = false;
};

}  // namespace game
