// Ray-cast wheels on the test rigs.
#include <cmath>

#include "PhysicsTestSupport.h"

namespace physics_test {

// Drives simulated cars and buses on a flat ground and checks where the ray-cast wheels hold,
// steer, slide or slow them. A test usually builds the ground, then the rig, lets it run for a
// second or more so that the springs settle, and records a starting pose before it applies torque,
// brake, steer or force. Results are read back from the body's motion and from the wheels' ground
// hits, world poses and rpm. Limits are tolerances around a physical expectation, not recorded
// values, so retuning the rigs or the wheel model may move a result across one.
class WheelFixture : public PhysicsFixture {
 protected:
  // Local displacement since `from`, in the car's starting frame.
  static Vector3 Local(const VehicleTestRig& car, Vector3 from, Quaternion startRot) {
    // The inverse start rotation undoes the car's initial yaw, so z is travel along its first
    // heading and x is sideways drift, whatever way it faced in the world.
    return glm::inverse(startRot) * (car.position() - from);
  }
};

TEST(WheelFrictionCurveShape, RisesPeaksFallsAndFlattens) {
  // The first four numbers are two points on the curve, slip 0.4 giving 1 and slip 0.8 giving 0.5,
  // as the checks below confirm.
  WheelFrictionCurve c{0.4f, 1.f, 0.8f, 0.5f, 1.f};
  EXPECT_FLOAT_EQ(c.Evaluate(0.f), 0.f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.4f), 1.f);
  // Slip has a sign but the curve is symmetric: it returns a magnitude.
  EXPECT_FLOAT_EQ(c.Evaluate(-0.4f), 1.f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.8f), 0.5f);
  EXPECT_FLOAT_EQ(c.Evaluate(5.f), 0.5f);
  float prev = 0.f;
  for (float s = 0.02f; s <= 0.4f; s += 0.02f) {  // rising, steepest at the start
    EXPECT_GT(c.Evaluate(s), prev);
    prev = c.Evaluate(s);
  }
  // A straight line to the peak would give 0.05 / 0.4 = 0.125 here, so passing 0.2 demands a curve
  // that is steeper at the start.
  EXPECT_GT(c.Evaluate(0.05f), 0.2f);
  for (float s = 0.42f; s <= 0.8f; s += 0.02f) {
    // The small slack lets a step that is level up to float rounding pass. The first comparison is
    // against the last value of the rising loop.
    EXPECT_LT(c.Evaluate(s), prev + 1e-6f);
    prev = c.Evaluate(s);
  }
}

TEST_F(WheelFixture, SettlesOnItsSpringsAtTheTargetPosition) {
  Ground();
  VehicleTestRig car;
  Seconds(3.f);
  float travel = car.wheels[0]->suspensionDistance;
  for (auto* w : car.wheels) {
    ASSERT_TRUE(w->isGrounded());
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_NEAR(hit.normal.y, 1.f, 1e-4f);
    EXPECT_EQ(hit.collider, GameObject::Find("Ground")->GetComponent<BoxCollider>());
    Vector3 pos;
    Quaternion rot;
    w->GetWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, w->radius, 0.02f);  // wheel centre one radius above the road
    // The spring's extension is the height of the mount above the wheel centre. The rig should
    // rest at half of its travel.
    float ext = w->transform()->TransformPoint(w->center).y - pos.y;
    EXPECT_NEAR(ext, 0.5f * travel, 0.03f);
    // At rest each spring carries the weight of its share of the body, so the contact force is
    // sprung mass times gravity, within 5%.
    EXPECT_NEAR(hit.force, w->sprungMass() * 9.81f, 0.05f * w->sprungMass() * 9.81f);
  }
  float total = 0.f;
  for (auto* w : car.wheels) total += w->sprungMass();
  // The four shares must add up to the whole body, or the car would be held up by too much or too
  // little force.
  EXPECT_NEAR(total, car.body->mass, 1.f);
}

TEST_F(WheelFixture, SprungMassFollowsTheCentreOfMass) {
  Ground();
  VehicleTestRig car;
  car.body->set_centerOfMass({0, 0.3f, 0.65f});  // a quarter of the wheelbase towards the front
  Seconds(1.f);
  // With a 2.6 m wheelbase and the centre 0.65 m ahead of the middle, the front axle carries (1.3
  // + 0.65) / 2.6 = 0.75 of the mass, or 562.5 kg a wheel. The rear wheels get 187.5 kg each.
  EXPECT_NEAR(car.wheels[0]->sprungMass(), 1500.f * 0.75f / 2.f, 5.f);
  EXPECT_NEAR(car.wheels[2]->sprungMass(), 1500.f * 0.25f / 2.f, 5.f);
}

