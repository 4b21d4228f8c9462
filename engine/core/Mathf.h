#pragma once
// Maths types and the shared helpers. Left-handed, Y up, +Z forward, +X right; degrees at every interface.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// A rectangle: x, y is the corner (bottom-left in screen pixels, top-left in the immediate-mode pass).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool operator==(const Rect&) const = default;
};

namespace Mathf {
constexpr float PI = 3.14159265358979f;
constexpr float Deg2Rad = PI / 180.f;
constexpr float Rad2Deg = 180.f / PI;
constexpr float Infinity = INFINITY;

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
// Sums that stop at the ends of the int range instead of wrapping (coin balances, counters).
inline int SaturatingAdd(int a, int b) {
  int out = 0;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  return out;
}
// A float to an int without the undefined cast: NaN is 0, values beyond the range stop at its ends.
inline int SaturatingToInt(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483520.f) return std::numeric_limits<int>::max();  // the largest float below 2^31
  if (v <= -2147483648.f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
// v + (b - v) * t with t clamped to 0..1 first.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.f : Clamp01((v - a) / (b - a)); }
// Wraps into -180..180 the short way round.
inline float DeltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  return d;
}
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
  float d = DeltaAngle(current, target);
  if (-maxDelta < d && d < maxDelta) return target;
  return MoveTowards(current, current + d, maxDelta);
}
// Rounds to the nearest whole number; halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline float Round(float v) { return std::nearbyint(v); }
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
inline float Abs(float v) { return std::fabs(v); }
inline float Sign(float v) { return v >= 0.f ? 1.f : -1.f; }
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.f, length); }
inline float PingPong(float t, float length) {
  t = Repeat(t, length * 2.f);
  return length - std::fabs(t - length);
}
inline float SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.f * t * t * t + 3.f * t * t;
  return to * t + from * (1.f - t);
}
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
}  // namespace Mathf

namespace Vec {
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
inline float Magnitude(Vector3 v) { return glm::length(v); }
inline float Distance(Vector3 a, Vector3 b) { return glm::length(a - b); }
inline Vector3 Normalized(Vector3 v) {
  float m = glm::length(v);
  return m > 1e-5f ? v / m : Vector3(0.f);
}
inline Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
  Vector3 d = target - current;
  float m = glm::length(d);
  if (m <= maxDelta || m == 0.f) return target;
  return current + d / m * maxDelta;
}
// Unsigned angle in degrees between two directions.
inline float Angle(Vector3 from, Vector3 to) {
  float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
  if (denom < 1e-15f) return 0.f;
  return std::acos(Mathf::Clamp(glm::dot(from, to) / denom, -1.f, 1.f)) * Mathf::Rad2Deg;
}
// Left-handed cross product as the engine uses it: Cross(up, forward) = right.
inline Vector3 Cross(Vector3 a, Vector3 b) { return glm::cross(a, b); }
constexpr Vector3 up{0, 1, 0}, down{0, -1, 0}, forward{0, 0, 1}, back{0, 0, -1}, right{1, 0, 0}, left{-1, 0, 0},
    zero{0, 0, 0}, one{1, 1, 1};
}  // namespace Vec

namespace Quat {
// Euler angles in degrees, applied Z, then X, then Y.
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
// Read back, each in 0..360.
Vector3 ToEuler(const Quaternion& q);
Quaternion AngleAxis(float degrees, Vector3 axis);
// Rotation whose forward is `forward` and whose up is as near `up` as it can be.
Quaternion LookRotation(Vector3 forward, Vector3 up = Vec::up);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
float Angle(const Quaternion& a, const Quaternion& b);  // degrees
inline Quaternion identity() { return Quaternion(1, 0, 0, 0); }
}  // namespace Quat

}  // namespace engine
