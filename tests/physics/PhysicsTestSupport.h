/*
 * Sets up and drives a small engine world for the physics tests and collects what it reports. The
 * fixture resets the engine and installs the physics world before each test; its helpers then make
 * boxes without a body and advance time in whole frames. Callbacks are gathered by a component
 * that a test adds to the object of interest and reads back after stepping. The vehicle rig
 * creates its objects in the running engine, so it has to be built after the fixture's setup.
 */
#pragma once
// Shared pieces for the physics tests: a fixture with a running world, a callback recorder and a
// small four-wheel vehicle builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace physics_test {
using namespace engine;

constexpr float kStep = 0.03f;

class PhysicsFixture : public ::testing::Test {
 protected:
  // The order counts: the engine is reset before the world is installed into it. The step length
  // and the trigger flag are global, so they are set again for each test.
  void SetUp() override {
    Engine::Reset();
    Time::fixedDeltaTime = kStep;
    Physics::queriesHitTriggers = true;
    PhysicsWorld::Install();
  }
  void TearDown() override {
    Engine::Reset();
    Physics::queriesHitTriggers = true;
  }
  // One frame per fixed step.
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kStep);
  }
  // Rounds to the nearest whole step: 1 s is 33.3 steps and runs 33. The added half also keeps 12
  // s at 400 should the float division land just below it.
  static void Seconds(float s) { Steps(static_cast<int>(s / kStep + 0.5f)); }

  // y is the height of the top surface; the slab is 1 m thick, so its centre goes half a metre
  // lower.
  static GameObject* Ground(float y = 0.f, const std::string& tag = "Untagged") {
    GameObject* g = GameObject::Create("Ground");
    g->tag = tag;
    g->transform()->set_position({0, y - 0.5f, 0});
    g->AddComponent<BoxCollider>()->set_size({400, 1, 400});
    return g;
  }
  static GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, bool trigger = false) {
    GameObject* g = GameObject::Create(name);
    g->transform()->set_position(pos);
    auto* b = g->AddComponent<BoxCollider>();
    b->set_size(size);
    b->set_isTrigger(trigger);
    return g;
  }
};

class Recorder : public Behaviour {
  BUSGAME_COMPONENT(Recorder)
 public:
  std::vector<std::string> log;
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider& other) override { log.push_back("enter:" + other.name()); }
  void OnTriggerExit(Collider& other) override { log.push_back("exit:" + other.name()); }
  void OnCollisionEnter(Collision& c) override { collisions.push_back(c); }
};

// A four-wheel vehicle: a box body with the wheels on child objects at the corners.
struct VehicleSpec {
  float mass = 1500.f;
  Vector3 bodySize{1.8f, 0.6f, 4.f};
  float bodyLift = 0.65f;      // box centre above the root
  float axleX = 0.8f, axleZ = 1.3f, mountY = 0.5f;
  float wheelRadius = 0.35f;
  float suspensionDistance = 0.2f;
  float spring = 35000.f, damper = 4500.f;
  Vector3 centerOfMass{0.f, 0.3f, 0.f};
};

struct VehicleTestRig {
  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right

  static VehicleSpec Bus() {
    VehicleSpec s;
    s.mass = 10000.f;
    s.bodySize = {2.5f, 2.2f, 11.f};
    s.bodyLift = 1.8f;
    s.axleX = 1.1f;
    s.axleZ = 4.f;
    s.mountY = 0.8f;
    s.wheelRadius = 0.5f;
    s.suspensionDistance = 0.3f;
    s.spring = 90000.f;
    s.damper = 9000.f;
    s.centerOfMass = {0.f, 1.2f, 0.f};
    return s;
  }

  // The body sits on the root and its box on a child, so the box can be lifted by bodyLift while
  // the root stays at ground level.
  explicit VehicleTestRig(const VehicleSpec& s = VehicleSpec(), Vector3 pos = {0, 0, 0}, float yawDeg = 0.f) {
    root = GameObject::Create("Car");
    root->transform()->set_position(pos);
    root->transform()->set_rotation(Quat::Euler(0, yawDeg, 0));
    body = root->AddComponent<Rigidbody>();
    body->mass = s.mass;
    body->angularDrag = 0.05f;
    GameObject* shell = GameObject::Create("Shell", root->transform());
    shell->transform()->set_localPosition({0, s.bodyLift, 0});
    shell->AddComponent<BoxCollider>()->set_size(s.bodySize);
    body->set_centerOfMass(s.centerOfMass);
    const char* names[4] = {"FL", "FR", "RL", "RR"};
    for (int i = 0; i < 4; ++i) {
      // Even indices are left and the first two are front: i = 2 gives (-axleX, -axleZ), the rear
      // left. Steer relies on this order when it turns wheels 0 and 1.
      float x = (i % 2 == 0) ? -s.axleX : s.axleX;
      float z = (i < 2) ? s.axleZ : -s.axleZ;
      GameObject* w = GameObject::Create(names[i], root->transform());
      w->transform()->set_localPosition({x, s.mountY, z});
      auto* wc = w->AddComponent<WheelCollider>();
      wc->radius = s.wheelRadius;
      wc->suspensionDistance = s.suspensionDistance;
      wc->suspensionSpring.spring = s.spring;
      wc->suspensionSpring.damper = s.damper;
      wc->suspensionSpring.targetPosition = 0.5f;
      wheels.push_back(wc);
    }
  }
  void Motor(float torque) {
    // The torque is per wheel, so 3000 puts 12000 on the vehicle in total.
    for (auto* w : wheels) w->motorTorque = torque;
  }
  void Brake(float torque) {
    for (auto* w : wheels) w->brakeTorque = torque;
  }
  void Steer(float deg) {
    wheels[0]->steerAngle = deg;
    wheels[1]->steerAngle = deg;
  }
  void ForEachWheel(void (*fn)(WheelCollider*)) {
    for (auto* w : wheels) fn(w);
  }
  Vector3 position() const { return root->transform()->position(); }
  // Speed along the car's own forward.
  float forwardSpeed() const { return glm::dot(body->velocity(), root->transform()->forward()); }
};

}  // namespace physics_test
