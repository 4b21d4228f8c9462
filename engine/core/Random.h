#pragma once
// One seedable source for the whole game, so that a seed and an input script repeat a run.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  // Whole numbers: min inclusive, max exclusive (returns min when max <= min).
  static int Range(int min, int max);
  // Floats: both ends inclusive.
  static float Range(float min, float max);
  static float value();  // 0..1 inclusive
  static std::mt19937_64& Engine();
};

}  // namespace engine
