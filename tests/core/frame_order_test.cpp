// The frame loop: callback order, fixed steps owed per frame, time scale 0, Start before Update.
#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Shared log for these tests. Recorder appends its callbacks and HookSystem the engine's own
// phases, so comparing the vector checks the order of calls and also that nothing extra was
// called. The tests clear it between steps to look at one frame at a time.
std::vector<std::string> g_calls;

class Recorder : public Behaviour {
  BUSGAME_COMPONENT(Recorder)
 public:
  // Read at the moment of each call, so renaming a recorder after AddComponent changes only the
  // later entries; Awake and OnEnable are already logged as "r".
  std::string id = "r";
  void Awake() override { g_calls.push_back(id + ".Awake"); }
  void OnEnable() override { g_calls.push_back(id + ".OnEnable"); }
  void Start() override { g_calls.push_back(id + ".Start"); }
  void FixedUpdate() override { g_calls.push_back(id + ".FixedUpdate"); }
  void Update() override { g_calls.push_back(id + ".Update"); }
  void LateUpdate() override { g_calls.push_back(id + ".LateUpdate"); }
  void OnGUI() override { g_calls.push_back(id + ".OnGUI"); }
  void OnDisable() override { g_calls.push_back(id + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

// Counts instead of logging, for the tests that run many frames and compare totals.
class StepCounter : public Behaviour {
  BUSGAME_COMPONENT(StepCounter)
 public:
  int fixed = 0, frames = 0;
  float fixedDelta = 0;
  void FixedUpdate() override {
    ++fixed;
    // Read inside the fixed step, where deltaTime must be the step's length and not the frame's:
    // 0.03 in a test whose frames last 0.05.
    fixedDelta = Time::deltaTime;
  }
  void Update() override { ++frames; }
};

struct HookSystem : EngineSystem {
  void FixedStep(float) override { g_calls.push_back("physics"); }
  void Render() override { g_calls.push_back("render"); }
  void EndFrame() override { g_calls.push_back("endframe"); }
};

class FrameOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first and clear afterwards, so anything logged while old objects are torn down cannot
    // leak into the test.
    Engine::Reset();
    g_calls.clear();
  }
  void TearDown() override { Engine::Reset(); }
};

TEST_F(FrameOrder, CreationCallsComeAtOnceAndStartBeforeTheFirstUpdate) {
  auto* r = GameObject::Create("a")->AddComponent<Recorder>();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  // Outlives the test: the fixture's Engine::Reset still tells the engine's systems about the unload.
  static HookSystem hooks;
  Engine::AddSystem(&hooks);
  // Step and frame are equally long, so the frame owes exactly one fixed step and the log holds a
  // single FixedUpdate and physics pair.
  Time::fixedDeltaTime = 0.05f;
  g_calls.clear();
  Engine::Frame(0.05f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Start", "r.FixedUpdate", "physics", "r.Update", "r.LateUpdate",
                                               "render", "r.OnGUI", "endframe"}));
  g_calls.clear();
  GameObject::Destroy(r->gameObject());
  Engine::Frame(0.05f);
  // Destroyed at the end of the frame it was asked in, after that frame's updates.
  ASSERT_GE(g_calls.size(), 2u);
  // These two being the last entries also shows that the object goes after the systems' "endframe"
  // call.
  EXPECT_EQ(g_calls[g_calls.size() - 2], "r.OnDisable");
  EXPECT_EQ(g_calls.back(), "r.OnDestroy");
  g_calls.clear();
  Engine::Frame(0.05f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"physics", "render", "endframe"}));
}

TEST_F(FrameOrder, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Behaviour {
    BUSGAME_COMPONENT(Spawner)
   public:
    bool spawned = false;
    void Update() override {
      if (spawned) return;
      // Without this guard the second frame would add another recorder.
      spawned = true;
      auto* r = gameObject()->AddComponent<Recorder>();
      r->id = "late";
    }
  };
  GameObject::Create("s")->AddComponent<Spawner>();
  Engine::Frame(0.05f);
  std::vector<std::string> afterFirst = g_calls;
  // Woken at once (before the spawner could rename it), but no Start or Update until the next frame.
  EXPECT_EQ(std::count(afterFirst.begin(), afterFirst.end(), "r.Awake"), 1);
  EXPECT_EQ(std::count(afterFirst.begin(), afterFirst.end(), "late.Update"), 0);
  EXPECT_EQ(std::count(afterFirst.begin(), afterFirst.end(), "late.Start"), 0);
  g_calls.clear();
  Engine::Frame(0.05f);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.front(), "late.Start");
  EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "late.Update"), 1);
}

TEST_F(FrameOrder, FixedStepsOwedWithFiftyMillisecondFramesAndThirtyMillisecondSteps) {
  auto* c = GameObject::Create("c")->AddComponent<StepCounter>();
  Time::fixedDeltaTime = 0.03f;
  std::vector<int> perFrame;
  for (int i = 0; i < 6; ++i) {
    int before = c->fixed;
    Engine::Frame(0.05f);
    perFrame.push_back(c->fixed - before);
  }
  // By the end of each frame floor(elapsed / 0.03) steps are done: 0.05 s gives 1, 0.10 gives 3,
  // 0.15 gives 5, 0.20 gives 6, 0.25 gives 8 and 0.30 gives 10. The differences are the list
  // below.
  EXPECT_EQ(perFrame, (std::vector<int>{1, 2, 2, 1, 2, 2}));
  EXPECT_FLOAT_EQ(c->fixedDelta, 0.03f);
  // Over many frames the steps add up to the time that passed.
  for (int i = 0; i < 594; ++i) Engine::Frame(0.05f);
  // 6 + 594 = 600 frames of 0.05 s make 30 s, and 30 / 0.03 = 1000 steps: no remainder is lost
  // between frames.
  EXPECT_EQ(c->fixed, 1000);
  EXPECT_NEAR(Time::time, 30.0, 1e-6);
}

TEST_F(FrameOrder, NothingScaledMovesAtTimeScaleZero) {
  auto* c = GameObject::Create("c")->AddComponent<StepCounter>();
  Time::fixedDeltaTime = 0.03f;
  Engine::Frame(0.05f);
  int fixedBefore = c->fixed;
  double timeBefore = Time::time;
  Time::timeScale = 0.f;
  for (int i = 0; i < 20; ++i) Engine::Frame(0.05f);
  EXPECT_EQ(c->fixed, fixedBefore);
  EXPECT_EQ(Time::time, timeBefore);
  EXPECT_EQ(Time::deltaTime, 0.f);
  // One frame at normal scale and twenty at zero: the unscaled clock counts all 21.
  EXPECT_NEAR(Time::unscaledTime, 21 * 0.05, 1e-6);
  EXPECT_EQ(c->frames, 21);  // updates still run, with a zero delta
}

TEST_F(FrameOrder, InactiveObjectsAreNotUpdatedAndWakeWhenFirstActivated) {
  GameObject* parent = GameObject::Create("parent");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("child", parent->transform());
  auto* r = child->AddComponent<Recorder>();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(r->awoken());
  Engine::Frame(0.05f);
  EXPECT_TRUE(g_calls.empty());
  parent->SetActive(true);
  // Awake was held back when the component was added under an inactive parent; the first
  // activation from above delivers it, then OnEnable.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_calls.clear();
  parent->SetActive(false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnDisable"}));
  // Switching the parent off leaves the child's own flag alone; only the answer for the hierarchy
  // changes.
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
}

}  // namespace
