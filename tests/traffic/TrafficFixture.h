#pragma once
// Traffic on a flat road with the real physics world: routes of waypoint objects built the way the
// level scene builds them, and the level scene's cars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "game/scenes/LevelTraffic.h"
#include "game/traffic/AIDriverController.h"
#include "game/traffic/AIDriverMotor.h"
#include "game/traffic/AIMotorMapping.h"
#include "game/traffic/AIRespawnController.h"
#include "game/traffic/AIWaypoint.h"
#include "game/traffic/SetStartPosition.h"

class TrafficFixture : public ::testing::Test {
 protected:
  static constexpr float kStep = 0.03f;
  void SetUp() override {
    engine::Engine::Reset();
    engine::Log::SetEcho(false);
    engine::Log::Clear();
    engine::PhysicsWorld::Install();
    engine::Time::fixedDeltaTime = kStep;
    engine::Physics::queriesHitTriggers = true;
    game::AIDriverController::onLastWaypoint.Clear();
    game::AIRespawnController::onRespawnWaypoint.Clear();
    plain = engine::Material::Create(engine::Color::white(), nullptr, "plain");
    // The test's objects live in a scene of their own, built the way the level scene is built.
    engine::SceneManager::SetBuildList({{"Traffic", [this](engine::Scene&, const std::shared_ptr<void>&) {
                                           Ground();
                                           for (const game::LevelData& l : pending_) built_ = game::BuildLevelTraffic(l, nullptr, plain);
                                         }, nullptr}});
    Load({});
  }
  static void Ground() {
    engine::GameObject* g = engine::GameObject::Create("Road");
    g->layer = engine::LayerMask::NameToLayer("Road");
    g->transform()->set_position({0, -0.5f, 0});
    g->AddComponent<engine::BoxCollider>()->set_size({600, 1, 600});
  }
  // Loads the scene afresh with the ground and these levels' traffic; returns the cars.
  std::vector<engine::GameObject*> Load(std::vector<game::LevelData> levels) {
    pending_ = std::move(levels);
    built_.clear();
    engine::SceneManager::LoadScene("Traffic");
    engine::Engine::Frame(kStep);
    return built_;
  }
  void TearDown() override {
    game::AIDriverController::onLastWaypoint.Clear();
    game::AIRespawnController::onRespawnWaypoint.Clear();
    engine::Engine::Reset();
    engine::Log::SetEcho(true);
  }
  static void Steps(int n, float dt = kStep) {
    for (int i = 0; i < n; ++i) engine::Engine::Frame(dt);
  }
  static void Seconds(float s) { Steps(static_cast<int>(s / kStep + 0.5f)); }

  // A straight route north along x = 0 from z = 0, a waypoint every `step` metres.
  static game::TrafficRoute Straight(int count, float step = 15.f, int speed = 100, bool closed = false) {
    game::TrafficRoute r;
    r.folder = "Waypoints_AI_1";
    r.prefix = "Waypoint";
    r.closed = closed;
    for (int i = 0; i < count; ++i) r.waypoints.push_back({{0.f, 0.f, step * static_cast<float>(i)}, speed, true});
    return r;
  }
  // Builds the route's waypoints and its cars as the level scene does; returns the cars' drivers.
  std::vector<game::AIDriverController*> Build(const game::TrafficRoute& route) {
    game::LevelData level;
    level.traffic.push_back(route);
    std::vector<game::AIDriverController*> out;
    for (engine::GameObject* car : Load({level})) out.push_back(car->GetComponent<game::AIDriverController>());
    return out;
  }
  static engine::GameObject* Wall(const std::string& name, engine::Vector3 at, engine::Vector3 size, int layer = 0,
                                  bool trigger = false) {
    engine::GameObject* g = engine::GameObject::Create(name);
    g->layer = layer;
    g->transform()->set_position(at);
    auto* b = g->AddComponent<engine::BoxCollider>();
    b->set_size(size);
    b->set_isTrigger(trigger);
    return g;
  }

  std::shared_ptr<engine::Material> plain;
  std::vector<game::LevelData> pending_;
  std::vector<engine::GameObject*> built_;
};
