#pragma once
// A headless game: the real scenes of the build list, an in-memory save and the engine systems a
// player's frame goes through (input, interface, tweens).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/UiSystem.h"
#include "game/scenes/BuildList.h"

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration documents stay out of these tests (as with no connection): the services
    // run on their defaults. The remote-configuration tests serve their own documents.
    setenv("BUSGAME_FILEHOST_DIR", "/nonexistent/busgame-filehost", 1);
    unsetenv("BUSGAME_FILE_HOST");
    engine::Engine::Reset();
    engine::Input::Reset();
    engine::Log::SetEcho(false);
    engine::Log::Clear();
    store.OpenInMemory();
    engine::PlayerPrefs::Use(&store);
    engine::Engine::AddSystem(&engine::Input::System());
    engine::UiSystem::Install();
    engine::Tween::Install();
    engine::SceneManager::deterministicLoads = true;
    engine::SceneManager::SetBuildList(game::BuildList());
    opened.clear();
    engine::AddressOpener::SetLauncher([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    engine::Engine::Reset();
    engine::PlayerPrefs::Use(nullptr);
    engine::Log::SetEcho(true);
  }
  void Boot(const std::string& scene = "") {
    if (scene.empty())
      engine::SceneManager::LoadScene(0);
    else
      engine::SceneManager::LoadScene(scene);
    engine::SceneManager::ProcessPendingLoad();
  }
  void Frames(int n, float dt = 0.05f) {
    for (int i = 0; i < n; ++i) engine::Engine::Frame(dt);
  }
  // Runs frames until the active scene is `name` or `seconds` of game time pass; true if reached.
  bool RunUntilScene(const std::string& name, double seconds) {
    double until = engine::Time::time + seconds;
    while (engine::Time::time < until) {
      if (engine::SceneManager::GetActiveScene().name() == name) return true;
      engine::Engine::Frame(0.05f);
    }
    return engine::SceneManager::GetActiveScene().name() == name;
  }
  std::string Scene() const { return engine::SceneManager::GetActiveScene().name(); }
  static int LogCount(const std::string& fragment) {
    int n = 0;
    for (auto& l : engine::Log::Lines())
      if (l.find(fragment) != std::string::npos) ++n;
    return n;
  }
  // Clicks a page button the way a player does: pointer down and up on its rectangle.
  void Click(const std::string& objectName) {
    engine::GameObject* g = engine::GameObject::Find(objectName);
    ASSERT_NE(g, nullptr) << objectName;
    engine::Rect r;
    bool found = false;
    for (auto& c : g->components())
      if (c->GetScreenRect(r)) {
        found = true;
        break;
      }
    ASSERT_TRUE(found) << objectName;
    engine::Input::FeedPointer(true, r.center());
    Frames(1);
    engine::Input::FeedPointer(false, r.center());
    Frames(1);
  }
  engine::PersistentStore store;
  std::vector<std::string> opened;
};
