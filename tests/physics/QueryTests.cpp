// Layers and scene queries.
#include "PhysicsTestSupport.h"
#include "engine/core/Random.h"

namespace physics_test {

TEST(Layers, BuiltInNamesAndMasks) {
  struct Case {
    int layer;
    const char* name;
  } cases[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
               {8, "CarCollider"}, {9, "Traffic"}, {10, "Road"}, {11, "Character"}};
  for (const Case& c : cases) {
    EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer) << c.name;
    EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
  }
  // Unknown names give -1 and unnamed layers an empty string, whether the number fits a 32-bit
  // mask (3) or not (40). In GetMask an unknown name adds no bit, so the known ones still count.
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  EXPECT_EQ(LayerMask::GetMask({"Road", "Traffic"}), (1 << 10) | (1 << 9));
  EXPECT_EQ(LayerMask::GetMask({"Road", "Nope"}), 1 << 10);
  EXPECT_EQ(Physics::DefaultRaycastLayers & (1 << 2), 0);
  EXPECT_NE(Physics::DefaultRaycastLayers & (1 << 0), 0);
}

// Along +Z from the origin: a trigger at 2 m, an "Ignore Raycast" box at 4, a Traffic box at 6,
// a Default box at 8 (each 0.5 m deep, so faces at 1.75, 3.75, 5.75, 7.75).
class RayScene : public PhysicsFixture {
 protected:
  // The base setup must come first, since it resets the engine and would take the boxes with it.
  // No step follows: the tests query the new boxes straight away.
  void SetUp() override {
    PhysicsFixture::SetUp();
    Box("Zone", {0, 0, 2}, {2, 2, 0.5f}, true);
    Box("Hidden", {0, 0, 4}, {2, 2, 0.5f})->layer = 2;
    GameObject* car = Box("Van", {0, 0, 6}, {2, 2, 0.5f});
    car->layer = LayerMask::NameToLayer("Traffic");
    van = car->AddComponent<Rigidbody>();
    van->useGravity = false;
    Box("Wall", {0, 0, 8}, {2, 2, 0.5f});
  }
  Rigidbody* van = nullptr;
};

struct RayCase {
  const char* name;
  int mask;
  QueryTriggerInteraction q;
  // Has an effect in the rows that use UseGlobal; Ignore and Collide decide for themselves, as the
  // "CollideOverridesGlobal" row shows.
  bool globalHitsTriggers;
  const char* expect;  // nullptr: nothing
};

class RayMasks : public RayScene, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayMasks, FirstHitHonoursMaskAndTriggers) {
  const RayCase& c = GetParam();
  Physics::queriesHitTriggers = c.globalHitsTriggers;
  RaycastHit hit;
  bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100.f, hit, c.mask, c.q);
  // Nothing was hit, so the test ends before reading hit.collider.
  if (!c.expect) {
    EXPECT_FALSE(got);
    return;
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(hit.collider->name(), c.expect);
  EXPECT_EQ(hit.transform, hit.collider->transform());
  float face = hit.collider->transform()->position().z - 0.25f;
  EXPECT_NEAR(hit.distance, face, 1e-3f);
  EXPECT_NEAR(hit.point.z, face, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
}

const int kTraffic = 1 << 9;
// Each row removes boxes from the front of the line until the expected one is nearest. Ignoring
// triggers drops the Zone and the default layers drop Hidden, which leaves the Van at 5.75.
// AllLayers brings Hidden back, and a mask of 1 keeps layer 0 alone, so with triggers ignored the
// Wall is left. The empty mask finds nothing, even with triggers included.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayMasks,
    ::testing::Values(RayCase{"DefaultHitsTrigger", Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, true, "Zone"},
                      RayCase{"IgnoreTriggersSkipsIgnoreRaycast", Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore, true, "Van"},
                      RayCase{"GlobalOffSkipsTrigger", Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, false, "Van"},
                      RayCase{"CollideOverridesGlobal", Physics::DefaultRaycastLayers, QueryTriggerInteraction::Collide, false, "Zone"},
                      RayCase{"AllLayersFindsIgnoreRaycast", Physics::AllLayers, QueryTriggerInteraction::Ignore, true, "Hidden"},
                      RayCase{"DefaultOnly", 1, QueryTriggerInteraction::Ignore, true, "Wall"},
                      RayCase{"TrafficOnly", kTraffic, QueryTriggerInteraction::Collide, true, "Van"},
                      RayCase{"EmptyMask", 0, QueryTriggerInteraction::Collide, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RayScene, HitReportsTheBodyAndRangeLimits) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 5}, 100.f, hit, kTraffic));  // direction need not be unit
  EXPECT_EQ(hit.rigidbody, van);
  // The van's near face is at 5.75, so 5.7 stops just short of it and 5.8 just reaches it.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 5.7f, hit, kTraffic));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 5.8f, hit, kTraffic));
  EXPECT_FALSE(Physics::Raycast({0, 3, 0}, {0, 0, 1}, 100.f, hit));  // passes over everything
}

