// What the renderer leaves out: boxes against the view, the town cut into cells by triangle, and
// the sun's box for shadows.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Culling.h"

using namespace engine;

class CullingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Screen::width = 1280;
    Screen::height = 800;
    GameObject* g = GameObject::Create("cam");
    camera = g->AddComponent<Camera>();
    camera->fieldOfView = 60.f;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 100.f;
  }
  void TearDown() override { Engine::Reset(); }
  Camera* camera = nullptr;
};

TEST_F(CullingTest, BoxesOutsideTheViewAreCulledAndThoseAcrossAnEdgeKept) {
  // At the origin looking along +z: 60 degrees tall, 1.6 times as wide; at 20 m the view reaches
  // 11.5 m up and 18.5 m to the side.
  const Frustum f(camera->viewProjectionMatrix());
  struct Case {
    Vector3 centre, size;
    bool seen;
    const char* what;
  } cases[] = {
      {{0, 0, 20}, {2, 2, 2}, true, "straight ahead"},
      {{0, 0, -20}, {2, 2, 2}, false, "behind"},
      {{40, 0, 20}, {2, 2, 2}, false, "far to the right"},
      {{-40, 0, 20}, {2, 2, 2}, false, "far to the left"},
      {{0, 30, 20}, {2, 2, 2}, false, "above"},
      {{19, 0, 20}, {4, 2, 2}, true, "across the right edge"},
      {{-19, 0, 20}, {4, 2, 2}, true, "across the left edge"},
      {{0, 0, 100}, {2, 2, 4}, true, "across the far plane"},
      {{0, 0, 103}, {2, 2, 2}, false, "past the far plane"},
      {{0, 0, 0}, {1, 1, 1}, true, "around the camera, across the near plane"},
      {{0, 0, -500}, {2000, 2, 2000}, true, "a ground that contains the camera"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.Sees(Bounds(c.centre, c.size)), c.seen) << c.what;
}

TEST_F(CullingTest, MeshesAreCutIntoCellsByWhereEachTriangleLies) {
  // Three triangles: two in the cell at the origin, one across the line x = 10 whose centre lies
  // in the next cell, and one index out of range that is left out.
  const std::vector<Vector3> pos = {{1, 0, 1}, {2, 0, 1}, {1, 0, 2}, {3, 5, 3}, {9, 0, 1}, {14, 0, 1}, {13, 0, 2}};
  const std::vector<uint32_t> tris = {0, 1, 2, 0, 2, 3, 4, 5, 6, 0, 1, 99};
  std::vector<CellPiece> pieces = SplitIntoCells(pos, tris, Vector3(0.f), 10.f);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].cx, 0);
  EXPECT_EQ(pieces[0].cz, 0);
  EXPECT_EQ(pieces[0].triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(pieces[0].bounds.min(), Vector3(1, 0, 1));
  EXPECT_EQ(pieces[0].bounds.max(), Vector3(3, 5, 3));
  EXPECT_EQ(pieces[1].cx, 1);
  EXPECT_EQ(pieces[1].triangles, (std::vector<uint32_t>{4, 5, 6}));
  // The box holds the whole triangle, the part left of the cell line too, so it is never culled
  // while that part shows.
  EXPECT_FLOAT_EQ(pieces[1].bounds.min().x, 9.f);
  EXPECT_FLOAT_EQ(pieces[1].bounds.max().x, 14.f);

  // Negative coordinates land in negative cells, not in cell 0.
  pieces = SplitIntoCells({{-1, 0, -1}, {-2, 0, -1}, {-1, 0, -2}}, {0, 1, 2}, Vector3(0.f), 10.f);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].cx, -1);
  EXPECT_EQ(pieces[0].cz, -1);
}

TEST_F(CullingTest, DistanceToABoxIsZeroInsideAndToTheNearestFaceOutside) {
  const Bounds b(Vector3(0, 0, 0), Vector3(2, 2, 2));
  EXPECT_FLOAT_EQ(SqrDistanceToBox({0.5f, 0.5f, 0.5f}, b), 0.f);
  EXPECT_FLOAT_EQ(SqrDistanceToBox({4, 0, 0}, b), 9.f);
  EXPECT_FLOAT_EQ(SqrDistanceToBox({4, 5, 0}, b), 9.f + 16.f);
}

TEST(ShadowCulling, ACasterOutsideTheShadowedSquareIsKeptWhenItsShadowFallsInIt) {
  // Camera at the origin looking along +z; the sun low in the west-south-west, shining east and
  // down. The shadowed square, 45 m from its centre, lies ahead of the camera.
  const Vector3 sunDir = glm::normalize(Vector3(1.f, -0.5f, 0.3f));
  const Vector3 centre = ShadowCentre(Vector3(0, 2, 0), Vector3(0, 0, 1), 45.f);
  const glm::mat4 vp = SunShadowViewProjection(centre, sunDir, 45.f, 1024);
  EXPECT_NEAR(centre.x, 0.f, 1e-4f);
  EXPECT_NEAR(centre.z, 36.f, 1e-4f);
  EXPECT_EQ(centre.y, 0.f);
  const Frustum sunView(vp);
  // A tower 40 m tall standing 60 m west of the square's centre: outside the square, but the sun
  // throws its shadow 80 m east along the ground, over the square.
  EXPECT_TRUE(sunView.Sees(Bounds(Vector3(centre.x - 60.f, 20.f, centre.z), Vector3(6, 40, 6))));
  // A low box far to the east: its shadow falls away from the square. (A low sun's picture
  // covers more ground along the light than across it, so "far" is 200 m here.)
  EXPECT_FALSE(sunView.Sees(Bounds(Vector3(centre.x + 200.f, 0.5f, centre.z), Vector3(2, 1, 2))));
  // Something well to the side of the square, at any height, is left out.
  EXPECT_FALSE(sunView.Sees(Bounds(Vector3(centre.x, 10.f, centre.z + 120.f), Vector3(4, 20, 4))));
  // Inside the square.
  EXPECT_TRUE(sunView.Sees(Bounds(Vector3(centre.x + 10.f, 1.f, centre.z - 10.f), Vector3(2, 2, 2))));
}

