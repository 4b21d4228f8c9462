// The shapes our models are made of: sizes, normals, winding and bounds.
#include <gtest/gtest.h>

#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Mesh.h"

using namespace engine;

namespace {

// Volume by the divergence theorem: positive only when every face points outwards.
float SignedVolume(const Mesh& m) {
  float v = 0.f;
  for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
    const Vector3 &a = m.vertices[m.triangles[i]], &b = m.vertices[m.triangles[i + 1]], &c = m.vertices[m.triangles[i + 2]];
    v += glm::dot(a, glm::cross(b, c)) / 6.f;
  }
  return v;
}

// Every triangle's geometric normal agrees with its vertex normals.
int BackwardsTriangles(const Mesh& m) {
  int bad = 0;
  for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
    uint32_t a = m.triangles[i], b = m.triangles[i + 1], c = m.triangles[i + 2];
    Vector3 face = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (glm::length(face) < 1e-9f) continue;
    if (glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]) <= 0.f) ++bad;
  }
  return bad;
}

bool VecNear(Vector3 a, Vector3 b, float tol = 1e-4f) { return glm::length(a - b) <= tol; }

struct ShapeCase {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> make;
  size_t vertices, triangles;
  Vector3 min, max;
  float volume;     // of the shape as built (polygonal where it is round)
  float volumeTol;  // relative
};

