// Level 1 on a clear day drawn with and without the sun's shadows: the bus and the houses throw
// shadows on the ground beside them, and turning shadows off takes them away. In the evening the
// parked and driving cars' lamps are lit; by day they are not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/render/Camera.h"
#include "game/core/GraphicsSettings.h"
#include "game/traffic/AIDriverController.h"
#include "game/world/NightLamps.h"
#include "tests/support/LevelPictures.h"

using namespace engine;

namespace {

class LevelLight : public ::testing::Test, protected testsupport::LevelPictures {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenLevelWindow("level light", 1280, 800)) << "no display"; }
  void TearDown() override { CloseLevelWindow(); }
  void Start(int level, int themeBefore) {
    PlayerPrefs::SetInt("FreeRide", 0);
    PlayerPrefs::SetInt("SelectLevel", level);
    PlayerPrefs::SetInt("RandomTheme", themeBefore);  // the start moves one step on
    LoadLevels();
    Frames(12);
  }
  // Where a point of the world is in the picture (top-left origin); false behind the camera.
  bool OnScreen(Vector3 world, float& x, float& y) const {
    Vector3 s = parts.camera->GetComponent<Camera>()->WorldToScreenPoint(world);
    x = s.x;
    y = static_cast<float>(height) - s.y;
    return s.z > 0.f && x >= 0.f && y >= 0.f && x < static_cast<float>(width) && y < static_cast<float>(height);
  }
  static double Brightness(const std::vector<uint8_t>& px, int w, int x0, int y0, int x1, int y1) {
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        sum += px[i] + px[i + 1] + px[i + 2];
        ++n;
      }
    return n ? sum / static_cast<double>(n) : 0.0;
  }
};

TEST_F(LevelLight, TheSunCastsShadowsBesideTheBusAndTheHousesUntilTheyAreTurnedOff) {
  game::GraphicsSettings::SetShadows(true);
  Start(1, 1);  // a clear sky
  ASSERT_FALSE(game::NightLamps::LightIsDark()) << "a clear day counts as dark";
  ASSERT_TRUE(Shoot("shadows_level1_on.png"));
  EXPECT_GT(renderer->stats().shadowCasters, 0);
  const std::vector<uint8_t> on = pixels;
  game::GraphicsSettings::SetShadows(false);
  Frames(1);
  ASSERT_TRUE(Shoot("shadows_level1_off.png"));
  EXPECT_EQ(renderer->stats().shadowCasters, 0);
  const std::vector<uint8_t>& off = pixels;

  // Where the bus's shadow falls: from the middle of its side, along the sunlight to the ground.
  Light* sun = RenderSettings::ActiveSun();
  ASSERT_NE(sun, nullptr);
  const Vector3 light = sun->transform()->forward();
  ASSERT_LT(light.y, -0.2f);
  const Vector3 mid = bus->transform()->position() + Vector3(0.f, 1.6f, 0.f);
  const Vector3 ground = mid + light * (mid.y / -light.y);
  float sx = 0, sy = 0;
  ASSERT_TRUE(OnScreen(ground, sx, sy)) << "the bus's shadow is out of the chase camera's view";
  const int r = height / 40;
  const int x0 = std::max(0, static_cast<int>(sx) - r), x1 = std::min(width, static_cast<int>(sx) + r);
  const int y0 = std::max(0, static_cast<int>(sy) - r), y1 = std::min(height, static_cast<int>(sy) + r);
  const double withShadow = Brightness(on, width, x0, y0, x1, y1), without = Brightness(off, width, x0, y0, x1, y1);
  std::printf("beside the bus at (%.0f, %.0f): brightness %.0f with shadows, %.0f without\n", static_cast<double>(sx),
              static_cast<double>(sy), withShadow, without);
  EXPECT_LT(withShadow, without * 0.85) << "no darker ground where the bus's shadow falls";

  // Over the whole picture: a good part of it (the bus's and the houses' shadows) is darker with
  // shadows, and nothing is lighter.
  long darker = 0, lighter = 0, n = 0;
  for (size_t i = 0; i + 3 < on.size(); i += 4) {
    const int a = on[i] + on[i + 1] + on[i + 2], b = off[i] + off[i + 1] + off[i + 2];
    if (a < b * 0.8) ++darker;
    if (a > b + 24) ++lighter;
    ++n;
  }
  std::printf("with shadows: %.1f%% of the picture darker, %.2f%% lighter\n", 100.0 * static_cast<double>(darker) / static_cast<double>(n),
              100.0 * static_cast<double>(lighter) / static_cast<double>(n));
  EXPECT_GT(darker, n / 50) << "hardly any shadow in the town";
  EXPECT_LT(lighter, n / 500) << "shadows made parts of the picture lighter";
  game::GraphicsSettings::SetShadows(true);
}

TEST_F(LevelLight, CarLampsAreLitInTheEveningAndNotByDay) {
  struct Case {
    int themeBefore;
    const char* file;
    bool dark;
  };
  for (const Case& c : {Case{1, "night_lamps_day.png", false}, Case{2, "night_lamps_evening.png", true}}) {
    SCOPED_TRACE(c.file);
    Start(19, c.themeBefore);
    EXPECT_EQ(game::NightLamps::LightIsDark(), c.dark);
    // Every driving car's lamps and the parked cars' lamps follow the light.
    auto drivers = GameObject::FindObjectsOfType<game::AIDriverController>();
    ASSERT_FALSE(drivers.empty());
    for (auto* d : drivers) {
      auto* lamps = d->GetComponent<game::NightLamps>();
      ASSERT_NE(lamps, nullptr) << d->gameObject()->name << " has no lamps that light";
      EXPECT_EQ(lamps->glows.size(), 4u);
      EXPECT_EQ(lamps->lit(), c.dark);
      for (const auto& g : lamps->glows) EXPECT_EQ(g.material->emissionColor.r > 0.1f, c.dark);
    }
    GameObject* town = GameObject::Find("ParkedCarLamps");
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(town->GetComponent<game::NightLamps>()->lit(), c.dark);

    // Behind a parked car: its tail lamps shine red after dark.
    const game::ParkedCar& car = Data()->town.parkedCars[0];
    const Vector3 forward{std::sin(car.yaw * Mathf::Deg2Rad), 0.f, std::cos(car.yaw * Mathf::Deg2Rad)};
    parts.follow->set_enabled(false);
    parts.camera->transform()->set_position(car.position - forward * 6.f + Vector3(0.f, 1.6f, 0.f));
    parts.camera->transform()->LookAt(car.position + Vector3(0.f, 0.7f, 0.f));
    Frames(1);
    ASSERT_TRUE(Shoot(c.file));
    // Over the back of the car (a red house nearby must not count).
    float cx = 0, cy = 0;
    ASSERT_TRUE(OnScreen(car.position - forward * (car.size.z * 0.5f) + Vector3(0.f, 0.8f, 0.f), cx, cy));
    const float r = static_cast<float>(height) * 0.2f;
    const double red = Share(cx - r, cy - r, cx + r, cy + r, [](int rr, int g, int b) { return rr > 170 && g < 70 && b < 70; });
    std::printf("%s: %.2f%% bright red on the back of the parked car\n", c.file, 100.0 * red);
    if (c.dark)
      EXPECT_GT(red, 0.01) << "no lit tail lamps on the parked car";
    else
      EXPECT_LT(red, 0.002) << "tail lamps lit by day";
    CloseLevelWindow();
    ASSERT_TRUE(OpenLevelWindow("level light", 1280, 800)) << "no display";
  }
}

}  // namespace
