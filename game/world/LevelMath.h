#pragma once
// Small numeric helpers shared by the level reader, its geometry and its checks.
#include <cmath>

#include "game/world/LevelData.h"

namespace game::levelmath {

using game::FigureGroup;
using game::HeadingDir;
using game::NormalizeYaw;
using game::RightDir;

// Plain root of squares: the numbers here are metres, far from overflow.
inline float Hypot(float a, float b) { return std::sqrt(a * a + b * b); }

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDeg = kPi / 180.f;

// Distance on the ground, height ignored.
inline float Flat(glm::vec3 a, glm::vec3 b) { return Hypot(a.x - b.x, a.z - b.z); }

// Signed change of heading from one yaw to another, -180..180.
inline float YawDelta(float from, float to) {
  float d = NormalizeYaw(to - from);
  return d > 180.f ? d - 360.f : d;
}

// A point given in a figure group's frame, in the world.
inline glm::vec3 GroupToWorld(const FigureGroup& g, glm::vec3 local) {
  return g.frame.position + RightDir(g.frame.yaw) * local.x + glm::vec3{0, local.y, 0} + HeadingDir(g.frame.yaw) * local.z;
}

}  // namespace game::levelmath