float PolygonArea(float r, int n) { return 0.5f * static_cast<float>(n) * r * r * std::sin(2.f * Mathf::PI / static_cast<float>(n)); }

}  // namespace

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, CountsBoundsNormalsAndWinding) {
  const ShapeCase& c = GetParam();
  auto m = c.make();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertexCount(), c.vertices);
  EXPECT_EQ(m->triangleCount(), c.triangles);
  EXPECT_EQ(m->normals.size(), m->vertexCount());
  EXPECT_EQ(m->uv.size(), m->vertexCount());
  for (uint32_t i : m->triangles) ASSERT_LT(i, m->vertexCount());
  for (const Vector3& n : m->normals) EXPECT_NEAR(glm::length(n), 1.f, 1e-4f);
  EXPECT_TRUE(VecNear(m->bounds().min(), c.min, 1e-3f));
  EXPECT_TRUE(VecNear(m->bounds().max(), c.max, 1e-3f));
  EXPECT_EQ(BackwardsTriangles(*m), 0);
  if (c.volume > 0.f) {
    EXPECT_NEAR(SignedVolume(*m), c.volume, c.volume * c.volumeTol);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mesh, Shapes,
    ::testing::Values(
        ShapeCase{"box", [] { return Mesh::Box({2, 4, 6}); }, 24, 12, {-1, -2, -3}, {1, 2, 3}, 48.f, 1e-5f},
        ShapeCase{"plane", [] { return Mesh::Plane(10, 20, 4); }, 4, 2, {-5, 0, -10}, {5, 0, 10}, 0.f, 0.f},
        ShapeCase{"cylinder", [] { return Mesh::Cylinder(0.5f, 2.f, 16); }, 4 * 16 + 4, 4 * 16, {-0.5f, -1, -0.5f},
                  {0.5f, 1, 0.5f}, PolygonArea(0.5f, 16) * 2.f, 1e-4f},
        // A 12×16 sphere: 12 bands, the two at the poles fans.
        // Rows of a 12×16 sphere: the inscribed polygon loses a few per cent of the true volume.
        ShapeCase{"sphere", [] { return Mesh::Sphere(1.f, 12, 16); }, 13 * 17, 16 * 11 * 2, {-1, -1, -1}, {1, 1, 1},
                  4.f / 3.f * Mathf::PI, 0.08f},
        // Capsule: 8 cap rings split at the equator give 9 bands; the two at the poles are fans.
        ShapeCase{"capsule", [] { return Mesh::Capsule(0.5f, 3.f, 16, 8); }, 10 * 17, 16 * (9 * 2 - 2), {-0.5f, -1.5f, -0.5f},
                  {0.5f, 1.5f, 0.5f}, 4.f / 3.f * Mathf::PI * 0.125f + Mathf::PI * 0.25f * 2.f, 0.08f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshShapes, NormalsPointWhereTheSurfaceFaces) {
  auto sphere = Mesh::Sphere(2.f, 8, 10);
  for (size_t i = 0; i < sphere->vertexCount(); ++i)
    EXPECT_TRUE(VecNear(sphere->normals[i], sphere->vertices[i] / 2.f, 1e-4f)) << i;

  auto cyl = Mesh::Cylinder(1.f, 2.f, 8);
  for (size_t i = 0; i < cyl->vertexCount(); ++i) {
    const Vector3 &p = cyl->vertices[i], &n = cyl->normals[i];
    bool cap = std::fabs(n.y) > 0.5f;
    if (cap)
      EXPECT_FLOAT_EQ(n.y, p.y > 0 ? 1.f : -1.f) << i;  // caps face out along the axis
    else
      EXPECT_TRUE(VecNear(n, Vector3(p.x, 0, p.z), 1e-4f)) << i;  // sides face out from it
  }

  auto box = Mesh::Box();
  for (size_t i = 0; i < box->vertexCount(); ++i) {
    // A box corner's normal is one of its three coordinate axes, pointing the corner's way.
    const Vector3 &p = box->vertices[i], &n = box->normals[i];
    EXPECT_NEAR(glm::dot(n, p), 0.5f, 1e-5f) << i;
  }

  auto plane = Mesh::Plane(4, 4, 3);
  for (const Vector3& n : plane->normals) EXPECT_EQ(n, Vec::up);
  float maxUv = 0.f;
  for (const Vector2& uv : plane->uv) maxUv = std::max({maxUv, uv.x, uv.y});
  EXPECT_FLOAT_EQ(maxUv, 3.f) << "uv tiling repeats the texture across the plane";
}

TEST(MeshShapes, CapsuleNeverShorterThanItsDiameter) {
  auto m = Mesh::Capsule(1.f, 0.5f);
  EXPECT_TRUE(VecNear(m->bounds().size(), {2, 2, 2}, 1e-3f));
}

TEST(MeshShapes, EditsRefreshBoundsAndVersion) {
  auto m = Mesh::Box();
  unsigned v = m->version();
  for (Vector3& p : m->vertices) p *= 3.f;
  m->MarkChanged();
  EXPECT_GT(m->version(), v);
  EXPECT_TRUE(VecNear(m->bounds().size(), {3, 3, 3}));
  m->RecalculateNormals();
  EXPECT_EQ(BackwardsTriangles(*m), 0);
}

TEST(MeshBuilderTest, PartsArePlacedTintedAndBounded) {
  // A toy bus: body, a roof light and two wheels turned on their side.
  auto box = Mesh::Box();
  auto wheel = Mesh::Cylinder(0.5f, 0.3f, 12);
  MeshBuilder b;
  b.Add(*box, Vector3(0, 1.5f, 0), Quat::identity(), Vector3(2.5f, 2.f, 10.f), Color(1, 0.8f, 0));
  b.Add(*box, Vector3(0, 2.6f, 4.f), Quat::identity(), Vector3(0.4f, 0.2f, 0.4f), Color(1, 0, 0));
  Quaternion side = Quat::Euler(0, 0, 90);
  b.Add(*wheel, Vector3(1.3f, 0.5f, 3.f), side, Vec::one, Color(0.1f, 0.1f, 0.1f));
  b.Add(*wheel, Vector3(-1.3f, 0.5f, -3.f), side, Vec::one, Color(0.1f, 0.1f, 0.1f));
  auto bus = b.Build("bus");

  EXPECT_EQ(bus->name, "bus");
  EXPECT_EQ(bus->vertexCount(), 2 * box->vertexCount() + 2 * wheel->vertexCount());
  EXPECT_EQ(bus->triangleCount(), 2 * box->triangleCount() + 2 * wheel->triangleCount());
  EXPECT_EQ(bus->colors.size(), bus->vertexCount());
  EXPECT_EQ(bus->colors.front(), Color(1, 0.8f, 0));
  EXPECT_EQ(bus->colors.back(), Color(0.1f, 0.1f, 0.1f));
  // Body spans x ±1.25; the wheels stick out to 1.3 + 0.15; the ground is touched at y 0.
  EXPECT_TRUE(VecNear(bus->bounds().min(), {-1.45f, 0.f, -5.f}, 1e-3f)) << bus->bounds().min().x;
  EXPECT_TRUE(VecNear(bus->bounds().max(), {1.45f, 2.7f, 5.f}, 1e-3f));
  EXPECT_EQ(BackwardsTriangles(*bus), 0);
  EXPECT_GT(SignedVolume(*bus), 0.f);
}

TEST(MeshBuilderTest, MirroredPartStillFacesOut) {
  auto box = Mesh::Box();
  MeshBuilder b;
  b.Add(*box, Vec::zero, Quat::identity(), Vector3(-1.f, 1.f, 1.f));
  auto m = b.Build();
  EXPECT_NEAR(SignedVolume(*m), 1.f, 1e-5f);
  EXPECT_EQ(BackwardsTriangles(*m), 0);
}

TEST(MeshBuilderTest, VertexColoursMultiply) {
  MeshBuilder inner;
  inner.Add(*Mesh::Box(), glm::mat4(1.f), Color(0.5f, 1.f, 1.f, 1.f));
  auto tinted = inner.Build();
  MeshBuilder outer;
  outer.Add(*tinted, glm::mat4(1.f), Color(1.f, 0.5f, 1.f, 0.5f));
  EXPECT_EQ(outer.Build()->colors[0], Color(0.5f, 0.5f, 1.f, 0.5f));
}

TEST(BoundsTest, TransformBoundsOfATurnedBox) {
  Bounds b({0, 0, 0}, {2, 2, 2});
  glm::mat4 m = glm::translate(glm::mat4(1.f), Vector3(10, 0, 0)) * glm::mat4_cast(Quat::Euler(0, 45, 0));
  Bounds w = TransformBounds(m, b);
  EXPECT_TRUE(VecNear(w.center, {10, 0, 0}));
  EXPECT_TRUE(VecNear(w.extents, {std::sqrt(2.f), 1.f, std::sqrt(2.f)}));
  Bounds e;
  e.SetMinMax({0, 0, 0}, {1, 1, 1});
  e.Encapsulate(Vector3(-1, 2, 0.5f));
  EXPECT_TRUE(VecNear(e.min(), {-1, 0, 0}));
  EXPECT_TRUE(VecNear(e.max(), {1, 2, 1}));
}

TEST(MeshArrays, OnlyAMeshThatCanBeMadeAgainLetsItsArraysGo) {
  auto kept = Mesh::Box({1.f, 2.f, 3.f});
  EXPECT_FALSE(kept->ReleaseArrays());
  EXPECT_TRUE(kept->arraysHeld());
  EXPECT_EQ(kept->vertexCount(), 24u);

  int made = 0;
  auto m = Mesh::Box({1.f, 2.f, 3.f});
  m->SetRemake([&made](Mesh& into) {
    ++made;
    into.TakeArrays(std::move(*Mesh::Box({1.f, 2.f, 3.f})));
  });
  const unsigned version = m->version();
  const Bounds bounds = m->bounds();
  ASSERT_TRUE(m->ReleaseArrays());
  EXPECT_FALSE(m->arraysHeld());
  EXPECT_TRUE(m->vertices.empty() && m->triangles.empty() && m->normals.empty());
  // What the renderer and the culling know of it stays: nothing about it has changed.
  EXPECT_EQ(m->version(), version);
  EXPECT_EQ(m->bounds().center, bounds.center);
  EXPECT_EQ(m->bounds().extents, bounds.extents);
  EXPECT_FALSE(m->ReleaseArrays()) << "already let go";

  ASSERT_TRUE(m->Restore());
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(m->arraysHeld());
  EXPECT_EQ(m->vertices, kept->vertices);
  EXPECT_EQ(m->triangles, kept->triangles);
  EXPECT_EQ(m->normals, kept->normals);
  EXPECT_TRUE(m->Restore());
  EXPECT_EQ(made, 1) << "arrays held are not made again";

  // Edited arrays are the mesh now: a remake would bring back the old ones, so none is kept.
  m->vertices[0] = Vector3(9.f);
  m->MarkChanged();
  EXPECT_FALSE(m->remakeable());
  EXPECT_FALSE(m->ReleaseArrays());
  EXPECT_EQ(m->vertices[0], Vector3(9.f));
}
