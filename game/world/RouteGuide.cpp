/*
 * Keeps the arrow over the bus aimed along the route and measures the way to the next bay. Each
 * LateUpdate picks the leg, moves progress_ to the nearest route point and derives distance and
 * aim from it; routeAhead reads what the last LateUpdate stored.
 */
#include "game/world/RouteGuide.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {
using namespace engine;

namespace {
float Flat(Vector3 a, Vector3 b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }
}  // namespace

std::vector<Vector3> RouteGuide::routeAhead() const {
  std::vector<Vector3> out;
  for (int i = progress_; i <= legEnd_ && i < static_cast<int>(route.size()); ++i) out.push_back(route[static_cast<size_t>(i)]);
  return out;
}

bool RouteGuide::pickupDone() const { return stopMarker && !stopMarker->activeInHierarchy(); }

void RouteGuide::Start() {
  if (!bus)
    if (GameObject* p = GameObject::FindWithTag("Player")) bus = p->transform();
}

void RouteGuide::LateUpdate() {
  if (!bus)
    if (GameObject* p = GameObject::FindWithTag("Player")) bus = p->transform();
  if (!arrow || !bus || route.size() < 2) return;
  const int n = static_cast<int>(route.size());
  // With 10 points and pickupIndex 4 the legs are 0..4 and 4..9; the clamp keeps a bad index
  // inside the route.
  const int legStart = pickupDone() ? std::clamp(pickupIndex, 0, n - 1) : 0;
  const int legEnd = pickupDone() ? n - 1 : std::clamp(pickupIndex, 0, n - 1);
  if (progress_ < legStart) progress_ = legStart;
  const Vector3 p = bus->position();
  // Nearest route point of this leg, never going back more than a few points (loops in a route).
  int best = progress_;
  float bestD = Flat(route[static_cast<size_t>(progress_)], p);
  for (int i = std::max(legStart, progress_ - 3); i <= legEnd; ++i) {
    float d = Flat(route[static_cast<size_t>(i)], p);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  progress_ = best;
  legEnd_ = legEnd;
  bay_ = route[static_cast<size_t>(legEnd)];
  // The way left: to the next route point past the nearest one, then along the route to the bay.
  distanceLeft_ = 0.f;
  if (progress_ < legEnd) {
    // The nearest point may already lie behind the bus, so measuring starts at the next one:
    // points at 0, 10, 20 and 30, bus at 12, gives 8 + 10 = 18.
    distanceLeft_ = Flat(p, route[static_cast<size_t>(progress_ + 1)]);
    for (int i = progress_ + 1; i < legEnd; ++i)
      distanceLeft_ += Flat(route[static_cast<size_t>(i)], route[static_cast<size_t>(i + 1)]);
  } else {
    distanceLeft_ = Flat(p, bay_);
  }
  // Walk ahead along the route.
  int k = progress_;
  float left = lookAhead;
  // With points 10 apart and lookAhead 14, left goes 14, 4, -6: the aim is two points on, or the
  // bay if that comes first.
  while (k < legEnd && left > 0.f) {
    left -= Flat(route[static_cast<size_t>(k)], route[static_cast<size_t>(k + 1)]);
    ++k;
  }
  aim_ = route[static_cast<size_t>(k)];
  Vector3 to = aim_ - p;
  to.y = 0.f;
  bob_ += Time::deltaTime * 3.f;
  arrow->set_position(p + Vector3(0.f, hover + std::sin(bob_) * 0.25f, 0.f));
  // Almost at the aim the direction means little, so the arrow keeps its last heading.
  if (glm::length(to) > 0.5f) arrow->set_rotation(Quat::LookRotation(Vec::Normalized(to)));
}

}  // namespace game
