// The size of the picture the 3D scene is drawn into at a render scale: each side rounded, held
// to a quarter and to the full window, never empty, whatever shape the window has.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/Renderer.h"

using engine::Renderer;

TEST(RenderScale, SceneSizeAtEveryScaleAndWindowShape) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int w, h;
    float scale;
    int wantW, wantH;
  } cases[] = {
      {1280, 800, 1.f, 1280, 800},    {1280, 800, 0.5f, 640, 400},    {1280, 800, 0.75f, 960, 600},
      {1920, 1080, 0.75f, 1440, 810}, {2400, 1080, 0.5f, 1200, 540},  {2400, 1080, 0.75f, 1800, 810},
      // Odd sides round to the nearest pixel (halves up), so the picture keeps the window's shape.
      {1281, 801, 0.5f, 641, 401},    {1279, 799, 0.75f, 959, 599},   {333, 201, 0.75f, 250, 151},
      // Held within a quarter and the whole window.
      {1280, 800, 0.1f, 320, 200},    {1280, 800, 0.f, 320, 200},     {1280, 800, -1.f, 320, 200},
      {1280, 800, 2.f, 1280, 800},    {1280, 800, nan, 1280, 800},
      // Never empty, and never larger than a tiny window.
      {3, 1, 0.25f, 1, 1},            {1, 1, 0.5f, 1, 1},             {0, 0, 1.f, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.scale));
    const Renderer::Size s = Renderer::SceneSize(c.w, c.h, c.scale);
    EXPECT_EQ(s.width, c.wantW);
    EXPECT_EQ(s.height, c.wantH);
  }
}
