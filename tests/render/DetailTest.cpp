// How far things keep their detail: the choice between a part's full look, its stand-in and
// nothing by its size on screen, and the coarse copy of a mesh that serves as a stand-in.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Culling.h"
#include "engine/render/Mesh.h"

using namespace engine;

TEST(Detail, PixelsPerMetreFollowTheScreenHeightAndTheFieldOfView) {
  // 60 degrees tall: a metre one metre away spans half the screen over tan(30 degrees).
  EXPECT_NEAR(PixelsPerMetre(800.f, 60.f), 400.f / std::tan(30.f * 3.14159265f / 180.f), 0.01f);
  EXPECT_NEAR(PixelsPerMetre(1080.f, 60.f) / PixelsPerMetre(800.f, 60.f), 1080.f / 800.f, 1e-4f);
  EXPECT_NEAR(PixelsPerMetre(800.f, 90.f), 400.f, 0.01f);
  EXPECT_GT(PixelsPerMetre(800.f, 30.f), PixelsPerMetre(800.f, 60.f));  // a narrower view magnifies
}

TEST(Detail, ChosenBySizeOnScreen) {
  const DetailLimits limits{64.f, 2.f};
  const float ppm = 100.f;  // a metre at 1 m covers 100 pixels
  struct Case {
    float size, distance;
    bool standIn;
    Detail want;
  } cases[] = {
      {4.f, 5.f, true, Detail::Full},        // 80 px
      {4.f, 6.25f, true, Detail::Full},      // exactly 64 px
      {4.f, 6.5f, true, Detail::StandIn},    // 61.5 px
      {4.f, 6.5f, false, Detail::Full},      // nothing simpler to draw
      {4.f, 199.f, true, Detail::StandIn},   // 2.01 px
      {4.f, 201.f, true, Detail::Hidden},    // 1.99 px
      {4.f, 201.f, false, Detail::Hidden},   // too small to see, stand-in or not
      {40.f, 60.f, true, Detail::Full},      // a building where a car would be simpler
      {4.f, 0.f, true, Detail::Full},        // the camera inside its box
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetailFor(c.size, c.distance, ppm, c.standIn, limits), c.want) << c.size << " m at " << c.distance << " m";
  // No stand-ins at all: the limit at 0.
  EXPECT_EQ(DetailFor(4.f, 100.f, ppm, true, DetailLimits{0.f, 2.f}), Detail::Full);
}

TEST(Detail, AFarLookTakesOverFromTheStandInWhereTheThingIsTiny) {
  const DetailLimits limits{64.f, 2.f, 16.f};
  const float ppm = 100.f;
  struct Case {
    float distance;
    bool standIn, far;
    Detail want;
  } cases[] = {
      {5.f, true, true, Detail::Full},        // 80 px
      {6.5f, true, true, Detail::StandIn},    // 61.5 px: small, not yet tiny
      {25.f, true, true, Detail::StandIn},    // exactly 16 px
      {26.f, true, true, Detail::Far},        // 15.4 px
      {26.f, true, false, Detail::StandIn},   // no far look: the stand-in on down
      {26.f, false, true, Detail::Full},      // a far look without a stand-in is not used
      {199.f, true, true, Detail::Far},       // 2.01 px
      {201.f, true, true, Detail::Hidden},    // 1.99 px
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetailFor(4.f, c.distance, ppm, c.standIn, limits, c.far), c.want) << "4 m at " << c.distance << " m";
  // A far limit above the stand-in's: the far look still only where the stand-in would be.
  EXPECT_EQ(DetailFor(4.f, 5.f, ppm, true, DetailLimits{64.f, 2.f, 100.f}, true), Detail::Full);
  EXPECT_EQ(DetailFor(4.f, 6.5f, ppm, true, DetailLimits{64.f, 2.f, 100.f}, true), Detail::Far);
}

