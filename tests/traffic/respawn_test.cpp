// Putting stuck traffic back on its route: the timer, where the car goes, the one-second hold, the event.
#include <gtest/gtest.h>

#include "game/vehicle/BusBody.h"
#include "tests/traffic/TrafficFixture.h"

namespace {
using namespace engine;
using game::AIDriverController;
using game::AIRespawnController;

class Respawn : public TrafficFixture {
 protected:
  // A car on a straight route with a wall in front of it, so it never reaches its next waypoint.
  AIDriverController* Blocked(int start) {
    auto r = Straight(8, 15.f, 40);
    r.cars = {{"Car1", "AI_2", start, "#00aa00"}};
    AIDriverController* d = Build(r)[0];
    Wall("Wall", d->transform()->position() + Vector3(0.f, 1.f, 5.f), {6.f, 2.f, 0.5f});
    return d;
  }
};

TEST_F(Respawn, HappensInTheFrameTheTimeRunsOut) {
  AIDriverController* d = Blocked(3);
  auto* rs = d->aiRespawnControllerScript;
  // The timer as it stood after the frame before, and what it came to in the frame of the respawn.
  float before = 0.f, reached = -1.f;
  int frames = 0, respawnedAt = -1;
  AIRespawnController::onRespawnWaypoint.Add([&](const game::AIEventArgs&) {
    if (respawnedAt < 0) {
      respawnedAt = frames;
      reached = before + Time::deltaTime;
    }
  });
  while (frames < 400 && respawnedAt < 0) {
    before = rs->lastTimeToReachNextWP;
    ++frames;
    Steps(1, 0.02f);
  }
  ASSERT_GT(respawnedAt, 0);
  EXPECT_LT(before, rs->timeTillRespawn);
  EXPECT_GE(reached, rs->timeTillRespawn);
  EXPECT_NEAR(static_cast<float>(respawnedAt) * 0.02f, 5.f, 0.021f);
  EXPECT_FLOAT_EQ(rs->lastTimeToReachNextWP, 0.f);
  EXPECT_FALSE(rs->isStartingRespawn);
}

TEST_F(Respawn, PutsTheCarOnTheWaypointItPassedFacingAlongTheRoute) {
  AIDriverController* d = Blocked(3);
  Steps(1);
  ASSERT_EQ(d->currentWaypoint, 4);
  // Pushed off the road and turned round: back to waypoint 3 (index), raised by the height offset.
  d->transform()->set_position({6.f, 0.5f, 52.f});
  d->transform()->set_rotation(Quat::Euler(0.f, 140.f, 0.f));
  d->currentAngle = 14.f;
  d->aiRespawnControllerScript->StartRespawn();
  Transform* w = d->waypoints[3];
  EXPECT_EQ(d->aiRespawnControllerScript->currentRespawnPoint, w);
  EXPECT_NEAR(Vec::Distance(d->transform()->position(), w->position() + Vector3(0.f, d->aiRespawnControllerScript->heightOffset, 0.f)), 0.f, 1e-4f);
  EXPECT_LT(Quat::Angle(d->transform()->rotation(), w->rotation()), 0.1f);
  EXPECT_FLOAT_EQ(d->currentAngle, 0.f);
  EXPECT_FLOAT_EQ(d->aiSteerAngle, 0.f);
  // Its waypoint does not change: it heads on for the same one.
  EXPECT_EQ(d->currentWaypoint, 4);
}

TEST_F(Respawn, ApproachingTheFirstWaypointGoesBackToTheLast) {
  AIDriverController* d = Blocked(3);
  Steps(1);
  d->currentWaypoint = 0;
  d->aiRespawnControllerScript->StartRespawn();
  EXPECT_EQ(d->aiRespawnControllerScript->currentRespawnPoint, d->waypoints.back());
}

TEST_F(Respawn, HoldsTheRotationForOneSecond) {
  AIDriverController* d = Blocked(3);
  Steps(1);
  auto* rb = d->GetComponent<Rigidbody>();
  rb->set_velocity({3.f, 0.f, 4.f});
  d->aiRespawnControllerScript->StartRespawn();
  EXPECT_TRUE(rb->freezeRotation);
  EXPECT_LT(glm::length(rb->velocity()), 1e-4f);
  Seconds(0.9f);
  EXPECT_TRUE(rb->freezeRotation);
  Seconds(0.2f);
  EXPECT_FALSE(rb->freezeRotation);
}

TEST_F(Respawn, EveryListenerGetsTheSameRecord) {
  AIDriverController* d = Blocked(5);
  std::vector<game::AIEventArgs> a, b;
  AIRespawnController::onRespawnWaypoint.Add([&](const game::AIEventArgs& e) { a.push_back(e); });
  AIRespawnController::onRespawnWaypoint.Add([&](const game::AIEventArgs& e) { b.push_back(e); });
  Seconds(5.2f);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].name, "Car1");
  EXPECT_EQ(a[0].tag, "AI_2");
  EXPECT_EQ(a[0].currentWaypointIndex, 5);
  EXPECT_EQ(a[0].currentWaypointName, "Waypoint_6");
  EXPECT_EQ(a[0].name, b[0].name);
  EXPECT_EQ(a[0].currentWaypointIndex, b[0].currentWaypointIndex);
  EXPECT_EQ(a[0].position, b[0].position);
  EXPECT_NEAR(Vec::Distance(a[0].position, d->transform()->position()), 0.f, 0.5f);
}

TEST_F(Respawn, ASwitchedOffRespawnerDoesNotCount) {
  AIDriverController* d = Blocked(3);
  Steps(1);
  d->aiRespawnControllerScript->set_enabled(false);
  int respawns = 0;
  AIRespawnController::onRespawnWaypoint.Add([&](const game::AIEventArgs&) { ++respawns; });
  Seconds(8.f);
  EXPECT_EQ(respawns, 0);
}

}  // namespace

namespace {
TEST_F(Respawn, NeverIntoTheBus) {
  AIDriverController* d = Blocked(4);
  Steps(1);
  ASSERT_EQ(d->currentWaypoint, 5);
  game::BusParts parts;
  GameObject* bus = game::BuildBusBody(0, nullptr, true, parts);
  parts.body->isKinematic = true;
  // The bus stands on waypoint 4 (index): the car goes back to the one before.
  bus->transform()->set_position(d->waypoints[4]->position() + Vector3(0.f, 0.f, 3.f));
  int respawns = 0;
  AIRespawnController::onRespawnWaypoint.Add([&](const game::AIEventArgs&) { ++respawns; });
  Seconds(5.2f);
  ASSERT_EQ(respawns, 1);
  EXPECT_EQ(d->aiRespawnControllerScript->currentRespawnPoint, d->waypoints[3]);
  // Buses on every waypoint of the route: the car waits until one has gone.
  for (size_t i = 0; i < d->waypoints.size(); ++i) {
    game::BusParts p;
    GameObject* more = game::BuildBusBody(0, nullptr, true, p);
    p.body->isKinematic = true;
    more->transform()->set_position(d->waypoints[i]->position() + Vector3(2.6f, 0.f, 0.f));
  }
  d->currentWaypoint = 5;
  Seconds(7.f);
  EXPECT_EQ(respawns, 1) << "the car was put into a bus";
  EXPECT_GE(d->aiRespawnControllerScript->lastTimeToReachNextWP, d->aiRespawnControllerScript->timeTillRespawn);
}
}  // namespace
