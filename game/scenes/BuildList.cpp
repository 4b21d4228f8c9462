#include "game/scenes/BuildList.h"

#include "engine/core/Log.h"
#include "game/scenes/LevelsScene.h"
#include "game/scenes/MenuScene.h"
#include "game/scenes/ResultScenes.h"
#include "game/scenes/StartScene.h"
#include "game/scenes/UiKit.h"

namespace game {

namespace {
// A scene whose content is still to come says what it is, on screen and in the log, so that every
// hand-off between scenes can be walked already.
engine::SceneBuilder Announce(const std::string& what) {
  return [what](engine::Scene& s, const std::shared_ptr<void>&) {
    engine::GameObject* canvas = ui::Canvas(s.name() + "Canvas");
    ui::Fill(ui::FullPanel(canvas->transform(), "Backdrop"), ui::kNavy);
    ui::Text(canvas->transform(), "SceneTitle", what, 48, {0.5f, 0.5f}, {0, 0}, {1100, 80}, ui::kYellow, true);
    engine::Log::Write(s.name() + ": " + what);
  };
}
}  // namespace

std::vector<engine::SceneDefinition> BuildList() {
  return {
      {"Start", BuildStartScene, nullptr},
      {"MenuManager", BuildMenuScene, nullptr},
      {"Loading", BuildLoadingScene, nullptr},
      {"Levels", BuildLevelsScene, PreloadLevelsScene},
      {"LevelComplete", BuildLevelCompleteScene, nullptr},
      {"LevelFailed", BuildLevelFailedScene, nullptr},
      {"PushController", Announce("notifications"), nullptr},
  };
}

}  // namespace game