TEST_F(WheelFixture, MotorTorqueDrivesForwardInTheCarsFrame) {
  Ground();
  // Must match the 30 degree yaw given to the rig below, because Local uses it to undo that yaw.
  Quaternion start = Quat::Euler(0, 30, 0);
  VehicleTestRig car(VehicleSpec(), {0, 0, 0}, 30.f);
  Seconds(1.f);
  Vector3 from = car.position();
  car.Motor(400.f);
  Seconds(4.f);
  Vector3 d = Local(car, from, start);
  EXPECT_GT(d.z, 10.f);
  // The drift allowance scales with the distance: after 10 m forward, up to 0.5 m sideways passes.
  EXPECT_LT(std::fabs(d.x), 0.05f * d.z);
  EXPECT_GT(car.forwardSpeed(), 4.f);
  EXPECT_GT(car.wheels[2]->rpm(), 0.f);
  // Rolling, not spinning: surface speed close to road speed.
  float surface = car.wheels[2]->rpm() * 2.f * Mathf::PI / 60.f * car.wheels[2]->radius;
  // Revolutions a minute become metres a second through 2 pi / 60 times the radius. A gap of up to
  // 15% is left for the slip that the drive force needs.
  EXPECT_NEAR(surface, car.forwardSpeed(), 0.15f * car.forwardSpeed());
  car.Motor(-400.f);
  // Twice as long as the forward run, since the car has to lose its forward speed before it can
  // back up.
  Seconds(8.f);
  EXPECT_LT(car.forwardSpeed(), -1.f);  // and backwards when reversed
}

TEST_F(WheelFixture, BrakesStopTheCarAndHoldIt) {
  Ground();
  VehicleTestRig car;
  Seconds(1.f);
  car.Motor(500.f);
  Seconds(3.f);
  float v0 = car.forwardSpeed();
  // Without this a car that never moved would pass the braking checks.
  ASSERT_GT(v0, 5.f);
  car.Motor(0.f);
  car.Brake(3000.f);
  Seconds(4.f);
  EXPECT_LT(std::fabs(car.forwardSpeed()), 0.02f);
  // The wheels must be locked at exactly zero, while the body's speed above gets a small
  // tolerance.
  for (auto* w : car.wheels) EXPECT_EQ(w->rpm(), 0.f);
  Vector3 held = car.position();
  Seconds(3.f);
  EXPECT_LT(Vec::Distance(held, car.position()), 0.005f);
}

// The steer angle is in degrees, positive to the right, and the sign picks which pair of limits
// the test applies.
struct SteerCase {
  const char* name;
  float steer;
  int sign;  // of the heading change
};

class Steering : public WheelFixture, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(Steering, TurnsTheWayTheWheelsPoint) {
  Ground();
  VehicleTestRig car;
  Seconds(1.f);
  Vector3 from = car.position();
  car.Motor(300.f);
  car.Steer(GetParam().steer);
  Seconds(3.f);
  Vector3 d = car.position() - from;
  // With x first, the angle is measured from +z towards +x, so a displacement to the right is
  // positive: equal x and z give 45 degrees.
  float heading = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
  // Brings the yaw into a signed range, so that a left turn read as 350 degrees becomes -10 and
  // can be compared with zero.
  float yaw = Mathf::DeltaAngle(0.f, car.root->transform()->eulerAngles().y);
  // On a curve the line from start to end turns less than the car itself does, hence the smaller
  // limit for heading than for yaw.
  if (GetParam().sign < 0) {
    EXPECT_LT(heading, -5.f);
    EXPECT_LT(yaw, -10.f);
  } else {
    EXPECT_GT(heading, 5.f);
    EXPECT_GT(yaw, 10.f);
  }
  // The front wheels' pose shows the steer.
  Vector3 pos;
  Quaternion rot;
  car.wheels[0]->GetWorldPose(pos, rot);
  // The axle (wheel's right) is free of the spin about it.
  Vector3 axle = rot * Vec::right, carFwd = car.root->transform()->forward();
  // For a steer angle a, the axle in the car's frame is (cos a, 0, -sin a), so negating the
  // forward part gives a back. At 20 degrees the parts are about 0.94 and -0.34.
  float rel = std::atan2(-glm::dot(axle, carFwd), glm::dot(axle, car.root->transform()->right()));
  EXPECT_NEAR(rel * Mathf::Rad2Deg, GetParam().steer, 1.f);
}

