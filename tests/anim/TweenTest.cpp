/*
 * Runs tweens on real game objects by stepping the engine frame by frame, and checks positions,
 * scales, angles and alpha at known moments. A tween is described by a Hash of name and value
 * pairs, advances inside Engine::Frame, and on finishing calls an operation by name on the
 * components of its target. The fixture gives each test a fresh engine, an emptied log and one
 * object. The tests also cover how tweens end: by completion, Stop, replacement, destruction,
 * scene unload or engine reset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Fadeable.h"
#include "engine/anim/Tween.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Records the completion calls it receives, and where its object was at that moment.
class Finisher : public Behaviour {
  BUSGAME_COMPONENT(Finisher)
 public:
  int calls = 0;
  Vector3 seenAt{0.f};
  std::string param;
  void ShowNext() {
    ++calls;
    seenAt = transform()->position();
  }
  void Named(std::string p) {
    ++calls;
    param = p;
  }
  // The completion call finds methods by these names, so a method left out of the table cannot be
  // reached from a tween.
  static void RegisterOperations(OperationTable<Finisher>& t) {
    t.Add("ShowNext", &Finisher::ShowNext);
    t.Add("Named", &Finisher::Named);
  }
};

// Answers to the same operation name as Finisher, which lets a test see that completion reaches
// more than one component of an object.
class OtherListener : public Behaviour {
  BUSGAME_COMPONENT(OtherListener)
 public:
  int calls = 0;
  void ShowNext() { ++calls; }
  static void RegisterOperations(OperationTable<OtherListener>& t) { t.Add("ShowNext", &OtherListener::ShowNext); }
};

// The smallest thing a fade can act on: it just keeps the alpha it is given.
class Picture : public Component, public Fadeable {
  BUSGAME_COMPONENT(Picture)
 public:
  float alpha = 1.f;
  float GetAlpha() const override { return alpha; }
  void SetAlpha(float a) override { alpha = a; }
};

// Counts the log lines that start with "error: " and contain the fragment; rfind with position 0
// works as a prefix test.
int ErrorLines(const std::string& fragment) {
  int n = 0;
  for (auto& l : Log::Lines())
    if (l.rfind("error: ", 0) == 0 && l.find(fragment) != std::string::npos) ++n;
  return n;
}

// A tolerance of 0 demands exact equality, which tests use where a tween must land on its target
// without rounding.
void ExpectVec(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Log::SetEcho(false);
    // Emptying the log here means ErrorLines counts only what the current test caused.
    Log::Clear();
    Tween::Install();
    obj = GameObject::Create("card");
  }
  void TearDown() override {
    Engine::Reset();
    Log::SetEcho(true);
  }
  // Advances the game by n frames of dt seconds each. Steps of 0.25 are exact in binary, so their
  // sums reach times such as 0.5 or 1 without drift.
  static void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) Engine::Frame(dt);
  }
  GameObject* obj = nullptr;
};

TEST_F(TweenTest, MoveToFollowsTheEaseAndLandsExactly) {
  Tween::MoveTo(obj, Tween::Hash("x", 10, "time", 1.f, "easetype", "linear"));
  Frames(2, 0.25f);
  EXPECT_NEAR(obj->transform()->position().x, 5.f, 1e-4f);
  // Five frames make 1.25 s, one frame past the end, so the value must stop at the target and the
  // finished tween must be gone.
  Frames(3, 0.25f);
  ExpectVec(obj->transform()->position(), {10.f, 0.f, 0.f}, 0.f);
  EXPECT_EQ(Tween::Count(obj), 0);
}

TEST_F(TweenTest, DefaultEaseIsEaseOutExpo) {
  Tween::MoveTo(obj, Tween::Hash("position", Vector3(8, 0, 0), "time", 2.f));
  Frames(4, 0.25f);  // frames longer than the engine's maximum step would be cut short
  // Four frames are 1 s of 2, so progress is 0.5 and easeOutExpo gives 1 - 2^-5 = 0.96875, or 7.75
  // of the 8 units.
  EXPECT_NEAR(obj->transform()->position().x, 8.f * 0.96875f, 1e-3f);
}

TEST_F(TweenTest, DelayWaitsOnScaledTimeUnlessRealTime) {
  GameObject* menu = GameObject::Create("menu");
  Tween::MoveTo(obj, Tween::Hash("x", 10, "time", 1, "delay", 0.5f, "easetype", "linear"));
  Tween::MoveTo(menu, Tween::Hash("x", 10, "time", 1, "delay", 0.5f, "easetype", "linear", "ignoretimescale", true));
  // With the scale at 0, game time stands still, so the first object cannot even use up its delay
  // while the menu runs on real time.
  Time::timeScale = 0.f;
  Frames(4, 0.25f);  // 1 s of real time: 0.5 s of delay, then half the tween
  EXPECT_FLOAT_EQ(obj->transform()->position().x, 0.f);
  EXPECT_NEAR(menu->transform()->position().x, 5.f, 1e-4f);
  Time::timeScale = 1.f;
  Frames(2, 0.25f);  // the scaled one only now waits out its delay
  EXPECT_FLOAT_EQ(obj->transform()->position().x, 0.f);
  Frames(2, 0.25f);
  EXPECT_NEAR(obj->transform()->position().x, 5.f, 1e-4f);
}

TEST_F(TweenTest, MoveFromJumpsAtOnceAndReturnsToTheOriginal) {
  obj->transform()->set_position({1, 2, 3});
  // Only x is given, so y and z keep their current values. The given value is the start, and the
  // place the object had becomes the goal.
  Tween::MoveFrom(obj, Tween::Hash("x", -4, "time", 0.5f, "easetype", "easeInQuad"));
  ExpectVec(obj->transform()->position(), {-4, 2, 3});  // before any frame
  Frames(1, 0.25f);
  // Half the time has passed, and easeInQuad turns 0.5 into 0.25 of the 5 units from -4 to 1,
  // giving -2.75.
  EXPECT_NEAR(obj->transform()->position().x, -4.f + 5.f * 0.25f, 1e-4f);
  Frames(1, 0.25f);
  ExpectVec(obj->transform()->position(), {1, 2, 3});
}

TEST_F(TweenTest, CompletionCallsTheOperationOnceOnEveryListeningComponent) {
  auto* f = obj->AddComponent<Finisher>();
  auto* g = obj->AddComponent<OtherListener>();
  Tween::MoveTo(obj, Tween::Hash("y", 3, "time", 0.5f, "oncomplete", "ShowNext"));
  Frames(1, 0.25f);
  EXPECT_EQ(f->calls, 0);
  // Runs well past the end so that a second completion call would show in the counts.
  Frames(4, 0.25f);
  EXPECT_EQ(f->calls, 1);
  EXPECT_EQ(g->calls, 1);
  ExpectVec(f->seenAt, {0, 3, 0}, 0.f);  // the final value was set before the call
}

TEST_F(TweenTest, CompletionGoesToTheNamedTargetWithItsParameter) {
  GameObject* menu = GameObject::Create("menu");
  auto* onMenu = menu->AddComponent<Finisher>();
  // The tweened object has a listener too, to show that naming another target replaces the default
  // one instead of adding to it.
  auto* onCard = obj->AddComponent<Finisher>();
  // Mixed-case names are the same parameters.
  Tween::ScaleTo(obj, Tween::Hash("scale", Vector3(2.f), "time", 0.1f, "onComplete", "Named", "onCompleteTarget", menu,
                                  "oncompleteparams", "level3"));
  Frames(2, 0.1f);
  EXPECT_EQ(onMenu->calls, 1);
  EXPECT_EQ(onMenu->param, "level3");
  EXPECT_EQ(onCard->calls, 0);
}

TEST_F(TweenTest, CompletionNobodyListensToLogsOneError) {
  Tween::MoveTo(obj, Tween::Hash("x", 1, "time", 0.1f, "oncomplete", "Nowhere"));
  // The later frames would reveal an error that is logged again after the tween has ended.
  Frames(3, 0.1f);
  EXPECT_EQ(ErrorLines("Nowhere"), 1);
}

TEST_F(TweenTest, StopHaltsWithoutCompleting) {
  auto* f = obj->AddComponent<Finisher>();
  obj->transform()->set_localScale(Vector3(1.f));
  Tween::MoveTo(obj, Tween::Hash("x", 10, "time", 1, "easetype", "linear", "oncomplete", "ShowNext"));
  Tween::ScaleTo(obj, Tween::Hash("x", 3, "time", 1, "easetype", "linear"));
  Frames(2, 0.25f);
  // Naming a kind stops just the tweens of that kind on the object; the call without one, further
  // down, stops the rest.
  Tween::Stop(obj, "move");
  Frames(1, 0.25f);
  EXPECT_NEAR(obj->transform()->position().x, 5.f, 1e-4f);
  // Three frames are 0.75 of the way from 1 to 3, so 1 + 2 * 0.75 = 2.5.
  EXPECT_NEAR(obj->transform()->localScale().x, 2.5f, 1e-4f);  // the scale tween goes on
  Tween::Stop(obj);
  Frames(4, 0.25f);
  EXPECT_NEAR(obj->transform()->localScale().x, 2.5f, 1e-4f);
  EXPECT_EQ(f->calls, 0);
  EXPECT_EQ(Tween::Count(), 0);
}

TEST_F(TweenTest, PathPassesThroughEveryPointAndFacesAlongIt) {
  const TweenPath pts = {{0, 0, 0}, {6, 0, 0}, {6, 0, 6}, {0, 0, 6}};
  Tween::MoveTo(obj, Tween::Hash("path", pts, "time", 3.f, "easetype", "linear", "orienttopath", true));
  // Three stretches share 3 s of linear time, so every four frames, one second, must end on the
  // next point.
  for (int k = 1; k <= 3; ++k) {
    Frames(4, 0.25f);
    SCOPED_TRACE(k);
    ExpectVec(obj->transform()->position(), pts[static_cast<size_t>(k)], 1e-3f);
  }
  // Back along the last stretch: facing -x there.
  Tween::MoveTo(obj, Tween::Hash("path", TweenPath{{0, 0, 6}, {-6, 0, 6}, {-12, 0, 6}}, "time", 2.f, "easetype", "linear",
                                 "orienttopath", true));
  Frames(2, 0.25f);
  EXPECT_LT(obj->transform()->forward().x, -0.95f);
}

TEST_F(TweenTest, PathOfTransformsIsJoinedFromWhereTheObjectIs) {
  obj->transform()->set_position({-3, 0, 0});
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  a->transform()->set_position({0, 0, 0});
  b->transform()->set_position({0, 0, 4});
  Tween::MoveTo(obj, Tween::Hash("path", TweenTransformPath{a->transform(), b->transform()}, "time", 2.f, "easetype",
                                 "linear"));
  Frames(4, 0.25f);  // three points now: the start, a and b
  // The stretches are 3 and 4 units long, yet a is reached at exactly half time: progress is
  // divided evenly among the stretches, not by distance.
  ExpectVec(obj->transform()->position(), {0, 0, 0}, 1e-3f);
  Frames(4, 0.25f);
  ExpectVec(obj->transform()->position(), {0, 0, 4}, 1e-3f);
}

TEST_F(TweenTest, RotateToGoesTheShortWayRound) {
  obj->transform()->set_eulerAngles({0, 350, 0});
  Tween::RotateTo(obj, Tween::Hash("y", 30, "time", 1.f, "easetype", "linear"));
  Frames(1, 0.25f);
  // The short way is 40 degrees upward, so a quarter of it goes from 350 to 360; the long way
  // would be at 270. DeltaAngle is used because the same angle may read as 0 or 360.
  EXPECT_NEAR(Mathf::DeltaAngle(0.f, obj->transform()->eulerAngles().y), 0.f, 1e-2f);  // 350 -> 360 -> 30
  Frames(3, 0.25f);
  EXPECT_NEAR(obj->transform()->eulerAngles().y, 30.f, 1e-2f);
}

TEST_F(TweenTest, FadeReachesEveryPictureAndSkipsObjectsWithout) {
  auto* p = obj->AddComponent<Picture>();
  GameObject* child = GameObject::Create("label", obj->transform());
  auto* q = child->AddComponent<Picture>();
  // The tween is started on the parent alone, and the child's picture must fade with it.
  Tween::FadeTo(obj, Tween::Hash("alpha", 0.f, "time", 1.f, "easetype", "linear"));
  Frames(2, 0.25f);
  EXPECT_NEAR(p->alpha, 0.5f, 1e-4f);
  EXPECT_NEAR(q->alpha, 0.5f, 1e-4f);
  Frames(2, 0.25f);
  EXPECT_FLOAT_EQ(q->alpha, 0.f);

  GameObject* plain = GameObject::Create("plain");
  auto* f = plain->AddComponent<Finisher>();
  Tween::FadeTo(plain, Tween::Hash("alpha", 0.f, "time", 0.2f, "oncomplete", "ShowNext"));
  Frames(2, 0.2f);
  EXPECT_EQ(f->calls, 1);  // nothing to fade, but it still finishes
}

TEST_F(TweenTest, InactiveObjectsWaitAndDestroyedOnesAreDropped) {
  Tween::MoveTo(obj, Tween::Hash("x", 10, "time", 1, "easetype", "linear"));
  obj->SetActive(false);
  // The half second spent inactive must not count, so the two frames after reactivation bring x to
  // 5 and not to 10.
  Frames(2, 0.25f);
  obj->SetActive(true);
  Frames(2, 0.25f);
  EXPECT_NEAR(obj->transform()->position().x, 5.f, 1e-4f);
  GameObject::Destroy(obj);
  Frames(2, 0.25f);
  EXPECT_EQ(Tween::Count(), 0);
}

TEST_F(TweenTest, ResetDropsTheTweensOfEveryScene) {
  // An object kept across scene loads is included because its tween must go on a reset too, unlike
  // on a scene change.
  GameObject* keep = GameObject::Create("hud");
  GameObject::DontDestroyOnLoad(keep);
  Tween::MoveTo(obj, Tween::Hash("x", 10, "time", 1));
  Tween::MoveTo(keep, Tween::Hash("x", 10, "time", 1));
  ASSERT_EQ(Tween::Count(), 2);
  Engine::Reset();
  EXPECT_EQ(Tween::Count(), 0);
}

TEST_F(TweenTest, SceneUnloadDropsItsTweens) {
  SceneManager::SetBuildList({{"A", [](Scene&, const std::shared_ptr<void>&) {
                                 GameObject* g = GameObject::Create("sign");
                                 Tween::MoveTo(g, Tween::Hash("x", 10, "time", 5));
                               }, nullptr},
                              {"B", nullptr, nullptr}});
  SceneManager::LoadScene("A");
  // The frame lets the requested load take place, which creates the sign and its tween.
  Frames(1, 0.1f);
  GameObject* hud = GameObject::Create("hud");
  GameObject::DontDestroyOnLoad(hud);
  Tween::MoveTo(hud, Tween::Hash("x", 10, "time", 5));
  ASSERT_EQ(Tween::Count(), 2);
  SceneManager::LoadScene("B");
  Frames(1, 0.1f);
  // The sign's tween went away with scene A, while the one on the kept object survives the change.
  EXPECT_EQ(Tween::Count(), 1);
  EXPECT_EQ(Tween::Count(hud), 1);
}

TEST_F(TweenTest, PingPongComesBackAndLoopRestarts) {
  GameObject* other = GameObject::Create("blinker");
  Tween::MoveTo(obj, Tween::Hash("x", 10, "time", 1, "easetype", "linear", "looptype", "pingPong"));
  // The loop type is accepted as an enum value here and as text in the line above.
  Tween::MoveTo(other, Tween::Hash("x", 10, "time", 1, "easetype", "linear", "looptype", LoopType::loop));
  // At 1.5 s both kinds would be at 5, one returning and one restarted. The next frame tells them
  // apart: 2.5 against 7.5.
  Frames(6, 0.25f);  // 1.5 s
  EXPECT_NEAR(obj->transform()->position().x, 5.f, 1e-3f);
  Frames(1, 0.25f);
  EXPECT_NEAR(obj->transform()->position().x, 2.5f, 1e-3f);  // on the way back
  EXPECT_NEAR(other->transform()->position().x, 7.5f, 1e-3f);
  EXPECT_EQ(Tween::Count(), 2);
}

TEST_F(TweenTest, NewTweenOfTheSameKindTakesOver) {
  Tween::MoveTo(obj, Tween::Hash("x", 10, "time", 1, "easetype", "linear"));
  Frames(2, 0.25f);
  Tween::MoveTo(obj, Tween::Hash("x", 0, "time", 1, "easetype", "linear"));
  Frames(2, 0.25f);
  // The new tween starts from 5, where the old one had got to, and half a second takes it halfway
  // to 0.
  EXPECT_NEAR(obj->transform()->position().x, 2.5f, 1e-4f);  // from 5 toward 0, the old one gone
  EXPECT_EQ(Tween::Count(obj), 1);
}

TEST_F(TweenTest, SpeedSetsTheDuration) {
  // The duration is distance over speed: 8 units at 4 per second take 2 s, so four frames cover
  // half.
  Tween::MoveTo(obj, Tween::Hash("x", 8, "speed", 4.f, "easetype", "linear"));
  Frames(4, 0.25f);
  EXPECT_NEAR(obj->transform()->position().x, 4.f, 1e-4f);
}
