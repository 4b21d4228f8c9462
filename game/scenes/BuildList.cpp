/*
 * Pairs each scene's name with the function that builds it, in one table returned by value.
 */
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
  // A row's position is its scene's index, so inserting or moving rows renumbers those after it;
  // Levels is 3 here. Only Levels fills the fourth field.
  return {
      {"Start", BuildStartScene, nullptr, nullptr},
      {"MenuManager", BuildMenuScene, nullptr, nullptr},
      {"Loading", BuildLoadingScene, nullptr, nullptr},
      {"Levels", BuildLevelsScene, nullptr, StartLevelsPreload},
      {"LevelComplete", BuildLevelCompleteScene, nullptr, nullptr},
      {"LevelFailed", BuildLevelFailedScene, nullptr, nullptr},
      {"PushController", BuildPushScene, nullptr, nullptr},
  };
}

}  // namespace game
