// The edge of the world is fenced: wherever a bus heads out of town, a solid wall stands inside
// the ground's rim, so it cannot drive off the ground and fall.
#include "WorldFixture.h"
#include "engine/physics/Physics.h"

using namespace engine;

namespace {

TEST_F(WorldFixture, EveryWayOutOfTheGroundMeetsTheFence) {
  SetPref("FreeRide", 1);
  SetPref("SelectLevel", 1);
  Load();
  Vector3 lo = Data()->groundMin, hi = Data()->groundMax;
  struct Way {
    Vector3 dir;
  } ways[4] = {{{1, 0, 0}}, {{-1, 0, 0}}, {{0, 0, 1}}, {{0, 0, -1}}};
  for (const Way& w : ways) {
    for (int k = 1; k <= 9; ++k) {
      float t = static_cast<float>(k) / 10.f;
      // A point 8 m in from the rim on that side, somewhere along it.
      Vector3 at{lo.x + (hi.x - lo.x) * t, 1.f, lo.z + (hi.z - lo.z) * t};
      if (w.dir.x > 0) at.x = hi.x - 8.f;
      if (w.dir.x < 0) at.x = lo.x + 8.f;
      if (w.dir.z > 0) at.z = hi.z - 8.f;
      if (w.dir.z < 0) at.z = lo.z + 8.f;
      RaycastHit hit;
      ASSERT_TRUE(Physics::Raycast(at, w.dir, hit, 10.f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore))
          << "no wall ahead from " << at.x << ", " << at.z;
      EXPECT_EQ(hit.collider->gameObject()->name.rfind("EdgeFence", 0), 0u) << hit.collider->gameObject()->name;
      // Inside the rim, and tall enough to stop a bus, not a kerb.
      Vector3 top = hit.point + Vector3(0, 1.f, 0) - w.dir * 0.2f;
      EXPECT_TRUE(Physics::Raycast(top, w.dir, 1.f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    }
  }
}

}  // namespace
