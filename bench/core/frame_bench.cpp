// The engine's own cost per frame: 2,000 objects, each with a behaviour that does almost nothing.
#include <benchmark/benchmark.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Touches one float in each callback, so that what is measured is nearly all the engine's
// dispatch.
class Spinner : public Behaviour {
  BUSGAME_COMPONENT(Spinner)
 public:
  float angle = 0;
  void Update() override { angle += Time::deltaTime; }
  void FixedUpdate() override { angle -= 0.001f; }
};

void BM_Frame(benchmark::State& state) {
  Engine::Reset();
  Time::fixedDeltaTime = 0.03f;
  for (int i = 0; i < state.range(0); ++i) {
    GameObject* g = GameObject::Create("obj");
    g->AddComponent<Spinner>();
  }
  // One frame runs untimed, which keeps the objects' first-frame work out of the result.
  Engine::Frame(0.05f);
  // Frames of 0.05 s against fixed steps of 0.03 s average 5 steps in 3 frames, so FixedUpdate is
  // part of the cost.
  for (auto _ : state) Engine::Frame(0.05f);
  state.counters["objects"] = static_cast<double>(state.range(0));
  // The inverted rate is seconds / (iterations * 1e-6), which is microseconds per iteration.
  state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Engine::Reset();
}
BENCHMARK(BM_Frame)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_FindByName(benchmark::State& state) {
  Engine::Reset();
  for (int i = 0; i < 2000; ++i) GameObject::Create("obj" + std::to_string(i));
  // Looks for the name created last among the 2000.
  for (auto _ : state) benchmark::DoNotOptimize(GameObject::Find("obj1999"));
  Engine::Reset();
}
BENCHMARK(BM_FindByName)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
