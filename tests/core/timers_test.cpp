// Timed invocations and routines.
#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Records what ran and when as text, so one vector comparison checks order, timing and the number
// of calls together.
class Clock : public Behaviour {
  BUSGAME_COMPONENT(Clock)
 public:
  std::vector<std::string> events;
  void Ping() { Note("Ping"); }
  void Pong() { Note("Pong"); }
  // Frame numbers start at 0, so "Ping@2" means the third frame.
  void Note(const char* what) {
    std::string e = what;
    e += "@";
    e += std::to_string(Time::frameCount);
    events.push_back(e);
  }
  enum class Mode { Off = 0, Slow = 1, Fast = 2 };
  void Say(std::string what) { events.push_back(what); }
  void SetMode(Mode m) { events.push_back("mode " + std::to_string(static_cast<int>(m))); }
  // The delay is taken by value: a coroutine copies its parameters into its own state, so it is
  // still valid after the caller's argument is gone.
  Routine Waits(float seconds) {
    events.push_back("begin");
    co_await WaitForSeconds(seconds);
    events.push_back("after " + std::to_string(Time::frameCount));
  }
  Routine RealWait() {
    co_await WaitForSecondsRealtime(0.2f);
    events.push_back("real");
  }
  Routine Frames() {
    for (int i = 0; i < 3; ++i) {
      // Notes the frame before each wait, so the first entry is made when the routine starts.
      events.push_back("f" + std::to_string(Time::frameCount));
      co_await NextFrame();
    }
  }
  bool gate = false;
  Routine Gated() {
    // The condition reads the component through this, so the component has to outlive the wait.
    co_await WaitUntil([this] { return gate; });
    events.push_back("through");
  }
  // Lists only what the tests call by name; the other routines are started directly. Say, SetMode
  // and Waits also cover a text, an enumeration and a float argument.
  static void RegisterOperations(OperationTable<Clock>& t) {
    t.Add("Ping", &Clock::Ping);
    t.Add("Pong", &Clock::Pong);
    t.Add("Say", &Clock::Say);
    t.Add("SetMode", &Clock::SetMode);
    t.Add("Waits", &Clock::Waits);
  }
};

class Timers : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Log::SetEcho(false);
    clock = GameObject::Create("clock")->AddComponent<Clock>();
  }
  void TearDown() override {
    Engine::Reset();
    Log::SetEcho(true);
  }
  // Each frame advances 0.05 s, so n frames give n * 0.05 s of unscaled time.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(0.05f);
  }
  Clock* clock = nullptr;
};

TEST_F(Timers, InvokeRunsOnceAfterItsDelayInScaledTime) {
  clock->Invoke("Ping", 0.12f);  // due at 0.12 s: the third frame (t = 0.15)
  Frames(5);
  EXPECT_EQ(clock->events, (std::vector<std::string>{"Ping@2"}));
}

TEST_F(Timers, CancelByNameLeavesTheOthers) {
  clock->Invoke("Ping", 0.1f);
  clock->Invoke("Pong", 0.1f);
  EXPECT_TRUE(clock->IsInvoking("Ping"));
  clock->CancelInvoke("Ping");
  EXPECT_FALSE(clock->IsInvoking("Ping"));
  Frames(4);
  // 0.1 s is reached in the second frame, number 1.
  EXPECT_EQ(clock->events, (std::vector<std::string>{"Pong@1"}));
}

TEST_F(Timers, RepeatingAndStoppedByTimeScaleZero) {
  clock->InvokeRepeating("Ping", 0.f, 0.1f);
  Frames(4);  // t = 0.05 .. 0.2: due at 0, 0.1, 0.2
  // Each due time follows from the previous due time, not from when the call ran. Counting from
  // the first call at 0.05 would give 0.15 and 0.25, only two calls by 0.2.
  EXPECT_EQ(clock->events.size(), 3u);
  Time::timeScale = 0.f;
  Frames(10);
  EXPECT_EQ(clock->events.size(), 3u);
}

