/*
 * Keeps keyframes in a vector sorted by time and finds the pair around a requested time by binary
 * search, then blends their values and tangents. Adding, moving and building a curve all go
 * through AddKey, which refuses a second key at the same time. Evaluate relies on that order and
 * on the distinct times, since it divides by the gap between two neighbours.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) {
  for (const Keyframe& k : keys) AddKey(k);
}

int AnimationCurve::AddKey(const Keyframe& key) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (it != keys_.end() && it->time == key.time) return -1;
  it = keys_.insert(it, key);
  return static_cast<int>(it - keys_.begin());
}

int AnimationCurve::AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }

void AnimationCurve::RemoveKey(int index) {
  if (index >= 0 && index < length()) keys_.erase(keys_.begin() + index);
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= length()) return -1;
  // The old key is taken out before the new one is added, so a key can be replaced at its own time
  // without being refused as a duplicate.
  Keyframe old = keys_[static_cast<size_t>(index)];
  RemoveKey(index);
  int at = AddKey(key);
  if (at < 0) at = AddKey(old);  // the time was taken: keep the old key
  return at;
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0.f;
  // These two range checks leave only times strictly between the first and last key, so the search
  // below has a key on both sides and hi - 1 is valid.
  if (keys_.size() == 1 || t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
  const Keyframe& k1 = *hi;
  const Keyframe& k0 = *(hi - 1);
  float dt = k1.time - k0.time;
  // A step: an infinite tangent holds the value until the next key.
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
  float s = (t - k0.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Halfway, at s = 0.5, the weights are 0.5, 0.125, 0.5 and -0.125. The tangents are slopes over
  // time, so they are scaled by dt to fit the 0..1 range of s.
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * k0.value + h10 * k0.outTangent * dt + h01 * k1.value + h11 * k1.inTangent * dt;
}

void AnimationCurve::SmoothTangents(int index, float weight) {
  if (index < 0 || index >= length() || keys_.size() < 2) return;
  size_t i = static_cast<size_t>(index);
  // At either end the key itself stands in for the missing neighbour, which gives the one-sided
  // slope.
  const Keyframe& a = keys_[i == 0 ? 0 : i - 1];
  const Keyframe& b = keys_[i + 1 >= keys_.size() ? i : i + 1];
  float slope = (b.value - a.value) / (b.time - a.time);
  slope *= 1.f - std::clamp(weight, 0.f, 1.f);
  keys_[i].inTangent = keys_[i].outTangent = slope;
}

void AnimationCurve::SmoothTangents(float weight) {
  for (int i = 0; i < length(); ++i) SmoothTangents(i, weight);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // With equal times the slope is 0 and the second key is refused, leaving a constant v0.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
  return AnimationCurve{Keyframe(t0, v0, slope, slope), Keyframe(t1, v1, slope, slope)};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve{Keyframe(t0, v0), Keyframe(t1, v1)};
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve{Keyframe(t0, value), Keyframe(t1, value)};
}

}  // namespace engine
