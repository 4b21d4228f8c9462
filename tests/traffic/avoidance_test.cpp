// Obstacle-avoidance steering: the sensor lines, the turn away in both styles, braking for what is
// close in front, and backing off from what almost touches it.
#include <gtest/gtest.h>

#include "tests/traffic/TrafficFixture.h"

namespace {
using namespace engine;
using game::AIDriverController;
using Mode = AIDriverController::SteeringMode;

class Avoidance : public TrafficFixture {
 protected:
  AIDriverController* Car() {
    auto r = Straight(8, 15.f, 40);
    r.cars = {{"Car1", "AI_1", 1, "#aa0000"}};
    AIDriverController* d = Build(r)[0];
    d->useObstacleAvoidance = true;  // before its first frame, so the sensor points are made
    Steps(1);
    d->m_currentMaxSteerAngle = 20.f;
    return d;
  }
};

TEST_F(Avoidance, SensorPointsAreLaidOutRoundTheCar) {
  AIDriverController* d = Car();
  ASSERT_NE(d->viewPointEndGO, nullptr);
  EXPECT_NEAR(d->m_frontDistanceLength, d->oADistance, 1e-3f);
  EXPECT_NEAR(d->m_leftRightSideDistanceLength, d->oASideDistance, 1e-3f);
  EXPECT_GT(d->m_leftRightDistanceLength, d->oADistance);
  // In avoidance mode a waypoint counts as reached from roadMaxWidth away.
  EXPECT_FLOAT_EQ(d->m_sqrDistanceToWaypoint, d->roadMaxWidth * d->roadMaxWidth);
  ASSERT_NE(d->frontCollider, nullptr);
  EXPECT_EQ(d->frontCollider->gameObject()->name, "ViewPointCollider");
  EXPECT_TRUE(d->viewPointLeftGO->transform()->IsChildOf(d->transform()));
  d->SwitchOaMode(false);
  EXPECT_FLOAT_EQ(d->m_sqrDistanceToWaypoint, d->m_sqrDistanceToWpNoOa);
}

struct Decision {
  const char* name;
  float leftSide, rightSide, left, right, front;
  bool contact, contact2;
  Mode style;
  bool absolute;
  float expected;  // in units of the steering limit A
};

void PrintTo(const Decision& d, std::ostream* os) { *os << d.name; }

class Decisions : public Avoidance, public ::testing::WithParamInterface<Decision> {};

TEST_P(Decisions, TurnAwayFromWhatTheLinesMeet) {
  const Decision c = GetParam();
  AIDriverController* d = Car();
  d->m_leftRightDistanceLength = 10.f;
  d->m_leftRightSideDistanceLength = 3.f;
  d->steerAbsolute = c.absolute;
  float steer = d->SteeringDecision(c.leftSide, c.rightSide, c.left, c.right, c.front, c.contact, c.contact2, c.style);
  EXPECT_NEAR(steer, c.expected * 20.f, 1e-4f);
}

// A = 20; diagonal ratios are distance / 10, side ratios distance / 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decisions,
    ::testing::Values(
        Decision{"NothingAheadDrivesStraight", 0, 0, 0, 0, 0, false, false, Mode::Cautious, false, 0.f},
        Decision{"NothingAheadToughToo", 0, 0, 0, 0, 0, false, false, Mode::Tough, false, 0.f},
        Decision{"RightDiagonalWithSomethingAheadFullLeft", 0, 0, 0, 4, 6, true, false, Mode::Cautious, false, -1.f},
        Decision{"RightDiagonalAloneGradedLeft", 0, 0, 0, 4, 0, false, false, Mode::Cautious, false, -0.6f},
        Decision{"RightDiagonalAloneAbsoluteFullLeft", 0, 0, 0, 4, 0, false, false, Mode::Cautious, true, -1.f},
        Decision{"LeftDiagonalAloneGradedRight", 0, 0, 7, 0, 0, false, false, Mode::Cautious, false, 0.3f},
        Decision{"BothSidesNearerRightDiagonal", 1, 2, 6, 3, 0, false, false, Mode::Cautious, false, -0.7f},
        Decision{"BothSidesNearerLeftDiagonal", 1, 2, 2, 5, 0, false, false, Mode::Cautious, false, 0.8f},
        Decision{"BothSidesEqualKeepsTheLeftStep", 1, 2, 5, 5, 0, false, false, Mode::Cautious, false, 0.f},
        Decision{"ToughRightDiagonalAloneGradedLeft", 0, 0, 0, 4, 0, false, false, Mode::Tough, false, -0.6f},
        Decision{"ToughRightSideBlockedKeepsLeft", 0, 1, 0, 4, 5, true, false, Mode::Tough, false, -1.f},
        Decision{"ToughLeftDiagonalNearerRight", 0, 0, 8, 3, 4, true, false, Mode::Tough, false, 1.f}),
    [](const ::testing::TestParamInfo<Decision>& i) { return std::string(i.param.name); });

