/*
 * Turns progress into eased progress with one formula per ease type, and converts between the
 * types and their names. Evaluate clamps its input first and then picks the formula, sharing small
 * helpers for the power and bounce families. Parse and Name both use one name table indexed by the
 * enum value, so the table and the enum must stay in the same order.
 */
#include "engine/anim/Easing.h"

#include <cctype>
#include <cmath>

namespace engine::Easing {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;

// Four parabolas with 0.75, 0.9375 and 0.984375 as the low points of the last three. Because d * d
// equals n, each arc meets the next at exactly 1: at t = 1 / d the first gives n / (d * d) = 1,
// and at t = 2 / d the second gives 0.25 + 0.75.
float OutBounce(float t) {
  const float n = 7.5625f, d = 2.75f;
  if (t < 1.f / d) return n * t * t;
  if (t < 2.f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// In, out and in-out of a power curve.
float PowIn(float t, float p) { return std::pow(t, p); }
float PowOut(float t, float p) { return 1.f - std::pow(1.f - t, p); }
// The factor 2^(p - 1) makes the first half end at 0.5, where the second half takes over. For p =
// 3 it is 4 * 0.125 = 0.5.
float PowInOut(float t, float p) {
  return t < 0.5f ? std::pow(2.f, p - 1.f) * std::pow(t, p) : 1.f - std::pow(-2.f * t + 2.f, p) / 2.f;
}

const char* const kNames[kCount] = {
    "linear", "spring",
    "easeInQuad", "easeOutQuad", "easeInOutQuad",
    "easeInCubic", "easeOutCubic", "easeInOutCubic",
    "easeInQuart", "easeOutQuart", "easeInOutQuart",
    "easeInQuint", "easeOutQuint", "easeInOutQuint",
    "easeInSine", "easeOutSine", "easeInOutSine",
    "easeInExpo", "easeOutExpo", "easeInOutExpo",
    "easeInCirc", "easeOutCirc", "easeInOutCirc",
    "easeInBounce", "easeOutBounce", "easeInOutBounce",
    "easeInBack", "easeOutBack", "easeInOutBack",
    "easeInElastic", "easeOutElastic", "easeInOutElastic",
    "punch",
};

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

float Evaluate(EaseType type, float t) {
  // Keeps the square roots and fractional powers below within their domain; past 1, the spring
  // would raise a negative base to the power 2.2.
  t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
  switch (type) {
    case EaseType::linear: return t;
    case EaseType::spring:
      // A damped spring: overshoots, wobbles and settles exactly on 1.
      return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.f - t, 2.2f) + t) * (1.f + 1.2f * (1.f - t));
    case EaseType::easeInQuad: return PowIn(t, 2);
    case EaseType::easeOutQuad: return PowOut(t, 2);
    case EaseType::easeInOutQuad: return PowInOut(t, 2);
    case EaseType::easeInCubic: return PowIn(t, 3);
    case EaseType::easeOutCubic: return PowOut(t, 3);
    case EaseType::easeInOutCubic: return PowInOut(t, 3);
    case EaseType::easeInQuart: return PowIn(t, 4);
    case EaseType::easeOutQuart: return PowOut(t, 4);
    case EaseType::easeInOutQuart: return PowInOut(t, 4);
    case EaseType::easeInQuint: return PowIn(t, 5);
    case EaseType::easeOutQuint: return PowOut(t, 5);
    case EaseType::easeInOutQuint: return PowInOut(t, 5);
    case EaseType::easeInSine: return 1.f - std::cos(t * kPi / 2.f);
    case EaseType::easeOutSine: return std::sin(t * kPi / 2.f);
    case EaseType::easeInOutSine: return -(std::cos(kPi * t) - 1.f) / 2.f;
    // The power alone gives 2^-10, about 0.001, at t = 0, so the start is returned as an exact 0.
    case EaseType::easeInExpo: return t == 0.f ? 0.f : std::pow(2.f, 10.f * t - 10.f);
    case EaseType::easeOutExpo: return t == 1.f ? 1.f : 1.f - std::pow(2.f, -10.f * t);
    case EaseType::easeInOutExpo:
      if (t == 0.f || t == 1.f) return t;
      return t < 0.5f ? std::pow(2.f, 20.f * t - 10.f) / 2.f : (2.f - std::pow(2.f, -20.f * t + 10.f)) / 2.f;
    case EaseType::easeInCirc: return 1.f - std::sqrt(1.f - t * t);
    case EaseType::easeOutCirc: return std::sqrt(1.f - (t - 1.f) * (t - 1.f));
    case EaseType::easeInOutCirc:
      return t < 0.5f ? (1.f - std::sqrt(1.f - 4.f * t * t)) / 2.f
                      : (std::sqrt(1.f - (-2.f * t + 2.f) * (-2.f * t + 2.f)) + 1.f) / 2.f;
    // The bounce out played backwards and upside down, so the small bounces come first.
    case EaseType::easeInBounce: return 1.f - OutBounce(1.f - t);
    case EaseType::easeOutBounce: return OutBounce(t);
    case EaseType::easeInOutBounce:
      return t < 0.5f ? (1.f - OutBounce(1.f - 2.f * t)) / 2.f : (1.f + OutBounce(2.f * t - 1.f)) / 2.f;
    // Dips to about -0.1 near t = 0.42 before rising, so callers must accept values below 0.
    case EaseType::easeInBack: return (kBack + 1.f) * t * t * t - kBack * t * t;
    case EaseType::easeOutBack: {
      float u = t - 1.f;
      // Passes 1 and peaks at about 1.1 near t = 0.58, then returns to 1.
      return 1.f + (kBack + 1.f) * u * u * u + kBack * u * u;
    }
    case EaseType::easeInOutBack: {
      // Each half is drawn at half height, so the constant is enlarged to keep the dip at about
      // 0.1, as in the one-sided versions.
      const float c = kBack * 1.525f;
      return t < 0.5f ? (4.f * t * t * ((c + 1.f) * 2.f * t - c)) / 2.f
                      : ((2.f * t - 2.f) * (2.f * t - 2.f) * ((c + 1.f) * (2.f * t - 2.f) + c) + 2.f) / 2.f;
    }
    case EaseType::easeInElastic:
      if (t == 0.f || t == 1.f) return t;
      // One swing lasts 0.3 of the progress. The offset 10.75 puts the sine at -1 when t = 1, so
      // the curve arrives at 1 at full strength.
      return -std::pow(2.f, 10.f * t - 10.f) * std::sin((10.f * t - 10.75f) * (2.f * kPi / 3.f));
    case EaseType::easeOutElastic:
      if (t == 0.f || t == 1.f) return t;
      return std::pow(2.f, -10.f * t) * std::sin((10.f * t - 0.75f) * (2.f * kPi / 3.f)) + 1.f;
    case EaseType::easeInOutElastic: {
      if (t == 0.f || t == 1.f) return t;
      const float c = 2.f * kPi / 4.5f;
      // At t = 0.5 the sine is -1 and both powers are 1, so both halves give 0.5 and join without
      // a jump.
      return t < 0.5f ? -(std::pow(2.f, 20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * c)) / 2.f
                      : (std::pow(2.f, -20.f * t + 10.f) * std::sin((20.f * t - 11.125f) * c)) / 2.f + 1.f;
    }
    case EaseType::punch:
      // Three decaying swings that come back to rest.
      if (t == 0.f || t == 1.f) return 0.f;
      // The sine makes three full cycles while the power shrinks them; the first and highest peak
      // is about 0.6 near t = 0.065.
      return std::pow(2.f, -10.f * t) * std::sin(6.f * kPi * t);
  }
  // Reached only by a value outside the enum, which then acts as linear.
  return t;
}

bool Parse(const std::string& name, EaseType& out) {
  std::string want = Lower(name);
  // On an unknown name `out` is left as it was, so a caller can set its default beforehand.
  for (int i = 0; i < kCount; ++i)
    if (Lower(kNames[i]) == want) {
      out = static_cast<EaseType>(i);
      return true;
    }
  return false;
}

const char* Name(EaseType type) {
  int i = static_cast<int>(type);
  return i >= 0 && i < kCount ? kNames[i] : "linear";
}

}  // namespace engine::Easing
