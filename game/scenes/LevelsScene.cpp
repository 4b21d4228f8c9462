// The level scene "Levels": the world, then the buses, then the session, each builder reading what
// the ones before it left in LevelSceneParts.
#include "game/scenes/LevelsScene.h"

#include "engine/audio/SoundBank.h"
#include "engine/core/Assets.h"
#include "game/core/SmoothFollow.h"
#include "game/scenes/LevelWorld.h"

namespace game {

engine::ScenePreload StartLevelsPreload() {
  // The store is read here, on the main thread.
  const WorldPick pick = ChosenWorld();
  const int roadSet = SmoothFollow::RoadForNextStart();
  return [pick, roadSet](const std::function<void(float)>& progress) {
    return PreloadLevelsScene(progress, pick, roadSet);
  };
}

std::shared_ptr<void> PreloadLevelsScene(const std::function<void(float)>& progress, const WorldPick& pick,
                                         int roadSet) {
  auto world = PreloadLevelWorld(engine::Assets::DataDir(), [&](float f) {
    if (progress) progress(f * 0.6f);
  }, pick, roadSet);
  // Every sound of the level is made here too, so the switch to the level does not stall on it.
  const auto& names = engine::SoundBank::Names();
  for (size_t i = 0; i < names.size(); ++i) {
    engine::SoundBank::Get(names[i]);
    if (progress) progress(0.6f + 0.4f * static_cast<float>(i + 1) / static_cast<float>(names.size()));
  }
  return world;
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
