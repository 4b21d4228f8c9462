// What the renderer leaves out: boxes against the view, the town cut into cells by triangle, and
// the sun's box for shadows.
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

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

namespace {

// Whether the segment from `a` to `b` passes through the inside of `box` shrunk by `margin`.
bool SegmentThrough(const OccluderBox& box, Vector3 a, Vector3 b, float margin) {
  float t0 = 0.f, t1 = 1.f;
  for (int i = 0; i < 3; ++i) {
    const float p = glm::dot(a - box.centre, box.axes[i]), d = glm::dot(b - a, box.axes[i]);
    const float h = box.half[i] - margin;
    if (std::fabs(d) < 1e-9f) {
      if (std::fabs(p) >= h) return false;
      continue;
    }
    float lo = (-h - p) / d, hi = (h - p) / d;
    if (lo > hi) std::swap(lo, hi);
    t0 = std::max(t0, lo);
    t1 = std::min(t1, hi);
    if (t0 >= t1) return false;
  }
  return true;
}

}  // namespace

TEST(Occlusion, WhatAHouseHidesFromTheStreet) {
  // A house 10 m wide (x), 8 m deep and 6 m tall on the ground, 20 m ahead of an eye at 2 m.
  const OccluderBox house = OccluderBox::Turned({0.f, 3.f, 20.f}, {10.f, 6.f, 8.f}, 0.f, OccluderBox::kSides);
  const Vector3 eye(0.f, 2.f, 0.f);
  OcclusionVolume v;
  ASSERT_TRUE(v.Build(house, eye, 0.05f, 0.5f));
  struct Case {
    const char* what;
    Bounds box;
    bool hidden;
  };
  const Case cases[] = {
      {"a car right behind it", Bounds({0.f, 0.8f, 30.f}, {4.f, 1.6f, 2.f}), true},
      {"a car behind it and off to the side", Bounds({9.f, 0.8f, 30.f}, {4.f, 1.6f, 2.f}), false},
      {"a tree behind it, taller than the eaves seen from the street", Bounds({0.f, 6.f, 30.f}, {3.f, 12.f, 3.f}), false},
      {"a car in front of it", Bounds({0.f, 0.8f, 10.f}, {4.f, 1.6f, 2.f}), false},
      {"its own front door", Bounds({0.f, 1.05f, 15.96f}, {1.1f, 2.1f, 0.1f}), false},
      {"a building far behind it, lower than its sight line", Bounds({0.f, 4.f, 80.f}, {12.f, 8.f, 10.f}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(v.Hides(c.box), c.hidden) << c.what;
  // Turned 30 degrees about its middle, it still hides what is right behind it.
  ASSERT_TRUE(v.Build(OccluderBox::Turned({0.f, 3.f, 20.f}, {10.f, 6.f, 8.f}, 30.f, OccluderBox::kSides), eye, 0.05f, 0.5f));
  EXPECT_TRUE(v.Hides(Bounds({0.f, 0.8f, 32.f}, {2.f, 1.6f, 2.f})));
}

TEST(Occlusion, NothingIsHiddenWhereALineOfSightCouldComeInThroughAnOpenFace) {
  const OccluderBox walls = OccluderBox::Turned({0.f, 3.f, 20.f}, {10.f, 6.f, 8.f}, 0.f, OccluderBox::kSides);
  OcclusionVolume v;
  EXPECT_FALSE(v.Build(walls, {0.f, 9.f, 0.f}, 0.05f, 0.5f)) << "over the walls' top, open to the sky";
  EXPECT_FALSE(v.Build(walls, {0.f, 3.f, 20.f}, 0.05f, 0.5f)) << "the eye inside";
  EXPECT_FALSE(v.Build(walls, {0.f, 2.f, 15.8f}, 0.05f, 0.5f)) << "nearer than the near plane's corners";
  // Closed all round (a solid block), it hides from above too.
  OccluderBox block = walls;
  block.drawn = OccluderBox::kAllFaces;
  ASSERT_TRUE(v.Build(block, {0.f, 30.f, 0.f}, 0.05f, 0.5f));
  EXPECT_TRUE(v.Hides(Bounds({0.f, 0.5f, 26.f}, {2.f, 1.f, 2.f})));
  // Placed under a parent that turns and moves it: the same as turned in the world.
  const OccluderBox local = OccluderBox::Turned({0.f, 3.f, 0.f}, {10.f, 6.f, 8.f}, 0.f, OccluderBox::kSides);
  const OccluderBox placed = local.Placed(glm::translate(glm::mat4(1.f), Vector3(0.f, 0.f, 20.f)));
  EXPECT_NEAR(glm::distance(placed.centre, walls.centre), 0.f, 1e-5f);
  EXPECT_NEAR(glm::distance(placed.half, walls.half), 0.f, 1e-5f);
}

TEST(Occlusion, WhatItHidesIsAlwaysBehindItSeenFromAnywhere) {
  // Random houses, eyes and boxes: whenever a box counts as hidden, the line of sight to every
  // corner and to points inside it passes through the house; and boxes right behind are found.
  uint32_t seed = 12345u;
  auto rnd = [&](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  int hidden = 0;
  for (int n = 0; n < 4000; ++n) {
    const OccluderBox house = OccluderBox::Turned({rnd(-5.f, 5.f), 0.f, rnd(15.f, 30.f)}, {rnd(4.f, 20.f), 0.f, rnd(4.f, 20.f)},
                                                  rnd(0.f, 360.f), OccluderBox::kSides);
    OccluderBox h = house;
    h.half.y = rnd(2.f, 10.f);
    h.centre.y = h.half.y;
    const Vector3 eye(rnd(-10.f, 10.f), rnd(0.5f, 2.f * h.half.y - 0.2f), rnd(-10.f, 5.f));
    OcclusionVolume v;
    if (!v.Build(h, eye, 0.05f, 0.5f)) continue;
    const Bounds b({rnd(-20.f, 20.f), rnd(0.f, 8.f), rnd(20.f, 60.f)}, {rnd(0.2f, 6.f), rnd(0.2f, 6.f), rnd(0.2f, 6.f)});
    if (!v.Hides(b)) continue;
    ++hidden;
    for (int k = 0; k < 30; ++k) {
      const Vector3 p = k < 8 ? b.center + b.extents * Vector3(k & 1 ? 1.f : -1.f, k & 2 ? 1.f : -1.f, k & 4 ? 1.f : -1.f)
                              : b.center + b.extents * Vector3(rnd(-1.f, 1.f), rnd(-1.f, 1.f), rnd(-1.f, 1.f));
      ASSERT_TRUE(SegmentThrough(h, eye, p, 0.049f)) << "case " << n << " point " << k;
    }
  }
  EXPECT_GT(hidden, 100) << "hardly any box came out hidden";
}

TEST(Occlusion, AFrameTakesTheOccludersThatCoverMostOfTheView) {
  const glm::mat4 view = glm::perspectiveLH_NO(glm::radians(60.f), 1.6f, 0.3f, 500.f) *
                         glm::lookAtLH(Vector3(0.f, 2.f, 0.f), Vector3(0.f, 2.f, 1.f), Vector3(0.f, 1.f, 0.f));
  std::vector<OccluderBox> boxes;
  boxes.push_back(OccluderBox::Turned({0.f, 3.f, 20.f}, {10.f, 6.f, 8.f}, 0.f, OccluderBox::kSides));    // near, big
  boxes.push_back(OccluderBox::Turned({80.f, 3.f, 200.f}, {10.f, 6.f, 8.f}, 0.f, OccluderBox::kSides));  // far, off to the right
  boxes.push_back(OccluderBox::Turned({0.f, 3.f, -20.f}, {10.f, 6.f, 8.f}, 0.f, OccluderBox::kSides));   // behind the eye
  Occlusion o;
  o.Begin(boxes, Vector3(0.f, 2.f, 0.f), view, 0.3f, 0.5f, 700.f, 8.f, 1, 0);
  EXPECT_EQ(o.volumes(), 1);
  EXPECT_TRUE(o.Hidden(Bounds({0.f, 0.8f, 30.f}, {4.f, 1.6f, 2.f}))) << "the nearest house was taken";
  o.Begin(boxes, Vector3(0.f, 2.f, 0.f), view, 0.3f, 0.5f, 700.f, 8.f, 8, 0);
  EXPECT_EQ(o.volumes(), 2) << "the one behind the eye is out of view";
  EXPECT_TRUE(o.Hidden(Bounds({84.f, 0.8f, 210.f}, {2.f, 1.6f, 2.f})));
  EXPECT_FALSE(o.Hidden(Bounds({40.f, 0.8f, 100.f}, {4.f, 1.6f, 2.f}))) << "beside both";
  // Too small on screen to be taken: 10 m across 215 m off is 33 pixels on this screen.
  o.Begin(boxes, Vector3(0.f, 2.f, 0.f), view, 0.3f, 0.5f, 700.f, 40.f, 8, 0);
  EXPECT_EQ(o.volumes(), 1);
  EXPECT_FALSE(o.Hidden(Bounds({84.f, 0.8f, 210.f}, {2.f, 1.6f, 2.f})));
  EXPECT_NEAR(NearCornerDistance(0.3f, std::tan(glm::radians(30.f)), 1.6f), 0.3f * std::sqrt(1.f + (1.f / 3.f) * (1.f + 2.56f)),
              1e-5f);
}

TEST(Occlusion, HousesSideBySideHideTogetherWhatNoOneOfThemHides) {
  // Two houses seen from the street, one a little behind the other and overlapping it on screen:
  // boxes the raster finds hidden are hidden (the line of sight to every point sampled in them
  // that is on screen passes through a house), and some are hidden by the two though by neither
  // alone.
  const std::vector<OccluderBox> houses = {
      OccluderBox::Turned({-5.f, 3.5f, 24.f}, {11.f, 7.f, 8.f}, 0.f, OccluderBox::kNoBottom),
      OccluderBox::Turned({5.2f, 3.5f, 34.f}, {10.f, 7.f, 8.f}, 0.f, OccluderBox::kNoBottom)};
  const Vector3 eye(0.f, 2.f, 0.f);
  const glm::mat4 vp = glm::perspectiveLH_NO(glm::radians(60.f), 1.6f, 0.3f, 500.f) *
                       glm::lookAtLH(eye, Vector3(0.f, 2.f, 40.f), Vector3(0.f, 1.f, 0.f));
  Occlusion one, both;
  one.Begin(houses, eye, vp, 0.3f, 0.5f, 700.f, 8.f, 24, 0);
  both.Begin(houses, eye, vp, 0.3f, 0.5f, 700.f, 8.f, 24, 48);
  EXPECT_GT(both.raster().coveredCells(), 500);
  uint32_t seed = 777u;
  auto rnd = [&](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  int byBothOnly = 0, hidden = 0;
  for (int n = 0; n < 3000; ++n) {
    const Bounds b({rnd(-10.f, 10.f), rnd(0.f, 5.f), rnd(30.f, 90.f)}, {rnd(0.3f, 4.f), rnd(0.3f, 4.f), rnd(0.3f, 4.f)});
    // Behind the houses, not in them.
    if (b.Intersects(Bounds(houses[0].centre, houses[0].half * 2.f)) || b.Intersects(Bounds(houses[1].centre, houses[1].half * 2.f)))
      continue;
    if (!both.Hidden(b)) continue;
    ++hidden;
    if (!one.Hidden(b)) ++byBothOnly;
    for (int k = 0; k < 30; ++k) {
      const Vector3 p = k < 8 ? b.center + b.extents * Vector3(k & 1 ? 1.f : -1.f, k & 2 ? 1.f : -1.f, k & 4 ? 1.f : -1.f)
                              : b.center + b.extents * Vector3(rnd(-1.f, 1.f), rnd(-1.f, 1.f), rnd(-1.f, 1.f));
      // Only what is on screen need be behind (the raster leaves the rest of the box to the view).
      const Vector4 clip = vp * Vector4(p, 1.f);
      if (clip.w <= 0.f || std::fabs(clip.x) > clip.w || std::fabs(clip.y) > clip.w) continue;
      bool through = false;
      for (const OccluderBox& h : houses) through = through || SegmentThrough(h, eye, p, 0.049f);
      ASSERT_TRUE(through) << "box " << n << " point " << k;
    }
  }
  EXPECT_GT(hidden, 100);
  EXPECT_GT(byBothOnly, 20) << "the raster added nothing to the houses one by one";
  // A gap between them that shows on screen is not covered: what stands behind it stays.
  Occlusion apart;
  const std::vector<OccluderBox> gap = {houses[0], OccluderBox::Turned({7.f, 3.5f, 34.f}, {10.f, 7.f, 8.f}, 0.f, OccluderBox::kNoBottom)};
  apart.Begin(gap, eye, vp, 0.3f, 0.5f, 700.f, 8.f, 24, 48);
  EXPECT_FALSE(apart.Hidden(Bounds({1.2f, 1.f, 60.f}, {0.6f, 2.f, 0.6f})));
  EXPECT_TRUE(both.Hidden(Bounds({1.2f, 1.f, 60.f}, {0.6f, 2.f, 0.6f})));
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

// A frame that draws only what changed draws the interface once per box of pixels: the boxes must
// hold every pixel of the boxes they were made from, each exactly once, and nothing else.
TEST(PixelBoxes, BoxesSetApartCoverTheSamePixelsEachOnce) {
  struct Case {
    const char* what;
    std::vector<PixelBox> boxes;
  };
  const std::vector<Case> cases = {
      {"apart already", {{0, 0, 4, 4}, {10, 10, 12, 15}}},
      {"one inside another", {{0, 0, 20, 20}, {5, 5, 8, 9}}},
      {"a small one round which a large one lies", {{5, 5, 8, 9}, {0, 0, 20, 20}}},
      {"crossing", {{0, 8, 30, 12}, {12, 0, 16, 24}}},
      {"overlapping corners, three deep", {{0, 0, 10, 10}, {5, 5, 15, 15}, {8, 2, 20, 9}}},
      {"the same twice, and empty ones", {{3, 3, 9, 9}, {3, 3, 9, 9}, {4, 4, 4, 9}, {6, 6, 2, 8}}},
      {"touching edges", {{0, 0, 5, 5}, {5, 0, 10, 5}, {0, 5, 10, 7}}},
  };
  for (const Case& c : cases) {
    int count[32][32] = {};
    bool wanted[32][32] = {};
    for (const PixelBox& b : c.boxes)
      for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) wanted[y][x] = true;
    const std::vector<PixelBox> apart = ApartBoxes(c.boxes);
    for (const PixelBox& b : apart) {
      EXPECT_FALSE(b.empty()) << c.what;
      for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) ++count[y][x];
    }
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) wrong += count[y][x] != (wanted[y][x] ? 1 : 0);
    EXPECT_EQ(wrong, 0) << c.what;
    // The first box stays whole, ahead of the rest.
    if (!c.boxes.empty() && !c.boxes[0].empty()) {
      ASSERT_FALSE(apart.empty()) << c.what;
      EXPECT_EQ(apart[0].area(), c.boxes[0].area()) << c.what;
    }
  }
  EXPECT_TRUE(Overlap({0, 0, 4, 4}, {4, 0, 8, 4}).empty());
  EXPECT_EQ(Overlap({0, 0, 6, 6}, {4, 2, 8, 9}).area(), 8);
}

// The sky is drawn only in the box SkyBoxOver gives. Outside it every pixel's line of sight must
// come down onto the ground, inside its rectangle, past the near plane and short of the far one:
// there the ground is drawn and takes the pixel, else last frame's colour would show.
TEST(SkyOverGround, OutsideTheSkysBoxEveryPixelLooksOntoTheGround) {
  const int W = 320, H = 200;
  const float nearPlane = 0.3f, farPlane = 400.f;
  const glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(60.f), 1.6f, nearPlane, farPlane);
  const GroundRect town{-0.03f, {-300.f, -300.f}, {300.f, 300.f}};
  const GroundRect yard{0.f, {-10.f, -10.f}, {10.f, 10.f}};
  const GroundRect plain{0.f, {-3000.f, -3000.f}, {3000.f, 3000.f}};
  struct Case {
    const char* what;
    Vector3 eye, at;
    GroundRect ground;
    int want;  // 0 no sky at all, 1 the top part only, 2 the whole picture, 3 more than the top half
  } cases[] = {
      {"looking along the street: the sky above the ground's far edge", {0.f, 4.f, 0.f}, {0.f, 2.f, 60.f}, town, 1},
      {"tilted and turned", {30.f, 12.f, -40.f}, {80.f, 0.f, 20.f}, town, 1},
      {"looking down on the ground", {0.f, 30.f, 0.f}, {1.f, 0.f, 8.f}, town, 0},
      {"a small yard: the sky past its edge, below the horizon too", {0.f, 2.f, -5.f}, {0.f, 1.f, 20.f}, yard, 3},
      {"under the ground", {0.f, -2.f, 0.f}, {0.f, -3.f, 30.f}, town, 2},
      {"the ground nearer than the near plane", {0.f, 0.1f, 0.f}, {0.f, -5.f, 0.2f}, yard, 2},
      {"the ground past the far plane", {0.f, 2000.f, 0.f}, {0.f, 0.f, 1.f}, town, 2},
      {"the ground just past the far plane", {0.f, 420.f, 0.f}, {0.f, 0.f, 1.f}, plain, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const glm::mat4 view = glm::lookAtLH(c.eye, c.at, Vector3(0.f, 1.f, 0.f));
    const glm::mat4 dirInverse = glm::inverse(proj * glm::mat4(glm::mat3(view)));
    const PixelBox box = SkyBoxOver({c.ground}, dirInverse, c.eye, nearPlane, farPlane, W, H);
    const glm::mat4 inverse = glm::inverse(proj * view);
    int outside = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) continue;
        ++outside;
        // The pixel centre's line of sight, from the near plane to the far one.
        const float nx = (x + 0.5f) / W * 2.f - 1.f, ny = (y + 0.5f) / H * 2.f - 1.f;
        Vector4 a = inverse * Vector4(nx, ny, -1.f, 1.f), b = inverse * Vector4(nx, ny, 1.f, 1.f);
        const Vector3 p0 = Vector3(a) / a.w, p1 = Vector3(b) / b.w;
        const float t = (c.ground.y - p0.y) / (p1.y - p0.y);
        const Vector3 hit = p0 + t * (p1 - p0);
        const bool onto = t > 0.f && t < 1.f && hit.x > c.ground.lo.x && hit.x < c.ground.hi.x &&
                          hit.z > c.ground.lo.y && hit.z < c.ground.hi.y;
        if (!onto) {
          ADD_FAILURE() << "pixel " << x << "," << y << " left out of the sky but sees past the ground";
          return;
        }
      }
    switch (c.want) {
      case 0: EXPECT_TRUE(box.empty()); break;
      case 1:
        EXPECT_EQ(box.y1, H) << "the top row's sky";
        EXPECT_GT(box.y0, H / 4) << "the ground's part of the picture left out";
        break;
      case 2: EXPECT_EQ(outside, 0); break;
      case 3: EXPECT_LT(box.y0, H / 2) << "below the horizon, past the yard"; break;
    }
  }
}
