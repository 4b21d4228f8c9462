// Cost of driving cars, then how the buses drive (BusFigures.cpp).
// Cost of driving cars: our ray-cast WheelCollider on the engine's world against Bullet's own
// btRaycastVehicle in a bare Bullet world, same scene (flat ground, 500 static boxes, N cars with
// the motor on). Prints microseconds per step, per car per step, and the ratio.
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BusFigures.h"
#include "bench/BulletWorld.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kDt = 0.03f;
// Untimed steps, 0.9 s of driving, in which the cars drop onto their suspension before the clock
// starts.
constexpr int kWarmup = 30;
constexpr int kSteps = 300;
constexpr float kMass = 1500.f;
constexpr float kTorque = 300.f;
constexpr float kRadius = 0.35f;

// Boxes on an 8 m grid; cars drive along +Z in the lanes between the columns.
std::vector<Vector3> BoxSpots() {
  std::vector<Vector3> out;
  // The grid has room for 23 x 23 = 529 boxes and stops at 500: 21 full columns and 17 boxes in
  // the next.
  for (int i = 0; i < 23 && out.size() < 500; ++i)
    for (int j = 0; j < 23 && out.size() < 500; ++j) out.push_back({-88.f + 8.f * i, 0.5f, -88.f + 8.f * j});
  return out;
}
// There are 22 lanes, each 4 m from the box columns beside it: car 0 is at x = -84, between the
// columns at -88 and -80. Car 22 starts a second row in the first lane, 45 m further on, so 50
// cars fill rows of 22, 22 and 6.
Vector3 CarSpot(int k) { return {-84.f + 8.f * (k % 22), 0.f, -80.f + 45.f * static_cast<float>(k / 22)}; }

// Front wheels come first; RunBullet relies on this when it marks wheels 0 and 1 as front.
const float kWheelX[4] = {-0.8f, 0.8f, -0.8f, 0.8f};
const float kWheelZ[4] = {1.3f, 1.3f, -1.3f, -1.3f};

