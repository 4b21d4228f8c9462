// The wheels of the buses' and the town cars' models, looked at the way the game shows them: from
// either side (the one mesh turns on both sides of a vehicle) the tyre keeps its full round outline
// and shows its black tyre, its bright rim, its chrome hub and the nuts or spokes that show it
// turning; from behind, the tread fills the tyre's width. The wheel keeps the size the arches and
// the wheel colliders are built round, and its vertices stay within what a wheel may cost: the
// player's bus draws its wheels twice a frame, close to the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/render/Mesh.h"
#include "engine/render/Model.h"
#include "game/scenes/LevelTraffic.h"
#include "game/vehicle/BusCatalogue.h"
#include "game/vehicle/BusModels.h"
#include "game/world/LevelData.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;

struct Seen {
  float brightness;  // of the vertex colour, 0 to 1
  Vector3 normal;
};

// What a ray from `from` along `dir` meets first on the mesh, if anything.
std::optional<Seen> Look(const Mesh& m, Vector3 from, Vector3 dir) {
  float best = 1e9f;
  std::optional<Seen> seen;
  for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
    const uint32_t ia = m.triangles[i], ib = m.triangles[i + 1], ic = m.triangles[i + 2];
    const Vector3 a = m.vertices[ia], e1 = m.vertices[ib] - a, e2 = m.vertices[ic] - a;
    const Vector3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (std::abs(det) < 1e-12f) continue;
    const Vector3 s = from - a;
    const float u = glm::dot(s, p) / det;
    const Vector3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) / det;
    const float t = glm::dot(e2, q) / det;
    if (u < 0.f || v < 0.f || u + v > 1.f || t <= 0.f || t >= best) continue;
    best = t;
    const float w = 1.f - u - v;
    const Color c = m.colors.empty() ? Color::white() : Color(m.colors[ia].r * w + m.colors[ib].r * u + m.colors[ic].r * v,
                                                              m.colors[ia].g * w + m.colors[ib].g * u + m.colors[ic].g * v,
                                                              m.colors[ia].b * w + m.colors[ib].b * u + m.colors[ic].b * v);
    seen = Seen{(c.r + c.g + c.b) / 3.f, glm::normalize(m.normals[ia] * w + m.normals[ib] * u + m.normals[ic] * v)};
  }
  return seen;
}

// A wheel seen straight from one side (`side` = +1 from +X, -1 from -X), at distance `rho` from
// the axle in the direction `a` (radians, 0 straight up, turning towards +Z as the nuts do).
std::optional<Seen> FromSide(const Mesh& m, float side, float rho, float a) {
  return Look(m, {side * 2.f, std::sin(a) * rho, std::cos(a) * rho}, {-side, 0.f, 0.f});
}

struct WheelLooks {
  float radius, width;       // of the tyre
  float reachAcross, reachAlong;  // half the mesh's box across and along the axle
  float hubBright, rimBright;
  int turners;            // nuts or spokes
  float turnerAt;         // their distance from the axle, in radii
  float turnerDark;       // they are darker than this
  float roundTo;          // the outline covers this share of the radius all round
  size_t vertexBudget;
};

