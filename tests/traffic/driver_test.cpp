// The driver of a traffic car: route by name, speed rules, steering limit, reaching waypoints by
// distance and by trigger, the speed limit of the last waypoint passed, the end of a one-way route,
// and the braking rays.
#include <gtest/gtest.h>

#include <functional>

#include "game/traffic/AIWaypointEditor.h"
#include "game/vehicle/BusBody.h"
#include "tests/traffic/TrafficFixture.h"

namespace {
using namespace engine;
using game::AIDriverController;

class Driver : public TrafficFixture {
 protected:
  // Frames until `done` holds, at most `seconds`; true when it did.
  static bool RunUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
      if (done()) return true;
      Steps(1);
    }
    return done();
  }
  AIDriverController* OneCar(game::TrafficRoute route, int start = 1, const char* tag = "AI_1") {
    route.cars = {{"Car1", tag, start, "#224488"}};
    auto d = Build(route);
    return d.empty() ? nullptr : d[0];
  }
};

TEST_F(Driver, RouteIsFoundByNameAndEndsAtTheFirstMissingNumber) {
  // Without an editor on the car the route is MyWaypoints/MyWaypoint1, 2, ...; the fourth is missing.
  GameObject* folder = GameObject::Create("MyWaypoints");
  for (int n : {1, 2, 3, 5}) {
    GameObject* w = GameObject::Create("MyWaypoint" + std::to_string(n), folder->transform());
    w->transform()->set_position({10.f * static_cast<float>(n), 0.f, n == 2 ? 10.f : 0.f});
  }
  GameObject* car = GameObject::Create("Car");
  auto* driver = car->AddComponent<AIDriverController>();
  driver->useObstacleAvoidance = false;
  Steps(1);
  ASSERT_EQ(driver->waypoints.size(), 3u);
  EXPECT_EQ(driver->waypoints[2]->gameObject()->name, "MyWaypoint3");
  // Each waypoint faces the next, the last one the first.
  auto faces = [](Transform* a, Transform* b) {
    return Vec::Angle(a->forward(), Vec::Normalized(b->position() - a->position())) < 0.5f;
  };
  EXPECT_TRUE(faces(driver->waypoints[0], driver->waypoints[1]));
  EXPECT_TRUE(faces(driver->waypoints[1], driver->waypoints[2]));
  EXPECT_TRUE(faces(driver->waypoints[2], driver->waypoints[0]));

  // With an editor the folder and prefix are its names, the prefix followed by "_".
  auto* other = Build([] {
    auto r = Straight(5);
    r.folder = "Ring";
    r.prefix = "Stop";
    r.cars = {{"Car2", "AI_3", 1, "#ffffff"}};
    return r;
  }())[0];
  Steps(1);
  EXPECT_EQ(other->m_waypointFolder, "Ring");
  EXPECT_EQ(other->m_waypointPreName, "Stop_");
  ASSERT_EQ(other->waypoints.size(), 5u);
  EXPECT_EQ(other->waypoints[0]->gameObject()->name, "Stop_1");
}

TEST_F(Driver, ThrottleAndBrakeFollowTheLimit) {
  AIDriverController* d = OneCar(Straight(8));
  Steps(1);
  auto* rb = d->GetComponent<Rigidbody>();
  struct Case {
    float kmh;
    float motor, brake;
    bool braking;
  };
  // Limit 50: below it the throttle, up to 10 over it coasting, beyond that marked braking, but with
  // nothing ahead the braking rays release the brake.
  const Case cases[] = {{45.f, 1.f, 0.f, false}, {55.f, 0.f, 0.f, false}, {61.f, 0.f, 0.f, true}};
  for (const Case& c : cases) {
    d->m_maxSpeed = 50.f;
    d->aiSpeedPedal = 1.f;
    rb->set_velocity(d->transform()->forward() * (c.kmh / 3.6f));
    d->FixedUpdate();
    EXPECT_FLOAT_EQ(d->m_currentSpeed, c.kmh);
    EXPECT_FLOAT_EQ(d->aiPreMotor->motorInput, c.motor) << c.kmh;
    EXPECT_FLOAT_EQ(d->aiPreMotor->brakeInput, c.brake) << c.kmh;
    EXPECT_EQ(d->m_isBraking, c.braking) << c.kmh;
  }
}

TEST_F(Driver, SteeringLimitNarrowsWithSpeed) {
  AIDriverController* d = OneCar(Straight(8));
  Steps(1);
  d->steerAngle = 20.f;
  d->hsSteerAngle = 5.f;
  d->m_calcMaxSpeed = 100.f;
  for (auto [kmh, limit] : {std::pair{0.f, 20.f}, {50.f, 12.5f}, {100.f, 5.f}, {160.f, 5.f}}) {
    d->m_currentSpeed = kmh;
    d->AI();
    EXPECT_FLOAT_EQ(d->m_currentMaxSteerAngle, limit) << kmh;
  }
  // A waypoint far to the left turns the wheels left, never past the limit.
  d->waypoints[static_cast<size_t>(d->currentWaypoint)]->set_position(d->transform()->position() +
                                                                       Vector3(-30.f, 0.f, 5.f));
  d->m_currentSpeed = 50.f;
  for (int i = 0; i < 20; ++i) d->AI();
  EXPECT_FLOAT_EQ(d->aiSteerAngle, -12.5f);
  EXPECT_FLOAT_EQ(d->aiPreMotor->steerInput, -1.f);
}

