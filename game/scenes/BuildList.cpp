#include "game/scenes/BuildList.h"

#include "engine/core/Log.h"
#include "game/scenes/LevelsScene.h"
#include "game/scenes/MenuScene.h"
#include "game/scenes/PushScene.h"
#include "game/scenes/ResultScenes.h"
#include "game/scenes/StartScene.h"
#include "game/scenes/UiKit.h"

namespace game {

std::vector<engine::SceneDefinition> BuildList() {
  return {
      {"Start", BuildStartScene, nullptr},
      {"MenuManager", BuildMenuScene, nullptr},
      {"Loading", BuildLoadingScene, nullptr},
      {"Levels", BuildLevelsScene, nullptr, StartLevelsPreload},
      {"LevelComplete", BuildLevelCompleteScene, nullptr},
      {"LevelFailed", BuildLevelFailedScene, nullptr},
      {"PushController", BuildPushScene, nullptr},
  };
}

}  // namespace game