void ExpectLooksAWheel(const Mesh& m, const WheelLooks& w) {
  const float r = w.radius;
  Vector3 lo(1e9f), hi(-1e9f);
  for (const Vector3& v : m.vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  // The size the arches and the colliders are built round.
  EXPECT_NEAR(hi.x, w.reachAlong, 1e-4f);
  EXPECT_NEAR(lo.x, -w.reachAlong, 1e-4f);
  for (int k : {1, 2}) {
    EXPECT_NEAR(hi[k], w.reachAcross, 1e-4f) << "axis " << k;
    EXPECT_NEAR(lo[k], -w.reachAcross, 1e-4f) << "axis " << k;
  }
  EXPECT_LE(m.vertexCount(), w.vertexBudget) << "the wheel costs more vertices than it may";

  for (float side : {-1.f, 1.f}) {
    SCOPED_TRACE(side > 0.f ? "seen from +X" : "seen from -X");
    // Round all the way: every direction reaches out to the tyre's outline, and what shows faces
    // the onlooker; the tyre near its edge and the sidewall are dark.
    for (int i = 0; i < 90; ++i) {
      const float a = 2.f * kPi * static_cast<float>(i) / 90.f;
      for (float rho : {w.roundTo * r, 0.8f * r}) {
        auto s = FromSide(m, side, rho, a);
        ASSERT_TRUE(s) << "nothing at " << rho / r << " r, " << a * 180.f / kPi << " degrees";
        EXPECT_GT(s->normal.x * side, 0.5f) << "a face turned away shows at " << rho / r << " r";
        EXPECT_LT(s->brightness, 0.12f) << "the tyre is not black at " << rho / r << " r";
      }
    }
    // The chrome hub in the middle, the bright rim round it, and the nuts or spokes on the rim.
    auto hub = FromSide(m, side, 0.1f * r, 0.3f);
    ASSERT_TRUE(hub);
    EXPECT_NEAR(hub->brightness, w.hubBright, 0.03f);
    for (int i = 0; i < w.turners; ++i) {
      const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(w.turners);
      auto turner = FromSide(m, side, w.turnerAt * r, a);
      ASSERT_TRUE(turner);
      EXPECT_LT(turner->brightness, w.turnerDark) << "no nut or spoke at " << i;
      auto rim = FromSide(m, side, 0.5f * r, a + kPi / static_cast<float>(w.turners));
      ASSERT_TRUE(rim);
      EXPECT_NEAR(rim->brightness, w.rimBright, 0.04f) << "between nut or spoke " << i << " and the next";
      EXPECT_GT(rim->normal.x * side, 0.9f);
    }
  }
  // From behind and from in front: the dark tread across the tyre's whole width, top to bottom.
  for (float end : {-1.f, 1.f})
    for (float x : {-0.48f, -0.25f, 0.f, 0.25f, 0.48f})
      for (float y : {-0.9f, -0.5f, 0.f, 0.5f, 0.9f}) {
        auto s = Look(m, {x * w.width, y * r, end * 2.f}, {0.f, 0.f, -end});
        ASSERT_TRUE(s) << "a hole in the tread at " << x << " of the width, " << y << " r";
        EXPECT_LT(s->brightness, 0.12f);
        EXPECT_GT(s->normal.z * end, 0.2f);
      }
}

const Mesh& WheelOf(const Model& model, const std::string& node) {
  const int i = model.Find(node);
  EXPECT_GE(i, 0) << node;
  static const Mesh none;
  if (i < 0 || !model.nodes[static_cast<size_t>(i)].mesh) return none;
  return *model.nodes[static_cast<size_t>(i)].mesh;
}

// A vehicle's model as the game loads it, or null (and the test fails) if it does not load.
std::shared_ptr<Model> Loaded(const std::string& path) {
  std::string error;
  auto model = Model::Load(path, error);
  EXPECT_TRUE(model) << path << ": " << error;
  return model;
}

}  // namespace

TEST(WheelModels, EveryBusWheelLooksAWheelFromEverySideAtAQuarterOfTheOldCost) {
  for (size_t i = 0; i < game::BusCatalogue().size(); ++i) {
    const game::BusSpec& s = game::BusCatalogue()[i];
    auto model = Loaded(game::BusModelPath(static_cast<int>(i)));
    if (!model) continue;
    for (const auto& [node, r] : {std::pair<const char*, float>{"WheelModelFL", s.radiusFront}, {"WheelModelRR", s.radiusRear}}) {
      SCOPED_TRACE(s.name + " " + node);
      // The tread stands 1 cm proud of the tyre; the nuts reach 0.21 out each way along the axle.
      ExpectLooksAWheel(WheelOf(*model, node),
                        {r, 0.34f, r + 0.01f, 0.21f, 0.82f, 0.76f, 8, 0.36f, 0.1f, 0.975f, 300});
    }
  }
}

TEST(WheelModels, EveryCarWheelLooksAWheelFromEverySide) {
  for (const game::CarKind& k : game::CarKinds()) {
    SCOPED_TRACE(k.name);
    auto model = Loaded(game::TrafficCarModelPath(k));
    if (!model) continue;
    const float r = game::TrafficShapeOf(k).radius;
    // Five grey spokes on the rim; the hub reaches 0.125 out each way along the axle.
    ExpectLooksAWheel(WheelOf(*model, "WheelModelFR"), {r, 0.22f, r, 0.125f, 0.8f, 0.64f, 5, 0.33f, 0.4f, 0.96f, 160});
  }
}