TEST_F(Timers, InvocationsDieWithTheirScene) {
  SceneManager::SetBuildList({{"A", nullptr, nullptr}, {"B", nullptr, nullptr}});
  SceneManager::LoadScene("A");
  SceneManager::ProcessPendingLoad();
  // Static because a local struct cannot reach ordinary locals; cleared next in case the test is
  // repeated.
  static int fired;
  fired = 0;
  struct Bomb : Behaviour {
    BUSGAME_COMPONENT(Bomb)
   public:
    void Boom() { ++fired; }
    static void RegisterOperations(OperationTable<Bomb>& t) { t.Add("Boom", &Bomb::Boom); }
  };
  GameObject::Create("bomb")->AddComponent<Bomb>()->Invoke("Boom", 0.3f);
  SceneManager::LoadScene("B");
  // Scene B takes over at the end of the first frame, at 0.05 s. The remaining frames run to 1 s,
  // far past the 0.3 s delay.
  Frames(20);
  EXPECT_EQ(fired, 0);
}

TEST_F(Timers, UnknownOperationIsLogged) {
  // This fixture's SetUp does not clear the log, so an older message could otherwise satisfy the
  // check.
  Log::Clear();
  clock->Invoke("Nope", 0.f);
  Frames(1);
  EXPECT_TRUE(Log::Contains("Clock has no operation \"Nope\""));
}

TEST_F(Timers, RoutineRunsToItsFirstWaitAtOnceThenResumesAfterTheDelay) {
  clock->StartCoroutine(clock->Waits(0.2f));
  // No frame has run: StartCoroutine itself carries the body up to its first wait.
  EXPECT_EQ(clock->events, (std::vector<std::string>{"begin"}));
  Frames(3);  // t = 0.15
  EXPECT_EQ(clock->events.size(), 1u);
  Frames(1);  // t = 0.2, frame 3
  EXPECT_EQ(clock->events, (std::vector<std::string>{"begin", "after 3"}));
  // A finished routine is dropped from the count without being stopped by hand.
  EXPECT_EQ(clock->runningRoutines(), 0u);
}

TEST_F(Timers, ScaledWaitsHoldAtTimeScaleZeroButRealTimeWaitsGoOn) {
  clock->StartCoroutine(clock->Waits(0.1f));
  clock->StartCoroutine(clock->RealWait());
  Time::timeScale = 0.f;
  // Ten frames are 0.5 s unscaled, enough for the 0.2 s real-time wait. The test does not sleep,
  // so that time comes from the value given to Frame and not from the wall clock.
  Frames(10);
  EXPECT_EQ(clock->events, (std::vector<std::string>{"begin", "real"}));
  Time::timeScale = 1.f;
  Frames(2);
  EXPECT_EQ(clock->events.size(), 3u);
}

TEST_F(Timers, NextFrameAndConditionWaits) {
  clock->StartCoroutine(clock->Frames());
  clock->StartCoroutine(clock->Gated());
  Frames(3);
  // "f0" is written at the start, before any frame. The first Frame call still has number 0 and
  // adds nothing; the next two add "f1" and "f2".
  EXPECT_EQ(clock->events, (std::vector<std::string>{"f0", "f1", "f2"}));
  clock->gate = true;
  Frames(1);
  EXPECT_EQ(clock->events.back(), "through");
}

TEST_F(Timers, DeactivatingStopsRoutinesAndOperationsStartThemByName) {
  // Calling a routine by name also starts it on the component, with no separate StartCoroutine.
  ASSERT_TRUE(Operations::Call(*clock, "Waits", {1.0f}));
  EXPECT_EQ(clock->runningRoutines(), 1u);
  clock->gameObject()->SetActive(false);
  EXPECT_EQ(clock->runningRoutines(), 0u);
  // An inactive object still accepts calls; deactivating ends only its running routines.
  ASSERT_TRUE(Operations::Call(*clock, "Say", {std::string("hi")}));
  EXPECT_EQ(clock->events.back(), "hi");
  EXPECT_FALSE(Operations::Call(*clock, "Missing"));
  // Enumerations arrive as their numbers, from scripts and scene bindings alike.
  ASSERT_TRUE(Operations::Call(*clock, "SetMode", {2}));
  EXPECT_EQ(clock->events.back(), "mode 2");
}

}  // namespace
