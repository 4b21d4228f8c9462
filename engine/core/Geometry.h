/*
 * Small value types for casting and overlap tests; a box is stored as centre and half size, and
 * its corners are computed on demand.
 */
#pragma once
// Rays and axis-aligned boxes, shared by the renderer (culling, picking) and anything that casts.
#include <algorithm>

#include "engine/core/Mathf.h"

namespace engine {

struct Ray {
  Vector3 origin{0.f};
  Vector3 direction{0.f, 0.f, 1.f};
  Ray() = default;
  // A direction too short to normalise becomes zero, and GetPoint then returns the origin for
  // every distance.
  Ray(Vector3 o, Vector3 d) : origin(o), direction(Vec::Normalized(d)) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Bounds {
  Vector3 center{0.f};
  Vector3 extents{0.f};  // half the size
  Bounds() = default;
  Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

  Vector3 size() const { return extents * 2.f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(Vector3 lo, Vector3 hi) {
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
  }
  // A default box already holds the origin: adding (4, 0, 0) gives centre x 2 and extent x 2.
  void Encapsulate(Vector3 p) { SetMinMax(glm::min(min(), p), glm::max(max(), p)); }
  void Encapsulate(const Bounds& b) { SetMinMax(glm::min(min(), b.min()), glm::max(max(), b.max())); }
  bool Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // Touching counts: centres 3 apart with extents 1 and 2 intersect.
  bool Intersects(const Bounds& b) const {
    Vector3 d = glm::abs(center - b.center), e = extents + b.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
  }
  bool operator==(const Bounds&) const = default;
};

}  // namespace engine
