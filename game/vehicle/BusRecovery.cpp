/*
 * Times how long a bus has been fallen or tipped and, past the limit, sets it upright and at rest
 * on the closest point of the nearest lane. FixedUpdate keeps the time and calls Recover, which
 * searches `lanes`; LanesOf can build such lanes from road centre lines.
 */
#include "game/vehicle/BusRecovery.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace game {
using engine::Vector3;

namespace {
Vector3 Flat(Vector3 v) { return {v.x, 0.f, v.z}; }
}  // namespace

std::vector<LaneLine> BusRecovery::LanesOf(const std::vector<std::vector<Vector3>>& roads, float laneWidth) {
  std::vector<LaneLine> out;
  for (const auto& centre : roads) {
    if (centre.size() < 2) continue;
    for (int way = 0; way < 2; ++way) {
      LaneLine lane;
      for (size_t k = 0; k < centre.size(); ++k) {
        size_t i = way == 0 ? k : centre.size() - 1 - k;
        // The neighbours on both sides give the direction at a point; at the ends the point itself
        // stands in for the missing one.
        size_t a = i > 0 ? i - 1 : i, b = std::min(i + 1, centre.size() - 1);
        Vector3 d = way == 0 ? centre[b] - centre[a] : centre[a] - centre[b];
        d = Flat(d);
        if (glm::length(d) < 1e-4f) continue;
        d = glm::normalize(d);
        // For a heading of +Z this gives +X, so a lane lies half its width to the right of its own
        // direction.
        Vector3 right{d.z, 0.f, -d.x};
        lane.points.push_back(centre[i] + right * (laneWidth * 0.5f));
      }
      if (lane.points.size() >= 2) out.push_back(std::move(lane));
    }
  }
  return out;
}

void BusRecovery::FixedUpdate() {
  engine::Transform* t = transform();
  bool fallen = t->position().y < groundHeight - belowGround;
  bool tipped = engine::Vec::Angle(t->up(), engine::Vec::up) > tippedAngle;
  if (!fallen && !tipped) {
    // One good step clears the clock, so short tumbles do not add up.
    trouble_ = 0.f;
    return;
  }
  trouble_ += engine::Time::fixedDeltaTime;
  if (trouble_ >= (fallen ? fallenSeconds : waitSeconds)) Recover();
}

void BusRecovery::Recover() {
  trouble_ = 0.f;
  engine::Transform* t = transform();
  Vector3 p = Flat(t->position());
  Vector3 best = p, dir = t->forward();
  float bestD = 1e30f;
  // With no lanes the start values stand, and the bus is righted where it is.
  for (const LaneLine& lane : lanes)
    for (size_t i = 0; i + 1 < lane.points.size(); ++i) {
      Vector3 a = Flat(lane.points[i]), b = Flat(lane.points[i + 1]);
      Vector3 ab = b - a;
      float len2 = glm::dot(ab, ab);
      if (len2 < 1e-6f) continue;
      float u = engine::Mathf::Clamp01(glm::dot(p - a, ab) / len2);
      Vector3 q = a + ab * u;
      float d = glm::length(q - p);
      if (d < bestD) {
        bestD = d;
        best = q;
        dir = ab;
      }
    }
  dir = Flat(dir);
  // Yaw is measured from +Z: a lane along +X gives 90 degrees.
  float yaw = glm::length(dir) > 1e-4f ? std::atan2(dir.x, dir.z) * engine::Mathf::Rad2Deg : t->eulerAngles().y;
  t->set_position({best.x, groundHeight + 0.2f, best.z});
  t->set_rotation(engine::Quat::Euler(0.f, yaw, 0.f));
  if (auto* rb = GetComponent<engine::Rigidbody>()) {
    rb->set_velocity(Vector3(0.f));
    rb->set_angularVelocity(Vector3(0.f));
  }
  // The wheels keep their own spin, which zeroing the body's velocities does not clear.
  for (auto* w : gameObject()->GetComponentsInChildren<engine::WheelCollider>()) w->omega_ = 0.f;
  ++recoveries;
  engine::Log::Write("bus recovered onto the road");
}

}  // namespace game
