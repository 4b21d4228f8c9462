#include "game/scenes/BuildList.h"

#include "engine/core/Log.h"

namespace game {

std::vector<engine::SceneDefinition> BuildList() {
  auto announce = [](const char* what) {
    return [what](engine::Scene& s, const std::shared_ptr<void>&) { engine::Log::Write(s.name() + ": " + what); };
  };
  return {
      {"Start", announce("start scene"), nullptr},
      {"MenuManager", announce("main menu"), nullptr},
      {"Loading", announce("loading screen"), nullptr},
      {"Levels", announce("level scene"), nullptr},
      {"LevelComplete", announce("level complete screen"), nullptr},
      {"LevelFailed", announce("level failed screen"), nullptr},
      {"PushController", announce("notification controller"), nullptr},
  };
}

}  // namespace game
