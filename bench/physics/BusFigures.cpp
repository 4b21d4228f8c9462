/*
 * Drives a bus of the catalogue along a flat box road by feeding arrow keys to the real
 * controller, and reads times, distances and speeds from it. MeasureBus builds a fresh engine
 * world with an in-memory store, then runs braking, coasting, top speed and reverse one after
 * another on the same car, putting it back at rest before each. PrintBusFigures repeats this for
 * the whole catalogue. Engine, input and preferences are global state, so measurements cannot
 * overlap.
 */
#include "BusFigures.h"

#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/vehicle/BusCatalogue.h"
#include "game/vehicle/CarControllerV22.h"
#include "game/vehicle/PlayerBus.h"

namespace bench {
using namespace engine;

namespace {
// Used as both the frame time and the fixed step, so that a frame advances the physics by one
// step.
constexpr float kStep = 0.03f;

void Step() { Engine::Frame(kStep); }

// Runs until `done` or `limit` seconds; returns the seconds taken.
template <class F>
float Until(F done, float limit) {
  float t = 0.f;
  while (!done() && t < limit) {
    Step();
    t += kStep;
  }
  return t;
}

}  // namespace

BusFigures MeasureBus(int index) {
  BusFigures f;
  PersistentStore store;
  Engine::Reset();
  Input::Reset();
  Log::SetEcho(false);
  store.OpenInMemory();
  PlayerPrefs::Use(&store);
  Engine::AddSystem(&Input::System());
  PhysicsWorld::Install();
  Time::fixedDeltaTime = kStep;
  PlayerPrefs::SetInt("Started", 1);
  PlayerPrefs::SetInt("Steering", 1);
  // The road's top lies at y = 0 and it runs from z = -1000 to 1000.
  GameObject* road = GameObject::Create("Road");
  road->transform()->set_position({0, -0.5f, 0});
  road->AddComponent<BoxCollider>()->set_size({2000, 1, 2000});
  game::CarControllerV22* car = game::BuildPlayerBus(index, nullptr);
  if (!car) return f;
  // Every run starts at rest at the near end of the road.
  auto place = [&] {
    car->transform()->set_position({0, 0, -950});
    car->transform()->set_rotation(Quaternion(1, 0, 0, 0));
    car->body()->set_velocity(Vector3(0.f));
    car->body()->set_angularVelocity(Vector3(0.f));
    // Forward gear; the reverse run sets 1 after calling this. The 40 steps that follow, 1.2 s,
    // let the bus settle on its suspension.
    PlayerPrefs::SetInt("Drive", 0);
    for (int i = 0; i < 40; ++i) Step();
  };
  auto hold = [&](KeyCode k, auto done, float limit) {
    Input::FeedKey(k, true);
    float t = Until(done, limit);
    // The key is released and one more step is run, so the controller sees the release before the
    // next measurement.
    Input::FeedKey(k, false);
    Step();
    return t;
  };
  auto sixty = [&] { return car->Speed >= 60.f; };
  auto never = [] { return false; };

  place();
  f.zeroTo60 = hold(KeyCode::UpArrow, sixty, 40.f);
  Vector3 at = car->transform()->position();
  f.brake60Seconds = hold(KeyCode::DownArrow, [&] { return car->Speed < 0.5f; }, 30.f);
  f.brake60Metres = Vec::Distance(at, car->transform()->position());

  place();
  hold(KeyCode::UpArrow, sixty, 40.f);
  at = car->transform()->position();
  // No key is held here; the run ends below 3 because coasting fades out slowly.
  f.coast60Seconds = Until([&] { return car->Speed < 3.f; }, 200.f);
  f.coast60Metres = Vec::Distance(at, car->transform()->position());

  place();
  // Stops 100 m before the road's end, or after 60 s if the bus is slow.
  hold(KeyCode::UpArrow, [&] { return car->transform()->position().z > 900.f; }, 60.f);
  f.topForward = car->Speed;

  place();
  // Reversing goes towards -z, so the bus starts from the far end to have the road behind it.
  car->transform()->set_position({0, 0, 950});
  for (int i = 0; i < 20; ++i) Step();
  PlayerPrefs::SetInt("Drive", 1);
  hold(KeyCode::UpArrow, never, 30.f);
  f.topReverse = car->Speed;

  Engine::Reset();
  Input::Reset();
  // The store is a local variable, so the preferences must drop their pointer before it is
  // destroyed.
  PlayerPrefs::Use(nullptr);
  Log::SetEcho(true);
  return f;
}

void PrintBusFigures() {
  std::printf("\nbus figures on a flat road (speed values: 3 x m/s; 60 = 72 km/h)\n");
  std::printf("%-3s %-22s %8s %14s %16s %8s %8s\n", "bus", "name", "0-60 s", "60-0 m (s)", "coast 60 m (s)",
              "top fwd", "top rev");
  const auto& cat = game::BusCatalogue();
  for (size_t i = 0; i < cat.size(); ++i) {
    BusFigures f = MeasureBus(static_cast<int>(i));
    std::printf("%-3zu %-22s %8.2f %7.1f (%4.1f) %8.0f (%5.1f) %8.1f %8.1f\n", i, cat[i].name.c_str(), f.zeroTo60,
                f.brake60Metres, f.brake60Seconds, f.coast60Metres, f.coast60Seconds, f.topForward, f.topReverse);
  }
}

}  // namespace bench
