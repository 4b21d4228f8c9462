// Level 1 at its start, drawn in a real window under each career theme: the picture must show a
// sky, grey road and the town, not one flat colour.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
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
#include "tests/support/LevelPictures.h"

using namespace engine;

namespace {

// Band first adds up the channel totals in here and then divides them, so callers see averages on
// the same 0 to 255 scale as the pixel bytes.
struct Mean {
  double r = 0, g = 0, b = 0;
  double sum() const { return r + g + b; }
};

// The base class supplies the window, the renderer and the last picture taken; the measuring
// methods below read that shared picture, so a shot has to come before any measurement.
class WorldPicture : public ::testing::Test, protected testsupport::LevelPictures {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenLevelWindow("level world", 960, 600, api)) << "no display"; }
  void TearDown() override { CloseLevelWindow(); }
  // Callers set the PlayerPrefs for level and theme first, because the level is loaded here. The
  // twelve frames run before the picture is taken.
  void Shoot(const std::string& file) {
    LoadLevels();
    Frames(12);
    ASSERT_TRUE(LevelPictures::Shoot(file));
  }
  // Mean colour of rows from `top` to `bottom` (0 = top of the picture, 1 = bottom).
  Mean Band(float top, float bottom) const {
    Mean m;
    long n = 0;
    // Fractions become whole rows: with a picture 600 rows high, 0 to 0.15 covers rows 0 to 89.
    // The band must hold at least one pixel, since n is the divisor below.
    for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height); ++y)
      for (int x = 0; x < width; ++x) {
        // Four bytes per pixel, row after row. The casts make the product a size_t before it is
        // multiplied out.
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        m.r += pixels[i];
        m.g += pixels[i + 1];
        m.b += pixels[i + 2];
        ++n;
      }
    m.r /= static_cast<double>(n);
    m.g /= static_cast<double>(n);
    m.b /= static_cast<double>(n);
    return m;
  }
  // Share of pixels in the band that are mid grey (asphalt).
  double GreyShare(float top, float bottom) const {
    long grey = 0, n = 0;
    for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height); ++y)
      for (int x = 0; x < width; ++x) {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        // Grey means the channels lie close together at medium brightness: 90, 95, 100 counts,
        // while 60, 80, 60 fails because red and green are 20 apart.
        if (std::abs(r - g) < 14 && std::abs(g - b) < 16 && r > 35 && r < 150) ++grey;
        ++n;
      }
    return static_cast<double>(grey) / static_cast<double>(n);
  }
  // Looks at every second pixel both ways and keeps the top four bits of each channel, so tiny
  // shading differences do not count as new colours. For example 200, 100, 50 becomes 12, 6, 3 and
  // is stored as 3171.
  size_t DistinctColours(float top, float bottom) const {
    std::set<int> seen;
    for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height); y += 2)
      for (int x = 0; x < width; x += 2) {
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        seen.insert((pixels[i] >> 4) << 8 | (pixels[i + 1] >> 4) << 4 | (pixels[i + 2] >> 4));
      }
    return seen.size();
  }

  // SetUp reads this when it opens the window, so a test that wants another context changes it
  // between TearDown and SetUp. Each test gets a fresh fixture, so the change does not carry over.
  Window::Api api = Window::Api::DesktopGL;
};

}  // namespace

