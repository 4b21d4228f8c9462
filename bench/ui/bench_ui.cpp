// What the interface costs per frame on the CPU: a level-select page of buttons with labels
// (hit test and draw list), and rasterising a text that changes every frame.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

// Lays the buttons out in rows of ten, each with its own image, button and stretched label. Index
// 12 falls in column 2 of row 1, so it is anchored at (340, -210).
static void BuildLevelPage(int buttons) {
  GameObject* c = GameObject::Create("Canvas");
  c->AddComponent<Canvas>();
  for (int i = 0; i < buttons; ++i) {
    GameObject* b = GameObject::Create("level" + std::to_string(i + 1), c->transform());
    auto* r = b->AddComponent<UiRect>();
    r->SetAnchored({0, 1}, {100.f + 120.f * static_cast<float>(i % 10), -100.f - 110.f * static_cast<float>(i / 10)},
                   {100, 100});
    b->AddComponent<UiImage>();
    b->AddComponent<UiButton>();
    GameObject* l = GameObject::Create("label", b->transform());
    l->AddComponent<UiRect>()->SetStretch();
    l->AddComponent<UiText>()->text = std::to_string(i + 1);
  }
}

static void BM_LevelPageFrame(benchmark::State& state) {
  Log::SetEcho(false);
  // The engine state is global, so it is cleared before and after the run; otherwise the 30-button
  // page would still be there when the 120-button run starts.
  Engine::Reset();
  Engine::AddSystem(&Input::System());
  UiSystem::Install();
  BuildLevelPage(static_cast<int>(state.range(0)));
  Engine::Frame(1.f / 60.f);  // texts rasterised once
  for (auto _ : state) {
    // The pointer is fed again in each iteration so that the measured frame includes handling of
    // pointer input.
    Input::FeedPointerMove({640, 400});
    Engine::Frame(1.f / 60.f);
    benchmark::DoNotOptimize(UiDrawList::Current().quads().size());
  }
  state.counters["quads"] = static_cast<double>(UiDrawList::Current().quads().size());
  Engine::Reset();
}
BENCHMARK(BM_LevelPageFrame)->Arg(30)->Arg(120);

static void BM_ChangingTimerText(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    // The string differs in each iteration, so no earlier result fits it. At i = 65 it is "Time
    // 1:5", with no zero padding.
    auto t = Font::Render("Time " + std::to_string(i / 60) + ":" + std::to_string(i % 60), 28, true);
    benchmark::DoNotOptimize(t);
    ++i;
  }
}
BENCHMARK(BM_ChangingTimerText);

BENCHMARK_MAIN();
