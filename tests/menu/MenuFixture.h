#pragma once
// The game's real scenes with the menu and both result screens built by their own builders, and
// helpers to reach a scene with or without the services root of the start scene.
#include "../game/GameFixture.h"
#include "game/scenes/MenuScene.h"
#include "game/scenes/ResultScenes.h"
#include "game/services/AdManager.h"
#include "game/services/GaAnalyticsManager.h"

class MenuFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    auto list = game::BuildList();
    for (auto& def : list) {
      if (def.name == "MenuManager") def.build = game::BuildMenuScene;
      if (def.name == "LevelComplete") def.build = game::BuildLevelCompleteScene;
      if (def.name == "LevelFailed") def.build = game::BuildLevelFailedScene;
    }
    engine::SceneManager::SetBuildList(list);
  }
  // The start scene's services root, held there: no welcome gift, no menu hand-off of its own.
  void BootServices() {
    engine::PlayerPrefs::SetString("IsGotWelcomeGift", "true");
    Boot();
    Frames(1);
    ASSERT_NE(game::AdManager::instance, nullptr);
    game::AdManager::instance->StopAllCoroutines();
    // As on arrival at the menu: the start scene's loading panel is put away.
    if (game::AdManager::instance->Loading) game::AdManager::instance->Loading->SetActive(false);
    // Analytics is a companion of the services root in the finished game.
    game::AdManager::instance->gameObject()->AddComponent<game::GaAnalyticsManager>();
  }
  // Goes to a scene directly and runs its first frame.
  void Open(const std::string& scene) {
    engine::SceneManager::LoadScene(scene);
    Frames(1);
    ASSERT_EQ(Scene(), scene);
  }
  static void Key(engine::KeyCode k) {
    engine::Input::FeedKey(k, true);
    engine::Engine::Frame(0.05f);
    engine::Input::FeedKey(k, false);
    engine::Engine::Frame(0.05f);
  }
  static bool Shown(const std::string& name) {
    engine::GameObject* g = engine::GameObject::Find(name);
    return g && g->activeInHierarchy();
  }
  // The lines the page actions wrote, in order, as "Menu", "Upgrade", ...
  static std::vector<std::string> PageActions() {
    std::vector<std::string> out;
    const std::string tag = "----- RunActions pageType=";
    for (auto& l : engine::Log::Lines()) {
      auto at = l.find(tag);
      if (at == std::string::npos) continue;
      std::string rest = l.substr(at + tag.size());
      out.push_back(rest.substr(0, rest.find(' ')));
    }
    return out;
  }
};