namespace {
// A box whose faces are each cut into n x n quads, as detailed geometry on a simple shape.
std::shared_ptr<Mesh> FineBox(Vector3 size, int n, Color color) {
  auto m = std::make_shared<Mesh>();
  const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float sign : {-1.f, 1.f}) {
      const Vector3 nrm = axes[a] * sign, u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
      const uint32_t base = static_cast<uint32_t>(m->vertices.size());
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
          const float s = static_cast<float>(i) / static_cast<float>(n) - 0.5f, t = static_cast<float>(j) / static_cast<float>(n) - 0.5f;
          m->vertices.push_back((nrm * 0.5f + u * s + v * t) * size);
          m->normals.push_back(nrm);
          m->uv.push_back({s, t});
          m->colors.push_back(color);
        }
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const uint32_t q = base + static_cast<uint32_t>(j * (n + 1) + i);
          m->triangles.insert(m->triangles.end(), {q, q + 1, q + static_cast<uint32_t>(n) + 2, q, q + static_cast<uint32_t>(n) + 2,
                                                   q + static_cast<uint32_t>(n) + 1});
        }
    }
  m->OrientToNormals();
  m->MarkChanged();
  return m;
}
}  // namespace

TEST(Detail, ACoarseCopyKeepsTheShapeItsColoursAndItsFacesWithFarFewerTriangles) {
  const Color paint{0.8f, 0.2f, 0.1f, 1.f};
  auto fine = FineBox({4.f, 1.5f, 2.f}, 8, paint);
  ASSERT_EQ(fine->triangleCount(), 6u * 64u * 2u);
  auto coarse = fine->Simplified(1.f);
  EXPECT_LT(coarse->triangleCount(), fine->triangleCount() / 4);
  EXPECT_GT(coarse->triangleCount(), 0u);
  // Still about as big: clustered vertices sit at their means, inside the original box.
  const Bounds& a = fine->bounds();
  const Bounds& b = coarse->bounds();
  for (int k = 0; k < 3; ++k) {
    EXPECT_LE(b.extents[k], a.extents[k] + 1e-4f);
    EXPECT_GT(b.extents[k], a.extents[k] * 0.5f) << "axis " << k;
  }
  // Every face of the box still shows: a vertex for each of the six ways a face looks.
  int facing[6] = {};
  for (const Vector3& n : coarse->normals) {
    for (int k = 0; k < 3; ++k)
      if (std::fabs(n[k]) > 0.99f) ++facing[k * 2 + (n[k] < 0.f ? 1 : 0)];
  }
  for (int f = 0; f < 6; ++f) EXPECT_GT(facing[f], 0) << "face " << f;
  for (const Color& c : coarse->colors) {
    EXPECT_NEAR(c.r, paint.r, 1e-5f);
    EXPECT_NEAR(c.g, paint.g, 1e-5f);
  }
  for (uint32_t i : coarse->triangles) EXPECT_LT(i, coarse->vertexCount());
}

TEST(Detail, ACoarseCopyFoldsAwayWhatIsThinnerThanItsGrid) {
  // A board 2.4 m by 1.2 m, 0.1 m thick, lying within one layer of a half-metre grid: its top and
  // bottom stay, its four thin sides fold away.
  auto board = Mesh::Box({2.4f, 0.1f, 1.2f});
  for (Vector3& v : board->vertices) v += Vector3(0.1f, 0.2f, 0.1f);
  board->MarkChanged();
  auto coarse = board->Simplified(0.5f);
  bool up = false, side = false;
  for (size_t t = 0; t + 2 < coarse->triangles.size(); t += 3) {
    const Vector3 n = coarse->normals[coarse->triangles[t]];
    up = up || n.y > 0.99f;
    side = side || std::fabs(n.y) < 0.5f;
  }
  EXPECT_TRUE(up) << "the top of the board is what is seen from afar";
  EXPECT_FALSE(side) << "a side 0.1 m tall on a half-metre grid has no area left";
  EXPECT_EQ(coarse->triangleCount(), 4u);
  // A grid finer than the mesh changes nothing.
  auto same = board->Simplified(0.001f);
  EXPECT_EQ(same->triangleCount(), board->triangleCount());
  EXPECT_EQ(same->vertexCount(), board->vertexCount());
}