// A still camera's frame draws the static world again only in the boxes where moving casters'
// shadows can fall: each box must hold the caster and its whole shadow on screen (the point under
// every corner along the sunlight, down to the lowest surface), and little more.
TEST(ShadowCulling, TheBoxesWhereMovingShadowsFallHoldEachCasterAndItsShadow) {
  const int W = 1280, H = 800;
  // The camera 6 m up, 26 m back, looking at the origin; the sun high, from behind the left.
  const glm::mat4 view = glm::lookAtLH(Vector3(0.f, 6.f, -26.f), Vector3(0.f), Vector3(0, 1, 0));
  const glm::mat4 vp = glm::perspectiveLH_NO(glm::radians(36.f), 1.6f, 0.3f, 400.f) * view;
  const Vector3 sunDir = glm::normalize(Vector3(-0.38f, -0.74f, 0.55f));
  const glm::mat4 sunVP = SunShadowViewProjection(Vector3(0.f), sunDir, 56.f, 1280);
  const float groundY = -0.2f;
  auto pixel = [&](Vector3 p) {
    const Vector4 q = vp * Vector4(p, 1.f);
    return (Vector2(q) / q.w * 0.5f + 0.5f) * Vector2(W, H);
  };
  // Off the picture is no matter: a point is held when its place clamped to the picture is.
  auto holds = [&](const PixelBox& b, Vector2 p) {
    p = glm::clamp(p, Vector2(0.f), Vector2(W, H));
    return p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1;
  };
  auto caster = [](Vector3 centre, Vector3 size, float turnDegrees) {
    return CasterHull::Of({}, Bounds(Vector3(0.f), size),
                          glm::translate(glm::mat4(1.f), centre) * glm::rotate(glm::mat4(1.f), glm::radians(turnDegrees), Vector3(0, 1, 0)),
                          0.f);
  };
  struct Case {
    const char* what;
    Vector3 centre, size;
    float turn;
  } cases[] = {
      {"a bus on the turntable", {0.f, 1.8f, 0.f}, {2.5f, 3.4f, 11.f}, 30.f},
      {"a low board far to the left", {-9.f, 0.5f, 4.f}, {2.f, 0.2f, 2.f}, 0.f},
      {"a tall pole near the camera", {3.f, 4.f, -12.f}, {0.3f, 8.f, 0.3f}, 0.f},
  };
  for (const Case& c : cases) {
    const CasterHull hull = caster(c.centre, c.size, c.turn);
    const std::vector<PixelBox> boxes = ShadowFallBoxes({hull}, sunVP, 1280, groundY, vp, W, H);
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    const PixelBox& b = boxes[0];
    Vector2 lo(1e9f), hi(-1e9f);
    for (const Vector3& p : hull.points) {
      const Vector3 ground = p + sunDir * ((groundY - p.y) / sunDir.y);
      for (const Vector3& q : {p, ground, (p + ground) * 0.5f}) {
        EXPECT_TRUE(holds(b, pixel(q))) << c.what << ": " << pixel(q).x << ", " << pixel(q).y;
        lo = glm::min(lo, glm::clamp(pixel(q), Vector2(0.f), Vector2(W, H)));
        hi = glm::max(hi, glm::clamp(pixel(q), Vector2(0.f), Vector2(W, H)));
      }
    }
    // Only a margin of a few texels of the sun's picture (9 cm each here) more: at most 40 pixels a
    // side at the nearest, 13 m away.
    EXPECT_LT(b.area(), (hi.x - lo.x + 80.f) * (hi.y - lo.y + 80.f)) << c.what;
    EXPECT_LT(b.area(), static_cast<long>(W) * H / 3) << c.what;
  }

  // Two casters near each other share a box; far apart, each keeps its own.
  const CasterHull bus = caster({0.f, 1.8f, 0.f}, {2.5f, 3.4f, 11.f}, 30.f);
  EXPECT_EQ(ShadowFallBoxes({bus, caster({1.f, 0.5f, 2.f}, {1.f, 1.f, 1.f}, 0.f)}, sunVP, 1280, groundY, vp, W, H).size(), 1u);
  EXPECT_EQ(ShadowFallBoxes({caster({-12.f, 0.5f, 6.f}, {1.f, 1.f, 1.f}, 0.f), caster({12.f, 0.5f, 6.f}, {1.f, 1.f, 1.f}, 0.f)},
                            sunVP, 1280, groundY, vp, W, H)
                .size(),
            2u);
  // Nothing moves: no box. Something reaching behind the camera: the whole picture.
  EXPECT_TRUE(ShadowFallBoxes({}, sunVP, 1280, groundY, vp, W, H).empty());
  const std::vector<PixelBox> whole = ShadowFallBoxes({caster({0.f, 1.f, -27.f}, {2.f, 2.f, 4.f}, 0.f)}, sunVP, 1280, groundY, vp, W, H);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].area(), static_cast<long>(W) * H);
  // Wholly off screen (and its shadow too): no box.
  EXPECT_TRUE(ShadowFallBoxes({caster({60.f, 1.f, 0.f}, {2.f, 2.f, 2.f}, 0.f)}, sunVP, 1280, groundY, vp, W, H).empty());
}
