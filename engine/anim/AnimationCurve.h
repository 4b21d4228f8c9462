#pragma once
// A keyframed curve: cubic Hermite between keys with their tangents (value change per second),
// held at the first and last key's value outside their range. One key is a constant; no keys is 0.
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace engine {

struct Keyframe {
  float time = 0.f;
  float value = 0.f;
  float inTangent = 0.f;   // slope arriving at the key
  float outTangent = 0.f;  // slope leaving it
  Keyframe() = default;
  Keyframe(float t, float v, float in = 0.f, float out = 0.f) : time(t), value(v), inTangent(in), outTangent(out) {}
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  AnimationCurve(std::initializer_list<Keyframe> keys);

  // Keeps the keys sorted by time; returns the new key's index, or -1 if a key already sits at that time.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value);  // flat tangents
  void RemoveKey(int index);
  // Replaces a key (which may move in time); returns its new index.
  int MoveKey(int index, const Keyframe& key);

  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }  // number of keys
  const Keyframe& operator[](int i) const { return keys_.at(static_cast<std::size_t>(i)); }
  float duration() const { return keys_.empty() ? 0.f : keys_.back().time - keys_.front().time; }

  float Evaluate(float t) const;

  // Tangents of a key set to the slope through its neighbours (one-sided at the ends); weight 0
  // keeps that slope, 1 flattens it.
  void SmoothTangents(int index, float weight = 0.f);
  void SmoothTangents(float weight = 0.f);  // every key

  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // Flat at both ends: starts and stops gently.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float value);

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace engine
