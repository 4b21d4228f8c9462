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
