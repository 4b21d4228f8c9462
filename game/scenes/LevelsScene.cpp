// The level scene "Levels": the world, then the buses, then the session, each builder reading what
// the ones before it left in LevelSceneParts.
#include "game/scenes/LevelsScene.h"

#include "engine/core/Assets.h"
#include "game/core/SmoothFollow.h"
#include "game/scenes/LevelWorld.h"

namespace game {

std::shared_ptr<void> PreloadLevelsScene(const std::function<void(float)>& progress) {
  return PreloadLevelWorld(engine::Assets::DataDir(), progress);
}

void BuildLevelsScene(engine::Scene&, const std::shared_ptr<void>& preloaded) {
  LevelSceneParts parts;
  BuildLevelWorld(parts, preloaded);
  BuildPlayerBuses(parts);
  // The rig shows the chosen bus body; the bodies exist only now.
  if (parts.follow) parts.follow->buses = parts.buses;
  BuildLevelSession(parts);
}

}  // namespace game
