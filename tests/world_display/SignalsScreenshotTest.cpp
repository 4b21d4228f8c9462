// A red light and a closed railway crossing as the chase camera shows them, drawn for real in a
// window at two screen sizes: the red lamps must glow and the lowered barrier must lie across the
// road in front of the bus, with the train going by.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "engine/platform/PersistentStore.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "game/core/SmoothFollow.h"
#include "game/scenes/LevelWorld.h"
#include "game/scenes/LevelsScene.h"
#include "game/world/SignalOn.h"
#include "game/world/TrainMovement.h"
#include "tests/support/LevelPictures.h"

using namespace engine;

namespace {

struct Size {
  int w, h;
};

class SignalsPicture : public ::testing::TestWithParam<Size>, protected testsupport::LevelPictures {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenLevelWindow("signals", GetParam().w, GetParam().h)) << "no display"; }
  void TearDown() override { CloseLevelWindow(); }
  void Place(Vector3 at, float yaw) {
    bus->transform()->set_position({at.x, 0.f, at.z});
    bus->transform()->set_rotation(Quat::Euler(0.f, yaw, 0.f));
  }
  void Shoot(const std::string& name) {
    char file[128];
    std::snprintf(file, sizeof file, "%s_%dx%d.png", name.c_str(), GetParam().w, GetParam().h);
    ASSERT_TRUE(LevelPictures::Shoot(file));
  }
  // Pixels that glow signal red or signal green.
  long Count(bool red) const {
    long n = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
      int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
      if (red ? (r > 200 && g < 90 && b < 90) : (g > 200 && r < 120 && b < 160)) ++n;
    }
    return n;
  }
};

TEST_P(SignalsPicture, ARedLightAndAClosedCrossingFromTheChaseCamera) {
  PlayerPrefs::SetInt("FreeRide", 0);
  PlayerPrefs::SetInt("SelectLevel", 4);
  PlayerPrefs::SetInt("RandomTheme", 1);  // clear sky 2 with county roads
  LoadLevels();
  Frames(1);
  const game::LevelData& L = Data()->levels[3];
  ASSERT_FALSE(L.signals.empty());
  ASSERT_FALSE(L.crossings.empty());
  const game::Signal& s = L.signals[0];
  game::SignalOn* on = parts.levelObjs[3]->GetComponentInChildren<game::SignalOn>();
  ASSERT_NE(on, nullptr);

  // The route's arrow is green too: out of the way, so that green pixels are the signal's.
  if (GameObject* arrow = GameObject::Find("RouteArrow")) arrow->SetActive(false);
  if (GameObject* guide = GameObject::Find("RouteGuide")) guide->SetActive(false);
  // Coming up to the signal, still green; then into its approach, where it turns red.
  Place(s.approach.centre - game::HeadingDir(s.approach.yaw) * 14.f, s.approach.yaw);
  Frames(40);
  Shoot("signal_green");
  long greenBefore = Count(false);
  ASSERT_FALSE(on->red());
  Place(s.approach.centre, s.approach.yaw);
  Frames(30);
  ASSERT_TRUE(on->red());
  Shoot("signal_red");
  long red = Count(true), green = Count(false);
  const auto& stats = renderer->stats();
  std::printf("signal: %ld green pixels before, %ld red and %ld green at red; %d draw calls, %d dynamic objects, %d lamps lit\n",
              greenBefore, red, green, stats.drawCalls, stats.dynamicObjects, stats.pointLights);
  EXPECT_GT(greenBefore, 40) << "the green lamps are not readable from the chase camera";
  EXPECT_GT(red, 40) << "the red lamps are not readable from the chase camera";
  EXPECT_LT(green, greenBefore / 3) << "the green lamps are still lit at red";

  // The crossing: the bus drives into the trigger, the barriers drop; it waits short of them
  // while the train goes by.
  const game::Crossing& c = L.crossings[0];
  game::TrainMovement* run = parts.levelObjs[3]->GetComponentInChildren<game::TrainMovement>();
  ASSERT_NE(run, nullptr);
  Place(c.trigger.centre, c.trigger.yaw);
  Frames(2);
  ASSERT_TRUE(run->isTrainMoved);
  // Where the barrier in the bus's lane lies across the road, and a bus length short of it.
  Vector3 barrier{0.f};
  float best = 1e9f;
  for (auto* b : parts.levelObjs[3]->GetComponentsInChildren<game::BarrierBlock>()) {
    Vector3 p = b->blocker->transform()->position();
    float d = Vec::Distance(Vector3(p.x, 0, p.z), Vector3(c.trigger.centre.x, 0, c.trigger.centre.z));
    if (d < best) {
      best = d;
      barrier = p;
    }
    EXPECT_TRUE(b->blocker->activeInHierarchy()) << "barriers down, blockers on";
  }
  // Waiting back from the barrier, so that the chase camera sees it over the road.
  Place(barrier - game::HeadingDir(c.trigger.yaw) * 15.f, c.trigger.yaw);
  Frames(40);
  Shoot("crossing_closed");
  long redAhead = 0;
  for (int y = height / 4; y < height / 2; ++y)
    for (int x = width / 4; x < width * 3 / 4; ++x) {
      size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
      if (pixels[i] > 170 && pixels[i + 1] < 70 && pixels[i + 2] < 70) ++redAhead;
    }
  std::printf("crossing: %ld red pixels ahead (lamps and barrier boards)\n", redAhead);
  EXPECT_GT(redAhead, 40) << "no red lamps or lowered barrier in front of the bus";
  // From the roadside: both barriers down across their lanes, the lamps, the footpath gates shut.
  parts.follow->set_enabled(false);
  const game::LevelCrossingSite& site = Data()->town.crossings[static_cast<size_t>(c.site)];
  parts.camera->transform()->set_position(site.position + Vector3(17.f, 6.5f, -2.5f));
  parts.camera->transform()->LookAt(site.position + Vector3(0.f, 1.f, 0.f));
  Frames(1);
  Shoot("crossing_side");
  parts.follow->set_enabled(true);
  // At 1.5 m a frame the engine reaches the road about 147 frames after the start.
  Frames(109);
  ASSERT_TRUE(run->isTrainMoved);
  Shoot("crossing_train");
  float front = run->train->transform()->position().z;
  EXPECT_GT(front, c.trainStart.position.z + 200.f) << "the train is not at the crossing";
}

INSTANTIATE_TEST_SUITE_P(Screens, SignalsPicture, ::testing::Values(Size{1280, 800}, Size{1920, 1080}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