TEST_F(Driver, HsSteerAngleAboveTheMotorsLockIsReported) {
  auto r = Straight(4);
  r.cars = {{"Car1", "AI_1", 1, "#224488"}};
  AIDriverController* d = Build(r)[0];
  d->hsSteerAngle = 80.f;
  Steps(1);
  bool logged = false;
  for (const auto& l : Log::Lines())
    logged |= l.find("hsSteerAngle is bigger then aiPreMotor.steerMax. It has to be lower or equal.") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(Driver, ReachesAWaypointByDistance) {
  auto route = Straight(8);
  for (auto& w : route.waypoints) w.trigger = false;
  AIDriverController* d = OneCar(route, 2);
  Steps(1);
  ASSERT_EQ(d->currentWaypoint, 3);
  Transform* w = d->waypoints[3];
  const float reach = std::sqrt(d->m_sqrDistanceToWaypoint);
  // Just outside the reach: still heading for it; just inside: the next one.
  d->transform()->set_position(w->position() - Vector3(0.f, 0.f, reach + 0.3f));
  d->AI();
  EXPECT_EQ(d->currentWaypoint, 3);
  d->transform()->set_position(w->position() - Vector3(0.f, 0.f, reach - 0.3f));
  d->AI();
  EXPECT_EQ(d->currentWaypoint, 4);
  // The respawner's timer starts over at each waypoint.
  EXPECT_FLOAT_EQ(d->aiRespawnControllerScript->lastTimeToReachNextWP, 0.f);
}

TEST_F(Driver, ReachesAWaypointByDrivingThroughItsTrigger) {
  AIDriverController* d = OneCar(Straight(10), 1);
  Steps(1);
  d->m_sqrDistanceToWaypoint = 0.f;  // only the triggers count now
  ASSERT_TRUE(RunUntil([&] { return d->currentWaypoint >= 4; }, 20.f)) << "stuck at " << d->currentWaypoint << " z " << d->transform()->position().z;
  EXPECT_EQ(d->waypoints[3]->gameObject()->layer, 2);  // rays pass through waypoints
}

TEST_F(Driver, TriggersOnlyMoveOnTheirOwnRoutesCarsHeadingForThem) {
  AIDriverController* d = OneCar(Straight(10), 1);
  Steps(1);
  d->m_sqrDistanceToWaypoint = 0.f;
  // A car that names another folder drives through without being moved on.
  d->GetComponent<game::AIWaypointEditor>()->folderName = "Elsewhere";
  Seconds(8.f);
  EXPECT_EQ(d->currentWaypoint, 2);
  // Back on its route, but heading for a waypoint further on: the ones it passes do not count.
  d->GetComponent<game::AIWaypointEditor>()->folderName = "Waypoints_AI_1";
  d->currentWaypoint = 8;
  float z = d->transform()->position().z;
  Seconds(2.f);
  ASSERT_GT(d->transform()->position().z, z + 3.f);
  EXPECT_EQ(d->currentWaypoint, 8);
}

TEST_F(Driver, SpeedLimitIsTheLastWaypointPassed) {
  auto route = Straight(12, 20.f);
  route.waypoints[3].speed = 12;
  for (auto& w : route.waypoints) w.trigger = false;
  AIDriverController* d = OneCar(route, 1);
  Steps(1);
  ASSERT_TRUE(RunUntil([&] { return d->currentWaypoint == 4; }, 30.f));
  EXPECT_FLOAT_EQ(d->m_maxSpeed, 12.f);
  // Over the limit the throttle is off (only the braking rays brake), so the car rolls down toward it.
  const float entry = d->m_currentSpeed;
  ASSERT_GT(entry, 16.f);
  bool throttleOverLimit = false;
  Steps(1);  // the step that reached the waypoint set the throttle by the old limit
  ASSERT_TRUE(RunUntil([&] {
    if (d->currentWaypoint == 4 && d->m_currentSpeed >= 12.f && d->aiPreMotor->motorInput > 0.f) throttleOverLimit = true;
    return d->currentWaypoint == 5;
  }, 30.f));
  EXPECT_FALSE(throttleOverLimit);
  EXPECT_LT(d->m_currentSpeed, entry - 4.f);
  EXPECT_FLOAT_EQ(d->m_maxSpeed, 100.f);
}

TEST_F(Driver, OneWayRouteEndsBrakedAndRaisesTheLastWaypointEvent) {
  auto route = Straight(5, 15.f, 30);
  AIDriverController* d = OneCar(route, 1);
  d->driveMode = AIDriverController::DriveMode::OneWay;
  std::vector<game::AIEventArgs> seen;
  AIDriverController::onLastWaypoint.Add([&](const game::AIEventArgs& e) { seen.push_back(e); });
  Steps(1);
  ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }, 30.f));
  EXPECT_EQ(seen[0].name, "Car1");
  EXPECT_EQ(seen[0].tag, "AI_1");
  EXPECT_EQ(seen[0].currentWaypointIndex, 5);
  EXPECT_EQ(seen[0].currentWaypointName, "Waypoint_5");
  // The road ahead is clear, yet the car stops and stays stopped, and is not put back.
  Seconds(10.f);
  auto* rb = d->GetComponent<Rigidbody>();
  EXPECT_LT(glm::length(rb->velocity()), 0.3f);
  EXPECT_FLOAT_EQ(d->aiPreMotor->brakeInput, 1.f);
  EXPECT_FALSE(d->aiRespawnControllerScript->enabled());
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Driver, LapsStartOverAtTheFirstWaypoint) {
  AIDriverController* d = OneCar(Straight(4, 15.f, 100, true), 3);
  Steps(1);
  ASSERT_EQ(d->driveMode, AIDriverController::DriveMode::Laps);
  ASSERT_EQ(d->currentWaypoint, 0);  // started on the last one
  d->currentWaypoint = 4;
  d->AI();
  EXPECT_EQ(d->currentWaypoint, 0);
}