TEST_F(RayScene, LinecastStopsAtItsEnd) {
  RaycastHit hit;
  EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 1.5f}, hit));
  ASSERT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 9}, hit, 1, QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->name(), "Wall");
  // Coming back from z = 9, the ray meets the wall's far face at 8 + 0.25, so the normal points
  // along +Z.
  ASSERT_TRUE(Physics::Linecast({0, 0, 9}, {0, 0, 0}, hit, 1));  // from the far side
  EXPECT_NEAR(hit.point.z, 8.25f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, 1.f, 1e-3f);
}

TEST_F(RayScene, RaycastAllNearestFirst) {
  auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.f);
  std::vector<std::string> names;
  for (auto& h : hits) names.push_back(h.collider->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Zone", "Van", "Wall"}));
  // Still three hits, but not the same three: the Zone drops out as a trigger and Hidden comes in
  // through AllLayers.
  hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.f, Physics::AllLayers, QueryTriggerInteraction::Ignore);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider->name(), "Hidden");
}

// AnyBoundsIn is a cheap first question before casting rays in a region. A false must mean that no
// ray inside can hit; a true promises nothing, as it goes by bounds and not by shapes.
TEST_F(RayScene, AnyBoundsInSaysWhetherARayInTheBoxCouldHit) {
  struct Case {
    Vector3 lo, hi;
    int mask;
    QueryTriggerInteraction q;
    bool expect;
  } cases[] = {
      {{-1, -1, 0}, {1, 1, 1}, Physics::AllLayers, QueryTriggerInteraction::Collide, false},  // short of the zone
      {{-1, -1, 0}, {1, 1, 2}, Physics::AllLayers, QueryTriggerInteraction::Collide, true},   // the zone
      {{-1, -1, 0}, {1, 1, 3}, Physics::AllLayers, QueryTriggerInteraction::Ignore, false},   // a trigger only
      {{-1, -1, 3}, {1, 1, 4}, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore, false},  // "Ignore Raycast"
      {{-1, -1, 3}, {1, 1, 4}, Physics::AllLayers, QueryTriggerInteraction::Ignore, true},
      {{-1, -1, 5}, {1, 1, 7}, kTraffic, QueryTriggerInteraction::Ignore, true},  // the van, a body
      {{-1, -1, 7.9f}, {1, 1, 9}, kTraffic, QueryTriggerInteraction::Ignore, false},
      {{1, -1, 9}, {-1, 1, 7.9f}, 1, QueryTriggerInteraction::Ignore, true},  // corners in any order
      {{-1, 2, 0}, {1, 3, 9}, Physics::AllLayers, QueryTriggerInteraction::Collide, false},  // above it all
  };
  for (const Case& c : cases)
    EXPECT_EQ(Physics::AnyBoundsIn(c.lo, c.hi, c.mask, c.q), c.expect) << c.lo.z << ".." << c.hi.z << " mask " << c.mask;
  // Whatever a ray inside a box hits, the box says may be hit.
  for (int i = 0; i < 400; ++i) {
    // The two ends of the segment also serve as opposite corners of the box, in whatever order
    // they come out, so the segment is the box's diagonal. The check runs one way: a linecast that
    // misses says nothing, because the box may still touch a collider's bounds.
    const Vector3 from(Random::Range(-2.f, 2.f), Random::Range(-2.f, 2.f), Random::Range(-1.f, 10.f));
    const Vector3 to(Random::Range(-2.f, 2.f), Random::Range(-2.f, 2.f), Random::Range(-1.f, 10.f));
    for (int mask : {Physics::AllLayers, Physics::DefaultRaycastLayers, kTraffic, 1})
      if (Physics::Linecast(from, to, mask, QueryTriggerInteraction::Ignore)) {
        EXPECT_TRUE(Physics::AnyBoundsIn(from, to, mask, QueryTriggerInteraction::Ignore));
      }
  }
}

