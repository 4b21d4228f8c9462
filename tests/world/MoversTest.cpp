// Scenery movers on their paths: passes, loops and their end, the first pass's delay, the marker,
// the banking child; and the aircraft and balloon the level scene flies over the town.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/traffic/waypointscript.h"
#include "tests/world/WorldFixture.h"

using namespace engine;
using game::waypointscript;

namespace {

class Movers : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Log::SetEcho(false);
    Log::Clear();
    Tween::Install();
  }
  void TearDown() override {
    Engine::Reset();
    Log::SetEcho(true);
  }
  // A mover at the first of three points 40 m apart along +x; each point banked by `bank`.
  waypointscript* Mover(bool loop, int maxLoops, float passSeconds, float delay, float bank = 20.f) {
    std::vector<Transform*> pts;
    for (int i = 0; i < 3; ++i) {
      GameObject* p = GameObject::Create("P" + std::to_string(i));
      p->transform()->set_position({40.f * static_cast<float>(i), 50.f, 0.f});
      p->transform()->set_rotation(Quat::Euler(0.f, 0.f, bank));
      pts.push_back(p->transform());
    }
    GameObject* g = GameObject::Create("Plane");
    g->transform()->set_position(pts[0]->position());
    child = GameObject::Create("Body", g->transform());
    marker = GameObject::Create("Marker", g->transform());
    marker->SetActive(false);
    auto* m = g->AddComponent<waypointscript>();
    m->wayPoints = pts;
    m->isLoop = loop;
    m->Maxloopcount = maxLoops;
    m->Patrolspeed = passSeconds;
    m->delayTime = delay;
    m->Child = child;
    m->radarSphere = marker;
    return m;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(0.05f);
  }
  static bool Gone() { return GameObject::Find("Plane") == nullptr; }
  static int Lines(const std::string& text) {
    const auto& lines = Log::Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l == text; }));
  }
  GameObject* child = nullptr;
  GameObject* marker = nullptr;
};

TEST_F(Movers, ALoopingMoverCompletesItsPassesThenDisappears) {
  waypointscript* m = Mover(true, 2, 2.f, 1.f);
  Transform* t = m->transform();
  Frames(1);
  const double start = Time::time;
  // The first pass waits its delay; the marker shows when it has passed.
  while (Time::time < start + 0.9) Frames(1);
  EXPECT_NEAR(t->position().x, 0.f, 1e-3f);
  EXPECT_FALSE(marker->activeSelf());
  while (Time::time < start + 1.3) Frames(1);
  EXPECT_TRUE(marker->activeSelf());
  EXPECT_GT(t->position().x, 1.f);
  // End of the first pass: back to point 0 and straight on, no delay.
  while (Lines("Finsihed loops1") == 0 && Time::time < start + 5.0) Frames(1);
  ASSERT_EQ(Lines("Finsihed loops1"), 1);
  EXPECT_EQ(m->delayTime, 0.f);
  Frames(4);
  EXPECT_GT(t->position().x, 5.f) << "later passes start at once";
  EXPECT_FALSE(Gone());
  // The second pass completes, and the mover is removed.
  for (int i = 0; i < 80 && !Gone(); ++i) Frames(1);
  EXPECT_TRUE(Gone());
  EXPECT_EQ(Lines("Finsihed loops2"), 1);
  EXPECT_EQ(Lines("Finsihed loops3"), 0);
  Frames(1);
  EXPECT_EQ(Tween::Count(), 0) << "its tweens, and its child's, end with it";
}

TEST_F(Movers, ALoopingMoverWithNoPassesToRunDisappearsInItsFirstFrame) {
  Mover(true, 0, 2.f, 0.f);
  Frames(1);
  EXPECT_TRUE(Gone());
}

TEST_F(Movers, AOneWayMoverIsRemovedAtItsLastPoint) {
  waypointscript* m = Mover(false, 0, 2.f, 0.f);
  Frames(1);
  EXPECT_EQ(m->CurrentWaypoint, 1) << "it starts on point 0 and heads for point 1";
  float lastX = 0.f;
  for (int i = 0; i < 60 && !Gone(); ++i) {
    lastX = m->transform()->position().x;
    Frames(1);
  }
  ASSERT_TRUE(Gone());
  EXPECT_GT(lastX, 80.f - 5.f - 3.f) << "removed near its last point, not before";
}

TEST_F(Movers, TheChildBanksToEachNextPoint) {
  waypointscript* m = Mover(false, 0, 20.f, 0.f, 15.f);
  Frames(1);
  // Reaching point 0 at once turns the child toward 360 minus the next point's bank, over 5 s.
  for (int i = 0; i < 110; ++i) Frames(1);
  float z = child->transform()->localEulerAngles().z;
  EXPECT_NEAR(Mathf::DeltaAngle(z, 345.f), 0.f, 1.f) << z;
  EXPECT_EQ(m->CurrentWaypoint, 1);
}

// The level scene's own movers: the aircraft sets off and circles, its propeller spinning.
class SceneMovers : public WorldFixture {};

TEST_F(SceneMovers, TheAircraftCirclesTheTownAndTheBalloonDrifts) {
  SetPref("FreeRide", 0);
  SetPref("SelectLevel", 2);
  Load();
  GameObject* plane = GameObject::Find("Aircraft");
  GameObject* balloon = GameObject::Find("Balloon");
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(balloon, nullptr);
  Vector3 p0 = plane->transform()->position(), b0 = balloon->transform()->position();
  Transform* prop = plane->transform()->Find("Body/Propeller");
  ASSERT_NE(prop, nullptr);
  Quaternion r0 = prop->localRotation();
  Frames(1);
  EXPECT_GT(Quat::Angle(prop->localRotation(), r0), 45.f) << "the propeller spins";
  Frames(200);  // 10 s
  EXPECT_GT(Vec::Distance(plane->transform()->position(), p0), 100.f);
  EXPECT_GT(plane->transform()->position().y, 80.f);
  EXPECT_TRUE(plane->transform()->Find("Body/Beacon")->gameObject()->activeSelf()) << "lit once under way";
  Frames(100);
  EXPECT_GT(Vec::Distance(balloon->transform()->position(), b0), 2.f);
}

}  // namespace