struct Ahead {
  const char* name;
  int layer;          // -1: the player's bus, -2: another traffic car
  bool trigger;
  float distance;     // metres in front of the sensor origin
  float sideways;
  bool brakes;
};

void PrintTo(const Ahead& a, std::ostream* os) { *os << a.name; }

class BrakingRays : public Driver, public ::testing::WithParamInterface<Ahead> {};

TEST_P(BrakingRays, SeeSolidThingsAhead) {
  const Ahead a = GetParam();
  AIDriverController* d = OneCar(Straight(8, 15.f), 1);
  Steps(1);
  d->tightRayDistance = 35;
  Vector3 at = d->viewPoint->position() + d->transform()->forward() * a.distance + d->transform()->right() * a.sideways;
  if (a.layer == -1) {
    game::BusParts parts;
    GameObject* bus = game::BuildBusBody(0, nullptr, true, parts);
    // Side-on across the lane, as at a junction.
    bus->transform()->set_position({at.x, 0.f, at.z});
    bus->transform()->set_rotation(Quat::Euler(0.f, 90.f, 0.f));
    parts.body->isKinematic = true;
  } else if (a.layer == -2) {
    auto r = Straight(3);
    r.folder = "Other";
    r.cars = {{"Car9", "AI_3", 0, "#000000"}};
    GameObject* car = game::BuildTrafficCar(r.cars[0], r, nullptr, plain);
    car->transform()->set_position({at.x, 0.f, at.z + 2.6f});
    car->GetComponent<Rigidbody>()->isKinematic = true;
  } else {
    Wall("Thing", at, {4.f, 3.f, 0.5f}, a.layer, a.trigger);
  }
  Physics::SyncTransforms();
  d->RaycastLayers();
  EXPECT_EQ(d->aiPreMotor->brakeInput, a.brakes ? 1.f : 0.f);
  EXPECT_EQ(d->aiSpeedPedal, a.brakes ? 0.f : 1.f);
}

const int kScenery = LayerMask::NameToLayer("Scenery");
INSTANTIATE_TEST_SUITE_P(
    Things, BrakingRays,
    ::testing::Values(Ahead{"WallAt20m", 0, false, 20.f, 0.f, true}, Ahead{"WallBeyondTheRays", 0, false, 37.f, 0.f, false},
                      Ahead{"TriggerVolume", 0, true, 10.f, 0.f, false},
                      Ahead{"SceneryOnItsLayer", kScenery, false, 10.f, 0.f, false},
                      Ahead{"WallHalfRight", 0, false, 20.f, 2.4f, true},
                      Ahead{"BusSideOn", -1, false, 12.f, 0.f, true}, Ahead{"CarAhead", -2, false, 12.f, 0.f, true}),
    [](const ::testing::TestParamInfo<Ahead>& i) { return std::string(i.param.name); });

TEST_F(Driver, CarStopsBehindTheBusAndKeepsItsDistance) {
  AIDriverController* d = OneCar(Straight(20, 15.f, 35), 1);
  game::BusParts parts;
  GameObject* bus = game::BuildBusBody(0, nullptr, true, parts);
  bus->transform()->set_position({0.f, 0.f, 120.f});
  parts.body->isKinematic = true;
  auto* rb = d->GetComponent<Rigidbody>();
  float closest = 1e9f;
  bool waited = false;
  for (int i = 0; i < static_cast<int>(25.f / kStep); ++i) {
    Steps(1);
    float gap = (120.f - 5.5f) - (d->transform()->position().z + 2.3f);
    closest = std::min(closest, gap);
    waited |= glm::length(rb->velocity()) < 0.3f && gap < 17.f && d->transform()->position().z > 40.f;
  }
  EXPECT_TRUE(waited) << "the car never stood behind the bus";
  EXPECT_GT(closest, 0.5f) << "the car ran into the bus";
}

}  // namespace
