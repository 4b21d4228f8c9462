// A bus that came to grief is put back on the road: on its side (or roof) for a few seconds, or
// fallen below the ground, it is set down at rest on the nearest lane, facing along it, and that
// counts as no crash.
#include "VehicleFixture.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/BusRecovery.h"

using namespace engine;
using game::BusRecovery;
using game::CarControllerV22;

namespace {

class Recovery : public VehicleFixture {
 protected:
  void SetUp() override {
    VehicleFixture::SetUp();
    Ground();
    car = game::BuildPlayerBus(0, nullptr);
    rescue = car->gameObject()->AddComponent<BusRecovery>();
    // One road along +X at z = 40: its two lanes, 1.75 m either side, the right-hand one eastbound.
    rescue->lanes = BusRecovery::LanesOf({{Vector3(-100, 0, 40), Vector3(100, 0, 40)}}, 3.5f);
    PlayerPrefs::SetInt("Health", 0);
    Steps(20);
  }
  static float Tilt(const CarControllerV22* c) { return Vec::Angle(c->transform()->up(), Vec::up); }
  CarControllerV22* car = nullptr;
  BusRecovery* rescue = nullptr;
};

TEST_F(Recovery, LanesKeepToTheRightOfTheirWay) {
  ASSERT_EQ(rescue->lanes.size(), 2u);
  // Eastbound (+X): right is -Z; westbound: +Z.
  EXPECT_NEAR(rescue->lanes[0].points.front().z, 38.25f, 1e-4f);
  EXPECT_LT(rescue->lanes[0].points.front().x, rescue->lanes[0].points.back().x);
  EXPECT_NEAR(rescue->lanes[1].points.front().z, 41.75f, 1e-4f);
  EXPECT_GT(rescue->lanes[1].points.front().x, rescue->lanes[1].points.back().x);
}

TEST_F(Recovery, OnItsSideForAFewSecondsItIsPutBackOnTheNearestLane) {
  car->transform()->set_position({10, 1.5f, 36});
  car->transform()->set_rotation(Quat::Euler(0, 80, 90));  // on its side, nose roughly east
  car->body()->set_velocity(Vector3(0.f));
  Seconds(1.5f);
  EXPECT_GT(Tilt(car), 60.f) << "still lying there: a moment on its side is not yet trouble";
  EXPECT_EQ(rescue->recoveries, 0);
  Seconds(3.f);
  EXPECT_EQ(rescue->recoveries, 1);
  Seconds(1.f);
  EXPECT_LT(Tilt(car), 5.f) << "upright on its wheels";
  Vector3 p = car->transform()->position();
  EXPECT_NEAR(p.z, 38.25f, 0.3f) << "on the eastbound lane, the nearest";
  EXPECT_NEAR(p.x, 10.f, 0.5f);
  EXPECT_NEAR(Mathf::DeltaAngle(car->transform()->eulerAngles().y, 90.f), 0.f, 3.f) << "facing along the lane";
  EXPECT_LT(glm::length(car->body()->velocity()), 0.5f);
  EXPECT_EQ(PlayerPrefs::GetInt("Health"), 0) << "a recovery is not a crash";
  EXPECT_TRUE(Log::Contains("bus recovered onto the road"));
}

TEST_F(Recovery, OnItsRoofItIsPutBackToo) {
  car->transform()->set_position({-30, 3.f, 43});
  car->transform()->set_rotation(Quat::Euler(0, 270, 180));
  Seconds(5.f);
  EXPECT_EQ(rescue->recoveries, 1);
  EXPECT_NEAR(car->transform()->position().z, 41.75f, 0.3f) << "the westbound lane is nearer";
  EXPECT_NEAR(Mathf::DeltaAngle(car->transform()->eulerAngles().y, 270.f), 0.f, 3.f);
}

TEST_F(Recovery, FallenBelowTheGroundItIsPutBackWithinASecondOrTwo) {
  car->transform()->set_position({5, -8.f, 0});
  Seconds(1.5f);
  EXPECT_EQ(rescue->recoveries, 1);
  Seconds(1.f);
  EXPECT_GT(car->transform()->position().y, -0.5f);
  EXPECT_NEAR(car->transform()->position().z, 38.25f, 0.3f);
}

TEST_F(Recovery, AnUprightBusOnTheRoadIsLeftAlone) {
  Key(KeyCode::UpArrow, true);
  Seconds(3.f);
  Key(KeyCode::UpArrow, false);
  Seconds(3.f);
  EXPECT_EQ(rescue->recoveries, 0);
}

}  // namespace