// Builds the scene from nothing in the engine, lets it settle and returns the mean microseconds of
// a frame. Frame time and fixed step are equal, so a frame stands for one physics step, with the
// engine's other work included.
double RunOurs(int cars) {
  Engine::Reset();
  Time::fixedDeltaTime = kDt;
  PhysicsWorld::Install();
  GameObject* ground = GameObject::Create("Ground");
  ground->transform()->set_position({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->set_size({400, 1, 400});
  for (Vector3 p : BoxSpots()) {
    GameObject* b = GameObject::Create("Box");
    b->transform()->set_position(p);
    b->AddComponent<BoxCollider>();
  }
  for (int k = 0; k < cars; ++k) {
    GameObject* car = GameObject::Create("Car");
    car->transform()->set_position(CarSpot(k));
    auto* rb = car->AddComponent<Rigidbody>();
    rb->mass = kMass;
    GameObject* shell = GameObject::Create("Shell", car->transform());
    shell->transform()->set_localPosition({0, 0.65f, 0});
    shell->AddComponent<BoxCollider>()->set_size({1.8f, 0.6f, 4.f});
    // RunBullet has to match this point: Bullet puts a body's origin at its centre of mass, so the
    // heights there are these less 0.3.
    rb->set_centerOfMass({0, 0.3f, 0});
    for (int i = 0; i < 4; ++i) {
      GameObject* w = GameObject::Create("Wheel", car->transform());
      w->transform()->set_localPosition({kWheelX[i], 0.5f, kWheelZ[i]});
      auto* wc = w->AddComponent<WheelCollider>();
      wc->radius = kRadius;
      wc->suspensionDistance = 0.2f;
      wc->motorTorque = kTorque;
    }
  }
  for (int i = 0; i < kWarmup; ++i) Engine::Frame(kDt);
  auto t0 = Clock::now();
  for (int i = 0; i < kSteps; ++i) Engine::Frame(kDt);
  double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kSteps;
  // It is enough that the variable is set; its value is not looked at. The means show whether the
  // cars of both worlds drive alike, without which the times could not be compared.
  if (std::getenv("BENCH_VERBOSE")) {
    double speed = 0, y = 0;
    for (auto* rb : GameObject::FindObjectsOfType<Rigidbody>()) {
      speed += rb->velocity().z / cars;
      y += rb->position().y / cars;
    }
    std::printf("  ours   %2d cars: mean speed %.2f m/s, mean height %.3f m\n", cars, speed, y);
  }
  Engine::Reset();
  return us;
}

// The same scene in bare Bullet: sizes are given as half extents, and heights on the car are
// measured from the centre of mass.
double RunBullet(int cars) {
  bench::BulletWorld bare;
  btDiscreteDynamicsWorld& world = bare.world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
  // Mass 0 makes the body static. The shape is only borrowed, so `shapes` must hold it for as long
  // as the body is in use.
  auto addStatic = [&](btCollisionShape* s, btVector3 at) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s);
    info.m_startWorldTransform.setOrigin(at);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
  };
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(200, 0.5f, 200)));
  addStatic(shapes.back().get(), btVector3(0, -0.5f, 0));
  // One shape serves all 500 boxes, as Bullet shapes can be shared between bodies.
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
  btCollisionShape* unit = shapes.back().get();
  for (Vector3 p : BoxSpots()) addStatic(unit, btVector3(p.x, p.y, p.z));

  shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.9f, 0.3f, 2.f)));
  btCollisionShape* shell = shapes.back().get();
  auto compound = std::make_unique<btCompoundShape>();
  // The shell's centre is 0.65 above the car's origin and the centre of mass 0.3, which leaves
  // 0.35. In the same way the wheels' 0.5 becomes 0.2 below.
  compound->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.35f, 0)), shell);
  btCompoundShape* chassisShape = compound.get();
  shapes.push_back(std::move(compound));
  btDefaultVehicleRaycaster raycaster(&world);
  btRaycastVehicle::btVehicleTuning tuning;
  // Bullet multiplies the stiffness by the chassis mass, so a spring of 35000 is divided by it:
  // about 23.3. The factors of 4 cancel out.
  tuning.m_suspensionStiffness = 35000.f / kMass * 4.f / 4.f;
  tuning.m_suspensionDamping = 2.3f;
  tuning.m_suspensionCompression = 4.4f;
  tuning.m_frictionSlip = 1.f;
  tuning.m_maxSuspensionForce = 20000.f;
  for (int k = 0; k < cars; ++k) {
    Vector3 at = CarSpot(k);
    btVector3 inertia;
    chassisShape->calculateLocalInertia(kMass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, chassisShape, inertia);
    // The body's origin is the centre of mass, so it is raised by 0.3 to stand where the engine's
    // car does.
    info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y + 0.3f, at.z));
    bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* chassis = bodies.back().get();
    // Keeps the cars from falling asleep, which would take them out of the cost.
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis);
    auto v = std::make_unique<btRaycastVehicle>(tuning, chassis, &raycaster);
    v->setCoordinateSystem(0, 1, 2);
    for (int i = 0; i < 4; ++i)
      v->addWheel(btVector3(kWheelX[i], 0.2f, kWheelZ[i]), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.2f, kRadius,
                  tuning, i < 2);
    // The engine's wheel takes a torque, Bullet's a force: 300 / 0.35 is about 857 N a wheel, and
    // the four together push 1500 kg at about 2.3 m/s2 before losses.
    for (int i = 0; i < 4; ++i) v->applyEngineForce(kTorque / kRadius, i);
    world.addAction(v.get());
    vehicles.push_back(std::move(v));
  }
  // Zero substeps means one step of exactly kDt for each call, to match the engine's one step a
  // frame.
  for (int i = 0; i < kWarmup; ++i) world.stepSimulation(kDt, 0, kDt);
  auto t0 = Clock::now();
  for (int i = 0; i < kSteps; ++i) world.stepSimulation(kDt, 0, kDt);
  double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kSteps;
  if (std::getenv("BENCH_VERBOSE")) {
    double speed = 0, y = 0;
    for (auto& v : vehicles) {
      speed += v->getRigidBody()->getLinearVelocity().z() / cars;
      y += v->getRigidBody()->getCenterOfMassPosition().y() / cars;
    }
    std::printf("  bullet %2d cars: mean speed %.2f m/s, mean height %.3f m\n", cars, speed, y);
  }
  // The world was declared first and is destroyed last, so vehicles and bodies must leave it
  // before they are freed.
  for (auto& v : vehicles) world.removeAction(v.get());
  for (auto& b : bodies) world.removeRigidBody(b.get());
  return us;
}

}  // namespace

int main() {
  // BUS_ONLY=1: only the buses' driving figures, without the cost comparison.
  if (std::getenv("BUS_ONLY")) {
    bench::PrintBusFigures();
    return 0;
  }
  std::printf("%-6s %12s %12s %14s %14s %8s\n", "cars", "ours us/step", "bullet us/st", "ours us/car", "bullet us/car",
              "ratio");
  for (int n : {1, 10, 50}) {
    // Starts far above any real time, so the first run replaces it.
    double ours = 1e30, bullet = 1e30;
    for (int rep = 0; rep < 3; ++rep) {  // best of three, against noise from other work on the machine
      ours = std::min(ours, RunOurs(n));
      bullet = std::min(bullet, RunBullet(n));
    }
    // The ratio is ours over Bullet's: 2 would mean our step costs twice as much.
    std::printf("%-6d %12.1f %12.1f %14.2f %14.2f %8.2f\n", n, ours, bullet, ours / n, bullet / n, ours / bullet);
  }
  // Measured apart from the table, as the best of three, and printed in milliseconds.
  double eleven = 1e30;
  for (int rep = 0; rep < 3; ++rep) eleven = std::min(eleven, RunOurs(11));
  std::printf("one step with 11 cars (ours, engine frame included): %.3f ms\n", eleven / 1000.0);
  bench::PrintBusFigures();
  return 0;
}