TEST_F(Avoidance, CloseFrontHitOnTheSecondLayersBrakesAndPushesDown) {
  AIDriverController* d = Car();
  auto* rb = d->GetComponent<Rigidbody>();
  rb->set_velocity(Vec::zero);
  d->SteeringDecision(0, 0, 0, 0, 8.f, false, true, Mode::Cautious);
  EXPECT_FLOAT_EQ(d->aiSpeedPedal, 0.f);
  EXPECT_FLOAT_EQ(d->aiPreMotor->brakeInput, 1.f);
  EXPECT_NEAR(rb->velocity().y, -500.f / rb->mass, 1e-3f);
  // Further off, or only on the first layers: drive on.
  d->SteeringDecision(0, 0, 0, 0, 12.f, false, true, Mode::Cautious);
  EXPECT_FLOAT_EQ(d->aiSpeedPedal, 1.f);
  EXPECT_FLOAT_EQ(d->aiPreMotor->brakeInput, 0.f);
}

TEST_F(Avoidance, WallRightInFrontBacksTheCarOffUntilTheFrontIsClear) {
  AIDriverController* d = Car();
  GameObject* wall = Wall("Wall", d->viewPoint->position() + d->transform()->forward() * 1.2f, {6.f, 3.f, 0.4f});
  Physics::SyncTransforms();
  // Still rolling: it brakes first.
  d->m_currentSpeed = 8.f;
  d->ObstacleAvoidanceSteering();
  EXPECT_TRUE(d->m_backwardDriving);
  EXPECT_FALSE(d->m_isBackwardDriving);
  EXPECT_FLOAT_EQ(d->aiPreMotor->motorInput, 0.f);
  EXPECT_FLOAT_EQ(d->aiPreMotor->brakeInput, 1.f);
  // Slow enough: reverse at half throttle, steering mirrored.
  d->m_currentSpeed = 1.f;
  d->ObstacleAvoidanceSteering();
  EXPECT_TRUE(d->m_isBackwardDriving);
  EXPECT_FLOAT_EQ(d->aiPreMotor->motorInput, -0.5f);
  EXPECT_FLOAT_EQ(d->aiPreMotor->brakeInput, 0.f);
  // Once backing it keeps backing whatever its speed, until nothing is ahead.
  d->m_currentSpeed = 5.f;
  d->ObstacleAvoidanceSteering();
  EXPECT_FLOAT_EQ(d->aiPreMotor->motorInput, -0.5f);
  wall->SetActive(false);
  Physics::SyncTransforms();
  d->ObstacleAvoidanceSteering();
  EXPECT_FALSE(d->m_backwardDriving);
  d->ObstacleAvoidanceSteering();
  EXPECT_FALSE(d->m_isBackwardDriving);
}

TEST_F(Avoidance, CarSteersRoundABlockOnItsRight) {
  AIDriverController* d = Car();
  // A wall standing into the road ahead on the right: the car turns left.
  Wall("Block", d->transform()->position() + Vector3(2.5f, 1.f, 9.f), {3.f, 2.f, 1.f});
  float x = d->transform()->position().x;
  Seconds(3.f);
  EXPECT_LT(d->transform()->position().x, x - 0.3f);
}

}  // namespace
