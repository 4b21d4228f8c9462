#include "game/autopilot/TrafficLookAhead.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/world/LevelData.h"

namespace game {
using namespace engine;

namespace {
constexpr float kLookAhead = 40.f;      // metres of road ahead worth watching
constexpr float kBusHalfWidth = 1.3f;
constexpr float kBusNose = 5.5f;        // from the bus's centre to its front
constexpr float kRoom = 0.55f;          // side room the bot wants between the bus and a moving car
constexpr float kRoomStanding = 0.2f;   // and one that stands (it waits for the bus: squeeze past)
constexpr float kKeep = 4.5f;           // metres the bot stops short of a car
constexpr float kBrake = 1.8f;          // m/s^2 it plans with
constexpr float kForesight = 1.2f;      // seconds: where a moving car will be

Vector3 Flat(Vector3 v) { return {v.x, 0.f, v.z}; }

// Ground distance from a point to a car's footprint.
float ToFootprint(Vector3 p, Vector3 centre, Vector3 fwd, float halfWidth, float halfLength) {
  Vector3 d = Flat(p - centre);
  Vector3 f = Vec::Normalized(Flat(fwd));
  Vector3 r{f.z, 0.f, -f.x};
  float x = std::max(0.f, std::fabs(glm::dot(d, r)) - halfWidth);
  float z = std::max(0.f, std::fabs(glm::dot(d, f)) - halfLength);
  return std::sqrt(x * x + z * z);
}
}  // namespace

void TrafficLookAhead::Reset() {
  cars_.clear();
  refreshAt_ = -1.0;
  gap_ = 1e9f;
}

void TrafficLookAhead::Refresh() {
  // Cars come and go (held back until the bus passes, switched off at the end of a road): look
  // again every second.
  if (Time::time < refreshAt_ && refreshAt_ >= 0.0) return;
  refreshAt_ = Time::time + 1.0;
  cars_.clear();
  // Kind by kind, each in scene order.
  const std::vector<CarKind>& kinds = CarKinds();
  for (const CarKind& kind : kinds)
    for (GameObject* g : GameObject::FindGameObjectsWithTag(kind.tag))
      cars_.push_back({g, kind.width * 0.5f, kind.length * 0.5f});
}

float TrafficLookAhead::SpeedLimit(const std::vector<Vector3>& path, size_t from, size_t until, Vector3 busPosition) {
  Refresh();
  gap_ = 1e9f;
  if (path.size() < 2 || cars_.empty()) return 1e9f;
  until = std::min(until, path.size() - 1);
  const Vector3 bus = Flat(busPosition);
  // The road ahead as points with their distance from the bus's centre along it.
  struct Sample {
    Vector3 p;
    float along;
  };
  std::vector<Sample> ahead;
  float along = 0.f;
  Vector3 prev = bus;
  for (size_t i = from + 1; i <= until && along < kLookAhead; ++i) {
    Vector3 p = Flat(path[i]);
    float seg = glm::length(p - prev);
    // Every metre, so that a car crossing between two route points is not missed.
    int n = std::max(1, static_cast<int>(seg));
    for (int k = 1; k <= n; ++k) ahead.push_back({prev + (p - prev) * (static_cast<float>(k) / static_cast<float>(n)), along + seg * static_cast<float>(k) / static_cast<float>(n)});
    along += seg;
    prev = p;
  }
  for (const Car& c : cars_) {
    GameObject* g = c.object;
    if (!g || g->destroyed() || !g->activeInHierarchy()) continue;
    Transform* t = g->transform();
    Vector3 at = Flat(t->position());
    if (glm::length(at - bus) > kLookAhead + 10.f) continue;
    Vector3 fwd = t->forward();
    Vector3 vel{0.f};
    if (auto* rb = g->GetComponent<Rigidbody>()) vel = Flat(rb->velocity());
    for (const Sample& s : ahead) {
      if (s.along < kBusNose - 1.5f) continue;  // beside the bus, not in front of it
      if (s.along - kBusNose > gap_) break;
      const bool moving = glm::length(vel) > 0.5f;
      float reach = kBusHalfWidth + (moving ? kRoom : kRoomStanding);
      bool now = ToFootprint(s.p, at, fwd, c.halfWidth, c.halfLength) < reach;
      bool soon = !now && moving &&
                  ToFootprint(s.p, at + vel * kForesight, fwd, c.halfWidth, c.halfLength) < reach;
      if (now || soon) {
        gap_ = std::min(gap_, std::max(0.f, s.along - kBusNose));
        break;
      }
    }
  }
  if (gap_ >= 1e8f) return 1e9f;
  return std::sqrt(2.f * kBrake * std::max(0.f, gap_ - kKeep));
}

bool TrafficLookAhead::CarNear(Vector3 p, float radius) {
  Refresh();
  for (const Car& c : cars_) {
    GameObject* g = c.object;
    if (!g || g->destroyed() || !g->activeInHierarchy()) continue;
    if (glm::length(Flat(g->transform()->position()) - Flat(p)) < radius + c.halfLength) return true;
  }
  return false;
}

}  // namespace game
