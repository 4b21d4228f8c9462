// Cars that start part-way along their route, and the volumes that hold traffic back or switch it off.
#include <gtest/gtest.h>

#include "game/vehicle/BusBody.h"
#include "game/world/WorldProps.h"
#include "tests/traffic/TrafficFixture.h"

namespace {
using namespace engine;
using game::AIDriverController;

class StartPosition : public TrafficFixture {
 protected:
  // An eight-waypoint lap; the car is put somewhere else first, to see whether it is moved.
  AIDriverController* Car(int startWaypoint) {
    auto r = Straight(8, 15.f, 40, true);
    r.cars = {{"Car1", "AI_4", 1, "#884422"}};
    AIDriverController* d = Build(r)[0];
    auto* s = d->GetComponent<game::SetStartPosition>();
    s->startWaypoint = startWaypoint;
    s->heightOffset = 2;
    d->transform()->set_position({20.f, 0.5f, -30.f});
    d->currentWaypoint = 0;
    return d;
  }
};

TEST_F(StartPosition, Choices) {
  struct Case {
    int start;
    bool moved;
    int next;
  };
  // 0 or less: stays; inside the route: on it, heading for the next; on the last: heading for the first.
  for (Case c : {Case{0, false, 0}, Case{-3, false, 0}, Case{3, true, 4}, Case{7, true, 0}}) {
    SCOPED_TRACE(c.start);
    AIDriverController* d = Car(c.start);
    Steps(1);
    ASSERT_EQ(d->waypoints.size(), 8u);
    if (c.moved) {
      Transform* w = d->waypoints[static_cast<size_t>(c.start)];
      EXPECT_LT(Vec::Distance(d->transform()->position(), w->position() + Vector3(0, 2.f, 0)), 0.2f);
      EXPECT_LT(Quat::Angle(d->transform()->rotation(), w->rotation()), 1.f);
    } else {
      EXPECT_LT(Vec::Distance(d->transform()->position(), {20.f, 0.5f, -30.f}), 0.2f);
    }
    EXPECT_EQ(d->currentWaypoint, c.next);
    GameObject::Destroy(d->gameObject());
    GameObject::Destroy(GameObject::Find("Waypoints_AI_1"));
    Steps(1);
  }
}

TEST_F(StartPosition, PastTheEndIsReportedAndTheCarStays) {
  AIDriverController* d = Car(8);
  Steps(1);
  EXPECT_TRUE(Log::Contains("StartWaypoint number is to high. Maximum is7)."));
  EXPECT_LT(Vec::Distance(d->transform()->position(), {20.f, 0.5f, -30.f}), 0.2f);
  EXPECT_EQ(d->currentWaypoint, 0);
}

class TrafficProps : public TrafficFixture {};

TEST_F(TrafficProps, HeldBackUntilTheBusArrivesAndSwitchedOffAtTheEnd) {
  game::LevelData level;
  auto r = Straight(12, 15.f, 40);
  r.cars = {{"Car1", "AI_1", 1, "#123456"}};
  level.traffic.push_back(r);
  game::TrafficRelease release;
  release.trigger = game::Box{"Release", {5.f, 1.5f, 0.f}, {3.f, 3.f, 3.f}, 0.f};
  release.cars.push_back("Car1");
  level.trafficReleases.push_back(release);
  level.trafficRemovals.push_back(game::Box{"Removal", {0.f, 1.5f, 90.f}, {4.f, 3.f, 3.f}, 0.f});
  auto cars = Load({level});
  ASSERT_EQ(cars.size(), 1u);
  GameObject* car = cars[0];
  Steps(2);
  EXPECT_FALSE(car->activeSelf()) << "held back on the first frame";
  Seconds(2.f);
  EXPECT_FALSE(car->activeSelf());

  // The bus drives into the release volume: the car sets off from where it was placed.
  game::BusParts parts;
  GameObject* bus = game::BuildBusBody(0, nullptr, true, parts);
  parts.body->isKinematic = true;
  bus->transform()->set_position({5.f, 0.f, -30.f});
  Steps(2);
  bus->transform()->set_position({5.f, 0.f, 0.f});
  Steps(2);
  EXPECT_TRUE(car->activeSelf());
  // It drives down its route into the removal volume, which switches it off.
  bool removed = false;
  for (int i = 0; i < static_cast<int>(40.f / kStep) && !removed; ++i) {
    Steps(1);
    removed = !car->activeSelf();
  }
  EXPECT_TRUE(removed);
  EXPECT_GT(car->transform()->position().z, 80.f);
  // The bus coming by again brings it back, where it was switched off.
  bus->transform()->set_position({5.f, 0.f, -60.f});
  Steps(5);
  bus->transform()->set_position({5.f, 0.f, 0.f});
  Steps(1);
  EXPECT_TRUE(car->activeSelf());
  EXPECT_GT(car->transform()->position().z, 80.f);
}

}  // namespace
