// Every bus of the catalogue on the real physics: pulls away to a speed value of 60 and stops again,
// and takes a right-angle turn at 25 without tipping. The figures are printed for the tuning notes.
#include <cstdio>

#include "VehicleFixture.h"
#include "game/vehicle/BusCatalogue.h"

using namespace engine;
using game::CarControllerV22;

namespace {

class BusDrive : public VehicleFixture, public ::testing::WithParamInterface<int> {
 protected:
  CarControllerV22* Spawn() {
    Ground();
    CarControllerV22* car = game::BuildPlayerBus(GetParam(), nullptr);
    Steps(40);  // settle on the springs
    return car;
  }
  static float Tilt(const CarControllerV22* car) {
    return Vec::Angle(car->transform()->up(), Vec::up);
  }
};

TEST_P(BusDrive, PullsAwayToSixtyAndStopsOnAFlatRoad) {
  CarControllerV22* car = Spawn();
  ASSERT_NE(car, nullptr);
  ASSERT_LT(car->Speed, 1.f);
  Vector3 start = car->transform()->position();
  Key(KeyCode::UpArrow, true);
  float t = 0.f, maxTilt = 0.f;
  while (car->Speed < 60.f && t < 30.f) {
    Steps(1);
    t += kStep;
    maxTilt = std::max(maxTilt, Tilt(car));
  }
  Key(KeyCode::UpArrow, false);
  EXPECT_GE(car->Speed, 60.f) << "did not reach 60 in 30 s";
  EXPECT_LT(t, 15.f) << "a bus should reach town speed within seconds";
  // Straight line: the bus kept its heading.
  Vector3 run = car->transform()->position() - start;
  EXPECT_LT(std::fabs(run.x), 0.05f * std::fabs(run.z) + 0.5f);

  Vector3 brakeAt = car->transform()->position();
  Key(KeyCode::DownArrow, true);
  float tb = 0.f;
  while (car->Speed > 0.5f && tb < 20.f) {
    Steps(1);
    tb += kStep;
    maxTilt = std::max(maxTilt, Tilt(car));
  }
  Key(KeyCode::DownArrow, false);
  float dist = Vec::Distance(car->transform()->position(), brakeAt);
  EXPECT_LE(car->Speed, 0.5f);
  // From 20 m/s: an average of at least 4 m/s², firm for a bus full of children.
  EXPECT_LT(dist, 50.f) << "braking from 60 should be firm";
  EXPECT_GT(dist, 5.f) << "a stop that short would throw the children about";
  EXPECT_LT(maxTilt, 8.f);
  std::printf("[bus %d %s] 0-60: %.2f s, 60-0: %.1f m in %.2f s, max tilt %.1f deg\n", GetParam(),
              game::BusCatalogue()[static_cast<size_t>(GetParam())].name.c_str(), t, dist, tb, maxTilt);
}

TEST_P(BusDrive, TurnsThroughARightAngleAtTwentyFiveWithoutTipping) {
  CarControllerV22* car = Spawn();
  ASSERT_NE(car, nullptr);
  // Up to 25 on the throttle, then hold it there while steering right.
  float t = 0.f;
  float yaw0 = car->transform()->eulerAngles().y;
  bool steering = false;
  float maxTilt = 0.f, turned = 0.f;
  float lastYaw = yaw0;
  while (t < 40.f && turned < 90.f) {
    bool gas = car->Speed < 25.f;
    Key(KeyCode::UpArrow, gas);
    if (!steering && car->Speed >= 24.f) {
      steering = true;
      Key(KeyCode::RightArrow, true);
    }
    Steps(1);
    t += kStep;
    float yaw = car->transform()->eulerAngles().y;
    turned += Mathf::DeltaAngle(lastYaw, yaw);
    lastYaw = yaw;
    maxTilt = std::max(maxTilt, Tilt(car));
    if (steering) {
      EXPECT_GT(car->Speed, 15.f) << "speed dropped to " << car->Speed << " at t=" << t;
    }
    if (HasFailure()) break;
  }
  Key(KeyCode::RightArrow, false);
  Key(KeyCode::UpArrow, false);
  EXPECT_GE(turned, 90.f) << "the bus turned right through a right angle";
  EXPECT_LT(maxTilt, 12.f) << "rolled over or nearly";
  Seconds(2.f);
  EXPECT_LT(Tilt(car), 3.f);
  for (auto* w : {car->Wheel_FL, car->Wheel_FR, car->Wheel_RL, car->Wheel_RR}) EXPECT_TRUE(w->isGrounded());
  std::printf("[bus %d] right angle at 25: max tilt %.1f deg\n", GetParam(), maxTilt);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, BusDrive, ::testing::Range(0, 10));

}  // namespace