TEST_F(WorldPicture, LevelOneAtItsStartUnderEveryTheme) {
  struct Theme {
    int before;  // "RandomTheme" before the start; the start moves one step on
    const char* file;
    bool greyRoad;
    bool warmSky;
  };
  const Theme themes[] = {{2, "world_level1_evening.png", true, true},
                          {3, "world_level1_rain.png", true, false},
                          {0, "world_level1_snow.png", false, false},
                          {1, "world_level1_county.png", false, false}};
  for (const Theme& t : themes) {
    // Adds the picture's name to each failure message inside the loop, since the same checks run
    // for four themes.
    SCOPED_TRACE(t.file);
    PlayerPrefs::SetInt("FreeRide", 0);
    PlayerPrefs::SetInt("SelectLevel", 1);
    PlayerPrefs::SetInt("RandomTheme", t.before);
    Shoot(t.file);
    ASSERT_GT(width, 0);
    Mean sky = Band(0.f, 0.15f), ground = Band(0.7f, 1.f);
    // Sky: bluish or greyish, not orange or green.
    bool bluish = sky.b >= sky.r * 0.95;
    bool greyish = std::fabs(sky.r - sky.g) < 20 && std::fabs(sky.g - sky.b) < 25;
    if (t.warmSky)
      EXPECT_GT(sky.r, sky.b) << "an evening sky glows";
    else
      EXPECT_TRUE(bluish || greyish) << "sky " << sky.r << "," << sky.g << "," << sky.b;
    // The three channel differences are added: 10, 8 and 8 make 26, which just passes.
    EXPECT_GT(std::fabs(sky.r - ground.r) + std::fabs(sky.g - ground.g) + std::fabs(sky.b - ground.b), 25.0)
        << "ground looks like the sky";
    EXPECT_GT(DistinctColours(0.25f, 0.7f), 60u) << "the town band is nearly one colour";
    if (t.greyRoad) {
      EXPECT_GT(GreyShare(0.55f, 1.f), 0.08) << "no asphalt in view";
    }
    // Checked here, before the close-ups further down draw frames of their own from other camera
    // positions.
    const auto& stats = renderer->stats();
    EXPECT_GT(stats.staticObjects, 50);
    EXPECT_LT(stats.drawCalls, 200) << "the static town draws from merged buffers";
    // This theme is the last in the table, so no later theme is drawn after the chase camera has
    // been switched off here.
    if (std::string(t.file) == "world_level1_county.png") {
      // The pick-up as its first camera anchor sees it: the painted bay, the children, the shelter.
      parts.follow->set_enabled(false);
      GameObject* anchor = GameObject::Find("CamLocation1");
      ASSERT_NE(anchor, nullptr);
      parts.camera->transform()->set_position(anchor->transform()->position());
      parts.camera->transform()->set_rotation(anchor->transform()->rotation());
      Engine::Frame(0.05f);
      // The new picture replaces pixels, while width and height keep the values from the last
      // Shoot. DistinctColours below therefore relies on the window size staying the same.
      int w = 0, h = 0;
      ASSERT_TRUE(renderer->ReadPixels(pixels, w, h));
      renderer->SaveScreenshot(std::string(BUSGAME_BINARY_DIR) + "/world_level1_pickup.png");
      long yellow = 0;
      // Strong yellow, in the sun or in a building's shadow.
      for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (pixels[i] > 140 && pixels[i + 1] > 105 && pixels[i + 2] < 60) ++yellow;
      // The limit is one pixel in a thousand: a 960 by 600 picture has 576,000 pixels, so more
      // than 576 must be yellow.
      EXPECT_GT(yellow, static_cast<long>(pixels.size() / 4 / 1000)) << "no yellow bay lines in the pick-up view";
      // Close to the waiting children: people with heads, arms and legs, not one patch of colour.
      GameObject* kid = GameObject::FindWithTag("char2");
      ASSERT_NE(kid, nullptr);
      Transform* k = kid->transform();
      // The camera stands 3.2 in front of the child and 1.2 to the side, then looks back at 0.7
      // above the child's position.
      parts.camera->transform()->set_position(k->position() + k->forward() * 3.2f + k->right() * 1.2f + Vector3(0.f, 1.2f, 0.f));
      parts.camera->transform()->LookAt(k->position() + Vector3(0.f, 0.7f, 0.f));
      Engine::Frame(0.05f);
      ASSERT_TRUE(renderer->ReadPixels(pixels, w, h));
      renderer->SaveScreenshot(std::string(BUSGAME_BINARY_DIR) + "/world_level1_children.png");
      EXPECT_GT(DistinctColours(0.2f, 0.8f), 40u) << "nothing drawn where the children wait";
    }
    std::printf("%s: %d draw calls, %d static batches for %d static objects, %ld triangles\n", t.file,
                stats.drawCalls, stats.staticBatches, stats.staticObjects, stats.triangles);
  }
}

// Phones draw with OpenGL ES 3.0: the same level start looks the same there.
TEST_F(WorldPicture, LevelOneLooksTheSameOnAnOpenGlEsContext) {
  auto shoot = [&](const char* file) {
    PlayerPrefs::SetInt("FreeRide", 0);
    PlayerPrefs::SetInt("SelectLevel", 1);
    PlayerPrefs::SetInt("RandomTheme", 3);
    Shoot(file);
  };
  shoot("world_level1_desktop_gl.png");
  ASSERT_GT(width, 0);
  // A copy, because the second shot overwrites pixels.
  const std::vector<uint8_t> desktop = pixels;
  // The window is closed and opened again by hand inside one test; the api change must fall
  // between the two calls to take effect.
  TearDown();
  api = Window::Api::GLES;
  SetUp();
  if (!window.isOpen()) GTEST_SKIP() << "this display offers no OpenGL ES 3.0 context";
  // Without this check a desktop context could be compared with itself and the test would prove
  // nothing.
  ASSERT_NE(window.glVersion().find("OpenGL ES"), std::string::npos) << window.glVersion();
  shoot("world_level1_gles.png");
  EXPECT_FALSE(Log::Contains("does not compile"));
  // The loop below uses one index for both pictures, so their sizes must match first.
  ASSERT_EQ(pixels.size(), desktop.size());
  double total = 0;
  size_t far = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    int d = std::abs(int(pixels[i]) - int(desktop[i]));
    total += d;
    // Counts single channel bytes, not whole pixels. At 960 by 600 there are 2,304,000 bytes, so
    // fewer than 23,040 may differ by more than 24.
    if (d > 24) ++far;
  }
  EXPECT_LT(total / static_cast<double>(pixels.size()), 2.0) << "mean channel difference";
  EXPECT_LT(far, pixels.size() / 100) << "channels that differ a lot";
  EXPECT_GT(DistinctColours(0.25f, 0.7f), 60u) << "the ES picture is nearly one colour";
}
