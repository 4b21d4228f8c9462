/*
 * Each draw advances one shared Mersenne Twister that starts from a fixed seed, so adding,
 * removing or reordering a call shifts the results after it.
 */
#include "engine/core/Random.h"

namespace engine {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 gen(0x5eed5eedULL);
  return gen;
}

void Random::InitState(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int min, int max) {
  // Returns before drawing, so an empty range does not advance the sequence.
  if (max <= min) return min;
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(Engine());
}

float Random::Range(float min, float max) {
  if (max < min) std::swap(min, max);
  // 2^24 evenly spaced steps with both ends reachable.
  uint64_t r = Engine()() >> 40;
  float t = static_cast<float>(static_cast<double>(r) / static_cast<double>((1ULL << 24) - 1));
  return min + (max - min) * t;
}

float Random::value() { return Range(0.f, 1.f); }

}  // namespace engine
