// The level scene "Levels": the world, then the buses, then the session, each builder reading what
// the ones before it left in LevelSceneParts.
#include "game/scenes/LevelsScene.h"

#include <thread>

#include "engine/audio/SoundBank.h"
#include "engine/core/Assets.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Model.h"
#include "game/core/SmoothFollow.h"
#include "game/scenes/LevelTraffic.h"
#include "game/scenes/LevelWorld.h"
#include "game/vehicle/BusCatalogue.h"
#include "game/vehicle/BusModels.h"
#include "game/world/Figures.h"

namespace game {

engine::ScenePreload StartLevelsPreload() {
  // The store is read here, on the main thread.
  const WorldPick pick = ChosenWorld();
  const int roadSet = SmoothFollow::RoadForNextStart();
  const int chosenBus = engine::PlayerPrefs::GetInt("SelectBus");
  const int bus = chosenBus >= 0 && chosenBus < static_cast<int>(BusCatalogue().size()) ? chosenBus : -1;
  return [pick, roadSet, bus](const std::function<void(float)>& progress) {
    return PreloadLevelsScene(progress, pick, roadSet, bus);
  };
}

std::shared_ptr<void> PreloadLevelsScene(const std::function<void(float)>& progress, const WorldPick& pick,
                                         int roadSet, int bus) {
  // The models the level scene places (town cars, children and grown-ups, signals and crossings,
  // the train, the chosen bus) are read beside the town and level files, on a second thread, so
  // that the scene's build finds them ready.
  std::thread models([bus] {
    for (const CarKind& k : CarKinds()) engine::Model::Shared(TrafficCarModelPath(k));
    for (bool child : {true, false}) engine::Model::Shared(FigureModelPath(child));
    for (const char* file : {"signals.gltf", "train.gltf"}) engine::Model::Shared(engine::Assets::DataPath(std::string("models/") + file));
    if (bus >= 0) engine::Model::Shared(BusModelPath(bus));
  });
  auto world = PreloadLevelWorld(engine::Assets::DataDir(), [&](float f) {
    if (progress) progress(f * 0.6f);
  }, pick, roadSet);
  // Every sound of the level is made here too, so the switch to the level does not stall on it.
  const auto& names = engine::SoundBank::Names();
  for (size_t i = 0; i < names.size(); ++i) {
    engine::SoundBank::Get(names[i]);
    if (progress) progress(0.6f + 0.4f * static_cast<float>(i + 1) / static_cast<float>(names.size()));
  }
  models.join();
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
