// The level's props (cones, bins, barriers, road blocks) as the renderer judges them: their whole
// look near the bus, a stand-in when small on screen and a far look when tiny, each simpler than
// the last, all facing out the way the full look does; and the level's moving things far away as
// coarser copies than their stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/render/Culling.h"
#include "engine/render/MeshRenderer.h"
#include "WorldFixture.h"

using namespace engine;

namespace {

bool Under(const GameObject* g, const GameObject* root) {
  for (const Transform* t = g->transform(); t; t = t->parent())
    if (t == root->transform()) return true;
  return false;
}

// How many of the triangles [first, first + count) wind against their vertex normals (seen from
// the side the normals point to, a front face winds clockwise).
int AgainstTheirNormals(const Mesh& m, uint32_t first, uint32_t count, float sign) {
  int against = 0;
  for (uint32_t i = first; i + 2 < first + count; i += 3) {
    const uint32_t a = m.triangles[i], b = m.triangles[i + 1], c = m.triangles[i + 2];
    const Vector3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (glm::dot(n, m.normals[a] + m.normals[b] + m.normals[c]) * sign < 0.f) ++against;
  }
  return against;
}

}  // namespace

class PropLooks : public WorldFixture, public ::testing::WithParamInterface<int> {};

TEST_P(PropLooks, PropsAreWholeNearSimplerSmallAndSimplestTiny) {
  const int n = GetParam();
  SetPref("FreeRide", 0);
  SetPref("SelectLevel", n);
  Load();
  const GameObject* objs = parts.levelObjs[static_cast<size_t>(n - 1)];
  // 800 pixels tall at the game camera's 60 degrees.
  const float ppm = PixelsPerMetre(800.f, 60.f);
  const DetailLimits limits;
  int props = 0;
  for (MeshRenderer* r : MeshRenderer::All()) {
    const std::string& name = r->gameObject()->name;
    const std::string& kind = r->mesh ? r->mesh->name : std::string();
    if (!Under(r->gameObject(), objs) || (kind != "cone" && kind != "bin" && kind != "barrier" && kind != "roadblock")) continue;
    ++props;
    SCOPED_TRACE(name + " (" + r->mesh->name + ")");
    ASSERT_TRUE(r->isStatic);
    const Mesh& m = *r->mesh;
    ASSERT_EQ(m.parts.size(), 1u);
    const MeshPart& p = m.parts[0];
    EXPECT_GT(p.count, p.standInCount);
    EXPECT_GT(p.standInCount, p.farCount);
    EXPECT_GT(p.farCount, 0u);
    // Which way the full look winds; every look winds the same way.
    const float sign = AgainstTheirNormals(m, p.first, p.count, 1.f) == 0 ? 1.f : -1.f;
    EXPECT_EQ(AgainstTheirNormals(m, p.first, p.count, sign), 0);
    EXPECT_EQ(AgainstTheirNormals(m, p.standInFirst, p.standInCount, sign), 0) << "stand-in";
    EXPECT_EQ(AgainstTheirNormals(m, p.farFirst, p.farCount, sign), 0) << "far look";
    // No look reaches beyond the whole one: the stand-ins take its place, not more room.
    Bounds whole(m.vertices[m.triangles[p.first]], Vector3(0.f));
    for (uint32_t i = p.first; i < p.first + p.count; ++i) whole.Encapsulate(m.vertices[m.triangles[i]]);
    for (uint32_t i = p.standInFirst; i < p.farFirst + p.farCount; ++i)
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(m.vertices[m.triangles[i]][k], whole.min()[k] - 1e-4f);
        EXPECT_LE(m.vertices[m.triangles[i]][k], whole.max()[k] + 1e-4f);
      }
    // Whole while large on screen (at the bus's side always), the far look only far off.
    const float size = p.size > 0.f ? p.size : 2.f * std::max({p.bounds.extents.x, p.bounds.extents.y, p.bounds.extents.z});
    struct Case {
      float distance;
      Detail want;
    } cases[] = {{3.f, Detail::Full}, {size * ppm / limits.standInPixels * 0.9f, Detail::Full},
                 {size * ppm / limits.standInPixels * 1.1f, Detail::StandIn}, {size * ppm / limits.farPixels * 0.9f, Detail::StandIn},
                 {size * ppm / limits.farPixels * 1.1f, Detail::Far}, {size * ppm / limits.hiddenPixels * 1.1f, Detail::Hidden}};
    for (const Case& c : cases)
      EXPECT_EQ(DetailFor(size, c.distance, ppm, p.standInCount > 0, limits, p.farCount > 0), c.want) << "at " << c.distance << " m";
  }
  EXPECT_GT(props, 0);
}

// Levels with cones, bins, barriers and road blocks among them.
INSTANTIATE_TEST_SUITE_P(Levels, PropLooks, ::testing::Values(1, 9, 30));
