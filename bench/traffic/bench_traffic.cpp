// What traffic costs: one physics step (game code of the step included) with traffic cars driving
// their loop, per car, next to the player's bus rolling on the same road; and the free ride's whole
// step with all its cars against the same free ride with the cars switched off. Prints microseconds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiSystem.h"
#include "game/scenes/LevelTraffic.h"
#include "game/scenes/LevelWorld.h"
#include "game/scenes/LevelsScene.h"
#include "game/traffic/AIDriverController.h"
#include "game/vehicle/CarControllerV22.h"
#include "game/vehicle/PlayerBus.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kDt = 0.03f;
constexpr int kWarmup = 60;
constexpr int kSteps = 400;

// A 120 m square lap with rounded corners, anticlockwise seen from above so the cars keep right.
game::TrafficRoute Lap(int cars) {
  game::TrafficRoute r;
  r.folder = "Waypoints_Bench";
  r.prefix = "Waypoint";
  const float h = 60.f, round = 12.f;
  const Vector3 corners[4] = {{h, 0, -h}, {h, 0, h}, {-h, 0, h}, {-h, 0, -h}};
  for (int c = 0; c < 4; ++c) {
    Vector3 a = corners[c], b = corners[(c + 1) % 4];
    Vector3 d = Vec::Normalized(b - a);
    // Straight sides reached by distance, the first waypoint after each corner by its trigger too.
    for (float s = round; s <= 2.f * h - round + 0.1f; s += 12.f) r.waypoints.push_back({a + d * s, 35, s == round});
  }
  const int n = static_cast<int>(r.waypoints.size());
  for (int k = 0; k < cars; ++k)
    r.cars.push_back({"BenchCar" + std::to_string(k + 1), "AI_" + std::to_string(k % 5 + 1), k * n / std::max(cars, 1), "#3366aa"});
  return r;
}

struct Scenario {
  int cars = 0;
  bool bus = false;
};

Scenario g_scenario;

void BuildRoad(Scene&, const std::shared_ptr<void>&) {
  GameObject* g = GameObject::Create("Road");
  g->transform()->set_position({0, -0.5f, 0});
  g->AddComponent<BoxCollider>()->set_size({400, 1, 400});
  if (g_scenario.cars > 0) {
    game::LevelData level;
    level.traffic.push_back(Lap(g_scenario.cars));
    game::BuildLevelTraffic(level, nullptr, Material::Create(Color::white(), nullptr, "plain"));
  }
  if (g_scenario.bus) {
    game::CarControllerV22* bus = game::BuildPlayerBus(0, nullptr);
    bus->transform()->set_position({-100.f, 0.f, -150.f});
  }
}

// Microseconds per frame of one fixed step each, after a warm-up.
double TimeFrames(int steps) {
  double total = 0;
  for (int i = 0; i < steps; ++i) {
    auto t0 = Clock::now();
    Engine::Frame(kDt);
    total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  }
  return total / steps;
}

double RunRoad(Scenario s) {
  g_scenario = s;
  Engine::Reset();
  Time::fixedDeltaTime = kDt;
  PhysicsWorld::Install();
  SceneManager::SetBuildList({{"Road", BuildRoad, nullptr}});
  SceneManager::LoadScene("Road");
  Engine::Frame(kDt);
  // The bus rolls down the road at town speed, as it does when driven.
  for (int i = 0; i < kWarmup; ++i) {
    if (s.bus)
      if (auto* bus = GameObject::FindObjectOfType<game::CarControllerV22>())
        if (i == 0) bus->body()->set_velocity({0.f, 0.f, 9.f});
    Engine::Frame(kDt);
  }
  return TimeFrames(kSteps);
}

double RunFreeRide(bool traffic, int& carCount) {
  Engine::Reset();
  Time::fixedDeltaTime = kDt;
  // The systems a headless game runs with.
  Engine::AddSystem(&Input::System());
  PhysicsWorld::Install();
  UiSystem::Install();
  Tween::Install();
  AudioSystem::Install(false);
  Renderer::Install(nullptr);
  static auto data = game::PreloadLevelWorld(std::string(BUSGAME_SOURCE_DIR) + "/assets", {});
  PlayerPrefs::SetInt("FreeRide", 1);
  PlayerPrefs::SetInt("SelectLevel", 1);
  PlayerPrefs::SetInt("Started", 1);
  SceneManager::SetBuildList({{"Levels", game::BuildLevelsScene, nullptr}});
  SceneManager::deterministicLoads = true;
  SceneManager::LoadScene("Levels");
  Engine::Frame(kDt);
  auto drivers = GameObject::FindObjectsOfType<game::AIDriverController>();
  carCount = static_cast<int>(drivers.size());
  if (!traffic)
    for (auto* d : drivers) d->gameObject()->SetActive(false);
  for (int i = 0; i < kWarmup; ++i) Engine::Frame(kDt);
  double us = TimeFrames(kSteps);
  Engine::Reset();
  AudioSystem::Shutdown();
  Renderer::Uninstall();
  return us;
}

}  // namespace

int main() {
  Log::SetEcho(false);
  PersistentStore store;
  store.OpenInMemory();
  PlayerPrefs::Use(&store);

  const double road = RunRoad({0, false});
  const double oneCar = RunRoad({1, false});
  const double twenty = RunRoad({20, false});
  const double bus = RunRoad({0, true});
  std::printf("road alone:               %8.1f us per step\n", road);
  std::printf("one traffic car:          %8.1f us per step (%.1f us for the car)\n", oneCar, oneCar - road);
  std::printf("twenty traffic cars:      %8.1f us per step (%.1f us per car)\n", twenty, (twenty - road) / 20.0);
  std::printf("the player's bus, rolling:%8.1f us per step (%.1f us for the bus)\n", bus, bus - road);
  std::printf("a traffic car costs %.2f of the bus\n", ((twenty - road) / 20.0) / std::max(1e-3, bus - road));

  if (std::getenv("ROADONLY")) return 0;
  int cars = 0;
  const double withTraffic = RunFreeRide(true, cars);
  int none = 0;
  const double without = RunFreeRide(false, none);
  std::printf("free ride, %d cars:        %8.1f us per step (whole frame of one step, game code included)\n", cars,
              withTraffic);
  std::printf("free ride, cars off:      %8.1f us per step (traffic %.1f us, %.1f us per car)\n", without,
              withTraffic - without, (withTraffic - without) / std::max(1, cars));
  PlayerPrefs::Use(nullptr);
  return 0;
}
