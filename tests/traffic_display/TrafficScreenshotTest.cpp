// Level 19 a few seconds in, drawn in a real window at two screen sizes: the traffic is on the road,
// a taxi seen from behind shows up yellow where it stands, and the street view has cars of several colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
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
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "game/core/SmoothFollow.h"
#include "game/scenes/LevelWorld.h"
#include "game/scenes/LevelsScene.h"
#include "game/traffic/AIDriverController.h"
#include "tests/support/LevelPictures.h"

using namespace engine;

namespace {

struct Size {
  int width, height;
};

class TrafficPicture : public ::testing::TestWithParam<Size>, protected testsupport::LevelPictures {
 protected:
  // The stand-in bus has no body here: only the cars are yellow.
  void SetUp() override {
    ASSERT_TRUE(OpenLevelWindow("traffic", GetParam().width, GetParam().height, Window::Api::DesktopGL, false))
        << "no display";
  }
  void TearDown() override { CloseLevelWindow(); }
  void Read() { ASSERT_TRUE(LevelPictures::Read()); }
};

TEST_P(TrafficPicture, CarsDriveTheStreetsOfACareerLevel) {
  const Size size = GetParam();
  PlayerPrefs::SetInt("FreeRide", 0);
  PlayerPrefs::SetInt("SelectLevel", 19);
  PlayerPrefs::SetInt("RandomTheme", 1);  // clear sky, county roads
  LoadLevels();
  Frames(60);
  auto drivers = GameObject::FindObjectsOfType<game::AIDriverController>();
  ASSERT_GE(drivers.size(), 3u) << "no traffic in level 19";
  for (auto* d : drivers) EXPECT_GE(d->waypoints.size(), 3u) << d->gameObject()->name << " found no route";
  GameObject* taxi = GameObject::Find("TrafficCar6");
  ASSERT_NE(taxi, nullptr);
  ASSERT_EQ(taxi->tag, "AI_5");
  EXPECT_GT(glm::length(taxi->GetComponent<Rigidbody>()->velocity()), 1.f) << "the taxi is not driving";

  // Behind and above the taxi, looking at it.
  parts.follow->set_enabled(false);
  Transform* cam = parts.camera->transform();
  Transform* t = taxi->transform();
  cam->set_position(t->position() - t->forward() * 9.f + Vector3(0.f, 4.f, 0.f));
  cam->LookAt(t->position() + Vector3(0.f, 0.8f, 0.f));
  Engine::Frame(0.05f);
  Read();
  char file[96];
  std::snprintf(file, sizeof file, "/traffic_level19_taxi_%dx%d.png", size.width, size.height);
  renderer->SaveScreenshot(std::string(BUSGAME_BINARY_DIR) + file);
  auto* camera = parts.camera->GetComponent<Camera>();
  Vector3 c = camera->WorldToScreenPoint(t->position() + Vector3(0.f, 0.8f, 0.f));
  ASSERT_GT(c.z, 0.f);
  // Screen points are from the bottom left; the pixels from the top left.
  float cx = c.x, cy = static_cast<float>(height) - c.y, r = static_cast<float>(height) * 0.08f;
  auto yellow = [](int rr, int gg, int bb) { return rr > 150 && gg > 110 && bb < 90 && rr > bb + 80; };
  EXPECT_GT(Share(cx - r, cy - r, cx + r, cy + r, yellow), 0.15) << "no yellow taxi where the taxi is";
  EXPECT_LT(Share(0, 0, static_cast<float>(width), static_cast<float>(height) * 0.3f, yellow), 0.02)
      << "yellow everywhere: the test would see a taxi in anything";

  // The nearest other car, seen from behind and the side: another kind, another colour.
  GameObject* other = nullptr;
  float nearest = 1e9f;
  for (auto* d : drivers) {
    float dist = Vec::Distance(d->transform()->position(), t->position());
    if (d->gameObject() != taxi && dist < nearest) {
      nearest = dist;
      other = d->gameObject();
    }
  }
  ASSERT_NE(other, nullptr);
  Transform* o = other->transform();
  cam->set_position(o->position() - o->forward() * 8.f + o->right() * 5.f + Vector3(0.f, 3.5f, 0.f));
  cam->LookAt(o->position() + Vector3(0.f, 0.8f, 0.f));
  Engine::Frame(0.05f);
  Read();
  std::snprintf(file, sizeof file, "/traffic_level19_%s_%dx%d.png", other->name.c_str(), size.width, size.height);
  renderer->SaveScreenshot(std::string(BUSGAME_BINARY_DIR) + file);
  // The car stands out from the road round it: many colours in its box, not one flat patch.
  Vector3 oc = camera->WorldToScreenPoint(o->position() + Vector3(0.f, 0.8f, 0.f));
  ASSERT_GT(oc.z, 0.f);
  std::set<int> colours;
  float ox = oc.x, oy = static_cast<float>(height) - oc.y;
  for (int y = static_cast<int>(oy - r); y < static_cast<int>(oy + r); y += 2)
    for (int x = static_cast<int>(ox - r); x < static_cast<int>(ox + r); x += 2) {
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
      colours.insert((pixels[i] >> 4) << 8 | (pixels[i + 1] >> 4) << 4 | (pixels[i + 2] >> 4));
    }
  EXPECT_GT(colours.size(), 12u) << "nothing drawn where " << other->name << " is";
  std::printf("level 19 at %dx%d: %zu cars driving, taxi at (%.1f, %.1f)\n", size.width, size.height, drivers.size(),
              static_cast<double>(t->position().x), static_cast<double>(t->position().z));
}

INSTANTIATE_TEST_SUITE_P(Screens, TrafficPicture, ::testing::Values(Size{1280, 800}, Size{1920, 1080}),
                         [](const ::testing::TestParamInfo<Size>& i) {
                           return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

}  // namespace
