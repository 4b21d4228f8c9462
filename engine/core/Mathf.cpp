#include "engine/core/Mathf.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine::Quat {

Quaternion AngleAxis(float degrees, Vector3 axis) {
  return glm::angleAxis(degrees * Mathf::Deg2Rad, Vec::Normalized(axis));
}

// Z first, then X, then Y: q = qY * qX * qZ.
Quaternion Euler(float x, float y, float z) {
  return AngleAxis(y, Vec::up) * AngleAxis(x, Vec::right) * AngleAxis(z, Vec::forward);
}

static float Wrap360(float a) {
  float w = std::fmod(a, 360.f);
  if (w < 0.f) w += 360.f;
  if (w >= 360.f) w -= 360.f;
  return w;
}

// For M = Ry * Rx * Rz: M[2][1] (column 2, row 1) = -sin x, M[2][0]/M[2][2] give y, M[0][1]/M[1][1] give z.
Vector3 ToEuler(const Quaternion& q) {
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // glm is column-major: m[col][row].
  float sx = -m[2][1];
  sx = Mathf::Clamp(sx, -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: put the whole turn into the yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  return {Wrap360(x * Mathf::Rad2Deg), Wrap360(y * Mathf::Rad2Deg), Wrap360(z * Mathf::Rad2Deg)};
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = Vec::Normalized(forward);
  if (glm::length(f) < 1e-6f) return identity();
  Vector3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Forward parallel to up: pick any right.
    r = glm::cross(std::fabs(f.z) < 0.9f ? Vec::forward : Vec::right, f);
  }
  r = glm::normalize(r);
  Vector3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns
  return glm::normalize(glm::quat_cast(m));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) { return glm::slerp(a, b, Mathf::Clamp01(t)); }

float Angle(const Quaternion& a, const Quaternion& b) {
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  d = std::min(d, 1.f);
  return d > 1.f - 1e-6f ? 0.f : 2.f * std::acos(d) * Mathf::Rad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.f) return to;
  return glm::slerp(from, to, std::min(1.f, maxDegrees / angle));
}

}  // namespace engine::Quat
