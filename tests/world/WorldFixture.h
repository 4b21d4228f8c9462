/*
 * Resets the engine's shared state around each test and registers a "Levels" scene whose build
 * callback fills `parts` from one preloaded town. A test sets its prefs, calls Load, then steps on
 * with Frames; prefs the scene reads while building must be set before Load. The callback captures
 * the fixture, so it may run only while the fixture lives.
 */
#pragma once
// A level scene made of the real world builder and a stand-in bus: a kinematic box tagged "Player"
// and ten empty bus bodies, so the set-up, the bays and the camera run as in the game.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Light.h"
#include "game/core/InGameManager.h"
#include "game/core/SmoothFollow.h"
#include "game/scenes/LevelWorld.h"
#include "game/scenes/LevelsScene.h"

class WorldFixture : public ::testing::Test {
 protected:
  static std::shared_ptr<game::PreloadedLevels> Data() {
    // Loaded by the first caller and then shared by the tests of this process, so a change made to
    // it reaches later tests too.
    static std::shared_ptr<game::PreloadedLevels> data =
        game::PreloadLevelWorld(std::string(BUSGAME_SOURCE_DIR) + "/assets", {});
    return data;
  }
  void SetUp() override {
    engine::Engine::Reset();
    engine::RenderSettings::Reset();
    engine::Log::SetEcho(false);
    store.OpenInMemory();
    engine::PlayerPrefs::Use(&store);
    engine::PhysicsWorld::Install();
    engine::SceneManager::deterministicLoads = true;
    game::InGameManager::camSelection = 0;
    ASSERT_TRUE(Data()->ok) << Data()->error;
    engine::SceneManager::SetBuildList({{"Levels", [this](engine::Scene&, const std::shared_ptr<void>&) {
                                           // Fresh parts on each load, or a reload would append
                                           // its buses to pointers from the previous scene.
                                           parts = game::LevelSceneParts{};
                                           game::BuildLevelWorld(parts, Data());
                                           BuildStandInBus();
                                           // Comes last: `follow` is set by the world builder and
                                           // the buses exist only after BuildStandInBus.
                                           parts.follow->buses = parts.buses;
                                         }, nullptr}});
  }
  void TearDown() override {
    engine::Engine::Reset();
    // Drops the pointer to `store` before the fixture that owns it is destroyed.
    engine::PlayerPrefs::Use(nullptr);
    engine::Log::SetEcho(true);
  }
  void BuildStandInBus() {
    bus = engine::GameObject::Create("StandInBus");
    bus->tag = "Player";
    auto* rb = bus->AddComponent<engine::Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    auto* box = bus->AddComponent<engine::BoxCollider>();
    box->set_size({2.6f, 3.f, 11.f});
    // With a height of 3, the box spans 0.1 to 3.1 above the bus's origin.
    box->set_center({0.f, 1.6f, 0.f});
    for (int i = 0; i < 10; ++i) parts.buses.push_back(engine::GameObject::Create("BusBody" + std::to_string(i)));
  }
  // Loads the level scene and runs its first frame.
  void Load() {
    engine::SceneManager::LoadScene("Levels");
    engine::SceneManager::ProcessPendingLoad();
    Frames(1);
  }
  // At the default step, 20 frames make one second.
  void Frames(int n, float dt = 0.05f) {
    for (int i = 0; i < n; ++i) engine::Engine::Frame(dt);
  }
  game::SmoothFollow* follow() const { return parts.follow; }
  static int Pref(const char* k) { return engine::PlayerPrefs::GetInt(k); }
  static void SetPref(const char* k, int v) { engine::PlayerPrefs::SetInt(k, v); }

  engine::PersistentStore store;
  game::LevelSceneParts parts;
  engine::GameObject* bus = nullptr;
};
