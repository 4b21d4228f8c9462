#pragma once
// The whole game in a real window, for the screenshot tests that walk its scenes: the window and
// renderer, a store in memory, input, physics, interface, tweens and silent sound, the game's build
// list, and the screen shape the test runs in (BUSGAME_SCREEN, empty when it is not set).
//
// A fixture derives from GameWindow, which opens everything in SetUp and closes it in TearDown:
//   class ShopPicture : public testsupport::GameWindow {
//    protected:
//     ShopPicture() : GameWindow("bus shop") {}
//   };
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/scenes/BuildList.h"

namespace testsupport {

class GameWindow : public ::testing::Test {
 protected:
  explicit GameWindow(std::string title) : title_(std::move(title)) {}

  void SetUp() override {
    using namespace engine;
    Engine::Reset();
    Input::Reset();
    Log::SetEcho(false);
    Screen::fullScreen = false;
    ASSERT_TRUE(window.Open(title_, 1280, 800, true)) << "no display";
    renderer = &Renderer::Install(&window);
    store.OpenInMemory();
    PlayerPrefs::Use(&store);
    Engine::AddSystem(&Input::System());
    PhysicsWorld::Install();
    UiSystem::Install();
    Tween::Install();
    AudioSystem::Install(false);
    SceneManager::deterministicLoads = true;
    SceneManager::SetBuildList(game::BuildList());
    const char* want = std::getenv("BUSGAME_SCREEN");
    shape = want ? want : "";
    // The welcome gift has been claimed: the pages under test are not covered by it.
    PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  }
  void TearDown() override {
    using namespace engine;
    AudioSystem::Shutdown();
    Renderer::Uninstall();
    Engine::Reset();
    PlayerPrefs::Use(nullptr);
    window.Close();
    Log::SetEcho(true);
  }
  // Frames at the level's 20 frames a second, with the window's events read before each.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      window.PollEvents(nullptr);
      engine::Engine::Frame(0.05f);
    }
  }

  engine::Window window;
  engine::Renderer* renderer = nullptr;
  engine::PersistentStore store;
  std::string shape;

 private:
  std::string title_;
};

}  // namespace testsupport
