/*
 * Each test starts from a reset engine and a fresh in-memory store, and game time moves on as
 * Steps or Seconds runs frames. SetUp builds no scene, so a derived fixture calls it first and
 * then adds its own ground and bus. Keys fed between those runs are seen by the frames that
 * follow.
 */
#pragma once
// A bus on a flat road: the real physics world, an in-memory save, scripted keys and touches.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/vehicle/CarControllerV22.h"
#include "game/vehicle/PlayerBus.h"

class VehicleFixture : public ::testing::Test {
 protected:
  static constexpr float kStep = 0.03f;
  void SetUp() override {
    engine::Engine::Reset();
    engine::Input::Reset();
    engine::Log::SetEcho(false);
    engine::Log::Clear();
    store.OpenInMemory();
    // The store is opened first because the SetInt calls below go through it.
    engine::PlayerPrefs::Use(&store);
    engine::Engine::AddSystem(&engine::Input::System());
    engine::PhysicsWorld::Install();
    engine::Time::fixedDeltaTime = kStep;
    engine::PlayerPrefs::SetInt("Started", 1);
    engine::PlayerPrefs::SetInt("Steering", 1);
  }
  void TearDown() override {
    engine::Engine::Reset();
    engine::Input::Reset();
    // Lets go of the store while it still exists; as a member it is destroyed after TearDown
    // returns.
    engine::PlayerPrefs::Use(nullptr);
    engine::Log::SetEcho(true);
  }
  static engine::GameObject* Ground() {
    engine::GameObject* g = engine::GameObject::Create("Road");
    // Half the box's height down, which puts the road surface at y = 0.
    g->transform()->set_position({0, -0.5f, 0});
    g->AddComponent<engine::BoxCollider>()->set_size({2000, 1, 2000});
    return g;
  }
  // One frame of one physics step.
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Frame(kStep);
  }
  // Rounds to the nearest whole step: 1 s is 33.3 steps, so 33 run, or 0.99 s.
  static void Seconds(float s) { Steps(static_cast<int>(s / kStep + 0.5f)); }
  static void Key(engine::KeyCode k, bool down) { engine::Input::FeedKey(k, down); }

  engine::PersistentStore store;
};