INSTANTIATE_TEST_SUITE_P(Directions, Steering,
                         ::testing::Values(SteerCase{"Left", -20.f, -1}, SteerCase{"Right", 20.f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SlideCase {
  const char* name;
  float sidewaysStiffness;
  bool slides;
};

class SidewaysGrip : public WheelFixture, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SidewaysGrip, LateralPushSlidesOnlyWithoutGrip) {
  Ground();
  VehicleTestRig car;
  // Set on every wheel before the car settles, so the whole run uses the same grip.
  for (auto* w : car.wheels) w->sidewaysFriction.stiffness = GetParam().sidewaysStiffness;
  Seconds(1.f);
  Vector3 from = car.position();
  for (int i = 0; i < 33; ++i) {  // a second of shove from the right
    // The force is applied again before each step to keep up the push. On the 1500 kg car it gives
    // 4 m/s², which is about 2 m in the first second without grip.
    car.body->AddForce({-6000.f, 0, 0});
    Steps(1);
  }
  Seconds(1.f);
  // The push is towards -x, so this difference is positive when the car slides with it.
  float slid = from.x - car.position().x;
  if (GetParam().slides)
    EXPECT_GT(slid, 1.f);
  else
    EXPECT_LT(std::fabs(slid), 0.02f);
  EXPECT_LT(std::fabs(car.position().z - from.z), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Stiffness, SidewaysGrip,
                         ::testing::Values(SlideCase{"NoGrip", 0.f, true}, SlideCase{"Grip", 1.f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WheelFixture, BigTorqueSpinsTheWheelWithForwardSlip) {
  Ground();
  VehicleTestRig car;
  Seconds(1.f);
  // Only the rear pair is driven, which leaves the front wheels as a rolling reference in the same
  // run.
  car.wheels[2]->motorTorque = 6000.f;  // far past what the tyre can put down
  car.wheels[3]->motorTorque = 6000.f;
  car.Brake(0.f);
  Seconds(0.3f);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
  // Beyond the extremum slip the tyre is past the peak of its friction curve, so it is spinning
  // rather than gripping.
  EXPECT_GT(hit.forwardSlip, car.wheels[2]->forwardFriction.extremumSlip);
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
  EXPECT_LT(std::fabs(hit.forwardSlip), 0.05f);  // the undriven front rolls along
  float surface = car.wheels[2]->rpm() * 2.f * Mathf::PI / 60.f * car.wheels[2]->radius;
  EXPECT_GT(surface, car.forwardSpeed() + 1.f);
}

TEST_F(WheelFixture, LiftedCarIsNotGrounded) {
  Ground();
  VehicleTestRig car;
  Seconds(1.f);
  for (auto* w : car.wheels) EXPECT_TRUE(w->isGrounded());
  car.root->transform()->set_position(car.position() + Vector3(0, 5, 0));
  // The wheels still hold their last contact after the move; a step has to run before they find
  // the ground out of reach.
  Steps(1);
  WheelHit hit;
  for (auto* w : car.wheels) {
    EXPECT_FALSE(w->isGrounded());
    EXPECT_FALSE(w->GetGroundHit(hit));
    Vector3 pos;
    Quaternion rot;
    w->GetWorldPose(pos, rot);  // hanging at full droop
    EXPECT_NEAR(w->transform()->TransformPoint(w->center).y - pos.y, w->suspensionDistance, 1e-3f);
  }
}

TEST_F(WheelFixture, WheelRayIgnoresTheCarsOwnColliders) {
  Ground();
  VehicleTestRig car;
  // A skirt right under the mounts, on the car itself.
  GameObject* skirt = GameObject::Create("Skirt", car.root->transform());
  skirt->transform()->set_localPosition({0, 0.3f, 0});
  // The box lies across the wheel rays. If a ray stopped at the car's own collider, the hit below
  // would name the skirt instead of the ground.
  skirt->AddComponent<BoxCollider>()->set_size({2.f, 0.05f, 3.f});
  Seconds(2.f);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(hit));
  EXPECT_EQ(hit.collider->name(), "Ground");
}

struct ParkCase {
  const char* name;
  bool bus;
  float brake;
};

class Parked : public WheelFixture, public ::testing::WithParamInterface<ParkCase> {};

TEST_P(Parked, StaysStillWithBrakesOn) {
  Ground();
  // An offset and turned pose shows that holding still doesn't depend on standing at the origin or
  // along a world axis.
  VehicleTestRig car(GetParam().bus ? VehicleTestRig::Bus() : VehicleSpec(), {3, 0, -2}, 15.f);
  car.Brake(GetParam().brake);
  // The settling motion is left out of the measurement; the ten seconds after it expose slow
  // creep.
  Seconds(2.f);
  Vector3 settled = car.position();
  Quaternion rot = car.root->transform()->rotation();
  Seconds(10.f);
  EXPECT_LT(Vec::Distance(settled, car.position()), 0.005f);
  EXPECT_LT(Quat::Angle(rot, car.root->transform()->rotation()), 0.05f);
  EXPECT_LT(glm::length(car.body->velocity()), 0.005f);
  for (auto* w : car.wheels) EXPECT_TRUE(w->isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Vehicles, Parked,
                         ::testing::Values(ParkCase{"Car", false, 1500.f}, ParkCase{"Bus", true, 20000.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WheelFixture, ParkedBusResistsAShoveWithBrakes) {
  Ground();
  VehicleTestRig bus(VehicleTestRig::Bus());
  bus.Brake(20000.f);
  Seconds(2.f);
  Vector3 settled = bus.position();
  for (int i = 0; i < 33; ++i) {  // 5 kN along its length, well under the tyres' grip
    bus.body->AddForce({0, 0, 5000.f});
    Steps(1);
  }
  Seconds(1.f);
  // Includes the second after the push, so a bus that keeps creeping once the force has ended
  // fails too.
  EXPECT_LT(Vec::Distance(settled, bus.position()), 0.01f);
}

// A wheel loses energy as it rolls: a car left rolling slowly with nothing driving or braking it
// comes to rest, wheels at exactly 0 rpm, forward or backward; without losses it would roll on.
struct RollCase {
  const char* name;
  float speed;  // m/s along the car's forward
  float rolling, damping;
  bool stops;
};

class SlowRolling : public WheelFixture, public ::testing::WithParamInterface<RollCase> {};

TEST_P(SlowRolling, DiesOutOnlyWithLosses) {
  const RollCase& c = GetParam();
  Ground();
  VehicleTestRig car(VehicleTestRig::Bus());
  for (auto* w : car.wheels) {
    w->rollingResistance = c.rolling;
    w->dampingRate = c.damping;
  }
  Seconds(1.f);
  // Only the body is given a speed here; the wheels have to pick up theirs from the road.
  car.body->set_velocity({0, 0, c.speed});
  Seconds(12.f);
  if (c.stops) {
    EXPECT_LT(std::fabs(car.forwardSpeed()), 0.01f);
    for (auto* w : car.wheels) EXPECT_EQ(w->rpm(), 0.f) << w->gameObject()->name;
  } else {
    // The speed is compared by size because this case rolls backward: from -0.4 m/s more than 0.2
    // must remain.
    EXPECT_GT(std::fabs(car.forwardSpeed()), 0.5f * std::fabs(c.speed));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowRolling,
                         ::testing::Values(RollCase{"Backward", -0.4f, 0.012f, 0.25f, true},
                                           RollCase{"Forward", 1.f, 0.012f, 0.25f, true},
                                           RollCase{"BackwardNoLosses", -0.4f, 0.f, 0.f, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(WheelFixture, LossesSlowAFastCarMoreThanASlowOne) {
  // Driveline damping grows with speed: from 20 m/s the first second costs more than from 5 m/s.
  float lost[2];
  float from[2] = {5.f, 20.f};
  for (int k = 0; k < 2; ++k) {
    // Each pass needs its own world, otherwise the second bus would share it with what the first
    // pass left. The reset and the new physics world come before the ground and the rig are built.
    Engine::Reset();
    PhysicsWorld::Install();
    Ground();
    VehicleTestRig car(VehicleTestRig::Bus());
    for (auto* w : car.wheels) w->dampingRate = 15.f;
    Seconds(1.f);
    car.body->set_velocity({0, 0, from[k]});
    // Spinning the wheels at v / r makes them roll without slip from the start. Otherwise the road
    // would spend body speed on spinning them up, and that would count as loss.
    for (auto* w : car.wheels) w->omega_ = from[k] / w->radius;
    Seconds(1.f);
    lost[k] = from[k] - car.forwardSpeed();
  }
  // A loss that ignored speed would give a ratio near 1 and one proportional to speed a ratio near
  // 4, so a factor of 2 separates the two.
  EXPECT_GT(lost[1], 2.f * lost[0]);
}

TEST_F(WheelFixture, ReverseGearLimitsBackwardSpeedOnly) {
  Ground();
  VehicleTestRig car(VehicleTestRig::Bus());
  for (auto* w : car.wheels) w->reverseSpeedLimit = 4.f;
  Seconds(1.f);
  car.Motor(-4000.f);
  Seconds(15.f);
  EXPECT_LT(car.forwardSpeed(), -3.f) << "reverses";
  // The extra 0.05 m/s is tolerance around the limit of 4.
  EXPECT_GT(car.forwardSpeed(), -4.05f) << "but no faster than the gear allows";
  car.Motor(4000.f);
  Seconds(15.f);
  // The bus starts this run rolling backward, so it has to stop first and then pass well beyond 4
  // m/s, which a limit on both directions would prevent.
  EXPECT_GT(car.forwardSpeed(), 10.f) << "forward is not limited by the reverse gear";
}

}  // namespace physics_test