TEST_F(RayScene, OverlapSphereFindsWhatItTouches) {
  // Sorted, so that the comparison does not depend on the order in which the overlaps are found.
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (auto* c : cs) out.push_back(c->name());
    std::sort(out.begin(), out.end());
    return out;
  };
  // The sphere spans z 4 to 6, which touches Hidden (up to 4.25) and the van (from 5.75). Unlike
  // the default raycast, the default overlap includes layer 2, and triggers as well, as the last
  // line with the Zone shows.
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 5}, 1.f)), (std::vector<std::string>{"Hidden", "Van"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 5}, 1.f, kTraffic)), (std::vector<std::string>{"Van"}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 2}, 0.5f, Physics::AllLayers, QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{}));
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 2}, 0.5f)), (std::vector<std::string>{"Zone"}));
}

TEST_F(PhysicsFixture, QueriesFollowAMovedStaticAfterAStep) {
  GameObject* gate = Box("Gate", {0, 0, 5}, {2, 2, 0.5f});
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.f));
  gate->transform()->set_position({10, 0, 5});
  // A moved collider is looked for at its new place after a step or, further down, after
  // SyncTransforms without one.
  Steps(1);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.f));
  gate->transform()->set_position({0, 0, 5});
  Physics::SyncTransforms();
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.f));
}

TEST_F(PhysicsFixture, ScaleAndRotationShapeTheCollider) {
  GameObject* post = Box("Post", {0, 0, 5}, {1, 1, 1});
  post->transform()->set_localScale({1, 1, 4});  // 4 m deep now: front face at 3
  Physics::SyncTransforms();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.f, hit));
  EXPECT_NEAR(hit.distance, 3.f, 1e-3f);
  // Scale is applied before rotation, so the 4 m depth turns into width along X and the face moves
  // back to 5 - 0.5 = 4.5. The ray at x = 1.9 checks that width: it lies inside the half width of
  // 2 but far outside the original 0.5.
  post->transform()->set_rotation(Quat::Euler(0, 90, 0));  // now 4 m wide, 1 m deep
  Physics::SyncTransforms();
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.f, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast({1.9f, 0, 0}, {0, 0, 1}, 10.f, hit));
}

TEST_F(PhysicsFixture, MeshColliderIsHitOnItsTriangles) {
  GameObject* ramp = GameObject::Create("Ramp");
  auto* mc = ramp->AddComponent<MeshCollider>();
  // A 10 x 10 quad rising 1 m per 10 m along +Z.
  mc->SetMesh({{-5, 0, 0}, {5, 0, 0}, {5, 1, 10}, {-5, 1, 10}}, {0, 2, 1, 0, 3, 2});
  Physics::SyncTransforms();
  RaycastHit hit;
  // Halfway up the ramp, at z = 5, the surface is 5 / 10 = 0.5 m high. The last ray, at z = 12,
  // falls beyond the edge at 10.
  ASSERT_TRUE(Physics::Raycast({0, 5, 5}, {0, -1, 0}, 10.f, hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  EXPECT_EQ(hit.collider, mc);
  EXPECT_FALSE(Physics::Raycast({0, 5, 12}, {0, -1, 0}, 10.f, hit));
}

}  // namespace physics_test
