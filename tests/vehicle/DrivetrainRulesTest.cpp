// The bus's own rules, on a real bus standing on the road: gears, torque and its limits, the
// differential, drag in the bays, brakes and grip. Operations are called directly after setting
// the wheel speeds and velocity they read, so each case shows exactly the rule it is about.
#include "VehicleFixture.h"
#include "engine/anim/AnimationCurve.h"
#include "game/world/ParkingTrigger.h"

using namespace engine;
using game::CarControllerV22;

namespace {

class BusRules : public VehicleFixture {
 protected:
  // The ground has to exist before the bus is built, and the twenty steps let the bus start up and
  // come to rest on its wheels before a test changes anything.
  void SetUp() override {
    VehicleFixture::SetUp();
    Ground();
    car = game::BuildPlayerBus(0, nullptr);
    Steps(20);
    rb = car->body();
  }
  // The speed value is three times the speed in metres per second, so 60 here sets a velocity of
  // 20 m/s along the bus's heading. Engine() then works out Speed from that velocity.
  void SetSpeedValue(float speedValue) {
    rb->set_velocity(car->transform()->forward() * (speedValue / 3.f));
  }
  CarControllerV22* car = nullptr;
  Rigidbody* rb = nullptr;
};

// ---- gears ----

struct GearCase {
  float speed;
  // The gear before the call matters only when no key exceeds the factor, because then it is kept.
  int before;
  int expected;
};

class Gears : public BusRules, public ::testing::WithParamInterface<GearCase> {};

TEST_P(Gears, HighestKeyWhoseValueExceedsTheTorqueFactor) {
  car->EngineTorqueCurve = AnimationCurve::Linear(0, 1.f, 100, 0.2f);  // keys (0, 1) and (100, 0.2)
  car->EngineTorqueCurve.AddKey(50, 0.6f);                              // now 1.0, 0.6, 0.2
  car->CurrentGear = GetParam().before;
  car->Speed = GetParam().speed;
  // ShiftGears works from the stored Speed, so no velocity is needed. At speed 60 the factor is
  // just under 0.6; keys 0 and 1 lie above it, key 2 at 0.2 does not, and the higher of the two,
  // 1, becomes the gear.
  car->ShiftGears();
  EXPECT_EQ(car->CurrentGear, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Gears,
                         ::testing::Values(GearCase{0.f, 2, 2},     // factor 1: no key above, gear kept
                                           GearCase{10.f, 2, 0},    // just under 1: only key 0 exceeds it
                                           GearCase{60.f, 0, 1},    // under 0.6: keys 0 and 1 exceed it
                                           GearCase{150.f, 0, 1})); // 0.2, held past the last key: key 2 is not above it

TEST_F(BusRules, SecondToLastKeyDividesItsTimeByTheShiftRate) {
  car->EngineTorqueCurve = AnimationCurve{{0, 1.f}, {40, 0.8f}, {80, 0.5f}, {120, 0.3f}};
  // The curve was replaced after the bus had started, so the gears must be set up again from the
  // new keys before Engine() uses them.
  car->GearInit();
  car->maxSpeed = 120.f;
  car->gearShiftRate = 10.f;
  struct {
    int gear;
    float time;
  } cases[] = {{1, 40.f}, {2, 80.f / 10.f}, {3, 120.f}};
  for (auto c : cases) {
    car->CurrentGear = c.gear;
    car->Engine();
    // Gear 1 gives 1 - 40/360, about 0.889. Gear 2, the second to last, first divides 80 by the
    // shift rate of 10 and gives 1 - 8/360, about 0.978. Gear 3 uses its full 120 and gives about
    // 0.667.
    EXPECT_NEAR(car->gearTimeMultiplier, 1.f - c.time / 360.f, 1e-5f) << "gear " << c.gear;
  }
}

// With a single key there is nothing to shift between, so the multiplier stays at 1 and a message
// goes to the log instead of a failure.
TEST_F(BusRules, AFlatCurveIsReportedAndGivesTheNeutralFactor) {
  car->EngineTorqueCurve = AnimationCurve{{0, 1.f}};
  car->GearInit();
  car->Engine();
  EXPECT_FLOAT_EQ(car->gearTimeMultiplier, 1.f);
  EXPECT_TRUE(Log::Contains("You DID NOT CREATE any engine torque curve keys!"));
}

// ---- torque ----

TEST_F(BusRules, NoForwardTorqueAboveMaxSpeedButReverseStillPulls) {
  car->maxSpeed = 60.f;
  SetSpeedValue(70.f);
  car->motorInput = 1.f;
  // The front-left wheel's speed helps decide between forward and reverse drive, so the tests set
  // it by hand. No physics step follows that could overwrite it before Engine() reads it.
  car->Wheel_FL->rpm_ = 300.f;
  car->Engine();
  EXPECT_FLOAT_EQ(car->Wheel_RL->motorTorque, 0.f);
  EXPECT_FLOAT_EQ(car->Wheel_RR->motorTorque, 0.f);

  // Throttle back with the front-left wheel slower than 50 rpm: reverse drive, still under 100.
  car->motorInput = -1.f;
  car->Wheel_FL->rpm_ = 20.f;
  SetSpeedValue(70.f);
  car->Engine();
  EXPECT_TRUE(car->reversing);
  EXPECT_FLOAT_EQ(car->Wheel_RL->motorTorque, -car->EngineTorque);
  EXPECT_FLOAT_EQ(car->Wheel_RR->motorTorque, -car->EngineTorque);

  // At 100 and above reverse gives nothing.
  SetSpeedValue(105.f);
  // Reverse has its own limit, separate from maxSpeed: at 70 it still pulled with maxSpeed at 60,
  // at 105 it no longer does.
  car->Engine();
  EXPECT_FLOAT_EQ(car->Wheel_RL->motorTorque, 0.f);
}

TEST_F(BusRules, ReverseTorqueIsNeitherShapedByTheCurveNorSplit) {
  SetSpeedValue(40.f);  // the curve factor is well below 1 here
  ASSERT_LT(car->EngineTorqueCurve.Evaluate(40.f), 0.95f);
  // Engine() uses the ratios as stored and doesn't work them out again, so these uneven values
  // last through both halves of the test.
  car->differantialRatioLeft = 0.3f;
  car->differantialRatioRight = 0.6f;
  car->motorInput = -0.5f;
  car->Wheel_FL->rpm_ = 0.f;
  car->Engine();
  EXPECT_FLOAT_EQ(car->Wheel_RL->motorTorque, -0.5f * car->EngineTorque);
  EXPECT_FLOAT_EQ(car->Wheel_RR->motorTorque, -0.5f * car->EngineTorque);

  // Forward, the same split and curve do shape it.
  car->motorInput = 1.f;
  car->Wheel_FL->rpm_ = 200.f;
  SetSpeedValue(40.f);
  car->Engine();
  // Speed is read after Engine() has refreshed it. With an engine torque of 1000 and a curve
  // factor of 0.9, the left wheel would get 270 and the right one 540.
  float f = car->EngineTorqueCurve.Evaluate(car->Speed);
  EXPECT_NEAR(car->Wheel_RL->motorTorque, car->EngineTorque * 0.3f * f, 1.f);
  EXPECT_NEAR(car->Wheel_RR->motorTorque, car->EngineTorque * 0.6f * f, 1.f);
}

TEST_F(BusRules, DifferentialRatiosAreOneAtRestAndFavourTheFasterWheel) {
  car->Wheel_RL->rpm_ = 0.f;
  car->Wheel_RR->rpm_ = 0.f;
  // With both wheels at rest the sum of their speeds is zero, and the ratios must still come out
  // as 1 rather than as the result of a division by zero.
  car->Differantial();
  EXPECT_FLOAT_EQ(car->differantialRatioLeft, 1.f);
  EXPECT_FLOAT_EQ(car->differantialRatioRight, 1.f);

  car->Wheel_RL->rpm_ = 100.f;
  car->Wheel_RR->rpm_ = 60.f;  // left turns faster: it keeps its share, the right one loses some
  car->Differantial();
  EXPECT_FLOAT_EQ(car->differantialDifference, -40.f);
  // The difference is right minus left, 60 - 100 = -40, and the sum is 160. The slower right wheel
  // gets 125/160, about 0.78, while the left one stays at the upper limit of 1.
  EXPECT_NEAR(car->differantialRatioRight, (-40.f + 160.f + 5.f) / 160.f, 1e-5f);
  EXPECT_FLOAT_EQ(car->differantialRatioLeft, 1.f);

  // The wheel speeds are unchanged, so a ratio of 1 shows that switching the differential off also
  // clears the earlier 0.78.
  car->useDifferantial = false;
  car->Differantial();
  EXPECT_FLOAT_EQ(car->differantialRatioRight, 1.f);
}

// ---- drag in the bays ----

struct DragCase {
  // The first two flags belong to the pick-up bay and are stored in "stopped"; the last two belong
  // to the drop-off bay and are stored in "stopped2".
  bool s1, s2, s3, s4;
  float speed;
  float expected;  // < 0: the pulling-away rule (acceleration / 30)
};

class Drag : public BusRules, public ::testing::WithParamInterface<DragCase> {};

TEST_P(Drag, HeldOnlyWithBothVolumesOfABay) {
  // The second argument is a null pointer that is never followed; only its type is used, to choose
  // which component to add.
  auto make = [](const char* n, auto* type) {
    GameObject* g = GameObject::Create(n);
    return g->AddComponent<std::remove_pointer_t<decltype(type)>>();
  };
  car->pr = make("Trigger1", static_cast<game::ParkingTrigger*>(nullptr));
  car->pr2 = make("Trigger2", static_cast<game::ParkingTrigger2*>(nullptr));
  car->pr3 = make("Trigger3", static_cast<game::ParkingTrigger*>(nullptr));
  car->pr4 = make("Trigger4", static_cast<game::ParkingTrigger2*>(nullptr));
  const DragCase& c = GetParam();
  car->pr->stopped = c.s1;
  car->pr2->stopped = c.s2;
  car->pr3->stopped2 = c.s3;
  car->pr4->stopped2 = c.s4;
  car->lastVelocity = 0.f;
  SetSpeedValue(c.speed);
  car->Engine();
  // A negative expectation is a marker, not a drag. In that case the drag is the acceleration over
  // 30, kept within 0 and 1: 15 gives 0.5, and 45 gives 1.
  if (c.expected < 0.f)
    EXPECT_NEAR(rb->drag, Mathf::Clamp01(car->acceleration / 30.f), 1e-5f);
  else
    EXPECT_FLOAT_EQ(rb->drag, c.expected);
}

// One volume from each bay, as in the fifth row, doesn't make a bay: the bus gets the ordinary
// 0.04 and not the 500 that holds it.
INSTANTIATE_TEST_SUITE_P(Table, Drag,
                         ::testing::Values(DragCase{true, true, false, false, 10.f, 500.f},
                                           DragCase{false, false, true, true, 10.f, 500.f},
                                           DragCase{true, false, false, false, 10.f, 0.04f},
                                           DragCase{false, false, false, true, 10.f, 0.04f},
                                           DragCase{true, false, true, false, 10.f, 0.04f},
                                           DragCase{false, false, false, false, 10.f, -1.f},
                                           DragCase{false, false, false, false, 120.f, 0.04f}));

// At 120 the ordinary rule would set the drag to 0.04, as in the last row of the table above; with
// a free-ride object set, the odd 0.37 must survive.
TEST_F(BusRules, FreeRideKeepsDragAtHighSpeed) {
  GameObject* free = GameObject::Create("FreeRide");
  car->freeRide = free;
  rb->drag = 0.37f;
  SetSpeedValue(120.f);
  car->Engine();
  EXPECT_FLOAT_EQ(rb->drag, 0.37f);
}

// ---- brakes and grip ----

TEST_F(BusRules, WithoutControlEveryMainWheelGetsALightBrakeWhateverTheInput) {
  car->canControl = false;
  car->motorInput = 1.f;
  car->andHandBrake = true;
  car->FixedUpdate();
  for (auto* w : {car->Wheel_FL, car->Wheel_FR, car->Wheel_RL, car->Wheel_RR}) {
    EXPECT_FLOAT_EQ(w->brakeTorque, car->Brake / 12.f);
    EXPECT_FLOAT_EQ(w->motorTorque, 0.f);
  }
}

struct BrakeCase {
  float motor;
  float flRpm;
  float expectedFactor;  // of Brake
};

class Brakes : public BusRules, public ::testing::WithParamInterface<BrakeCase> {};

TEST_P(Brakes, CoastingAndReverseWhileRolling) {
  car->motorInput = GetParam().motor;
  car->Wheel_FL->rpm_ = GetParam().flRpm;
  // Braking() is called alone, without a physics step, so the wheel speed set above is exactly
  // what it sees.
  car->Braking();
  for (auto* w : {car->Wheel_FL, car->Wheel_FR, car->Wheel_RL, car->Wheel_RR})
    EXPECT_FLOAT_EQ(w->brakeTorque, car->Brake * GetParam().expectedFactor);
}

INSTANTIATE_TEST_SUITE_P(Table, Brakes,
                         ::testing::Values(BrakeCase{0.f, 100.f, 0.1f},    // coasting: engine braking
                                           BrakeCase{0.01f, 100.f, 0.f},   // any forward throttle: none
                                           BrakeCase{-0.5f, 100.f, 0.5f},  // reverse while rolling forward
                                           BrakeCase{-0.5f, 0.f, 0.f},     // stopped: reverse drive takes over
                                           BrakeCase{-0.5f, -20.f, 0.f}));

// Losing grip is immediate, regaining it takes time. The full brake is also uneven: five times
// Brake on the rear wheels, ten times on the front ones.
TEST_F(BusRules, FullBrakeSetsHandbrakeStiffnessAtOnceAndGripReturnsGradually) {
  const float def = car->StiffnessRear;
  car->handbrakeStiffness = 0.3f;
  car->andHandBrake = true;
  car->Braking();
  EXPECT_FLOAT_EQ(car->Wheel_RL->brakeTorque, car->Brake * 5.f);
  EXPECT_FLOAT_EQ(car->Wheel_FR->brakeTorque, car->Brake * 10.f);
  for (auto* w : {car->Wheel_FL, car->Wheel_FR, car->Wheel_RL, car->Wheel_RR})
    EXPECT_FLOAT_EQ(w->sidewaysFriction.stiffness, 0.3f);

  car->andHandBrake = false;
  car->motorInput = 1.f;
  car->Braking();
  // With a step of 0.03 the blend is 0.06 per call, so a normal stiffness of 1 would give 0.342
  // after the first one. After 200 more calls almost nothing of the gap is left.
  float once = Mathf::Lerp(0.3f, def, 2.f * Time::fixedDeltaTime);
  EXPECT_NEAR(car->Wheel_RL->sidewaysFriction.stiffness, once, 1e-5f);
  EXPECT_LT(car->Wheel_RL->sidewaysFriction.stiffness, def);
  for (int i = 0; i < 200; ++i) car->Braking();
  EXPECT_NEAR(car->Wheel_RL->sidewaysFriction.stiffness, def, 1e-3f);
}

TEST_F(BusRules, SpaceBarIsTheFullBrake) {
  Key(KeyCode::Space, true);
  Steps(1);
  EXPECT_FLOAT_EQ(car->Wheel_FL->brakeTorque, car->Brake * 10.f);
  Key(KeyCode::Space, false);
  Steps(1);
  EXPECT_FLOAT_EQ(car->Wheel_FL->brakeTorque, car->Brake / 10.f);  // coasting again
}

TEST_F(BusRules, DriftModeSteeringTakesTheRearGripAway) {
  car->driftMode = true;
  car->steerInput = 0.5f;
  car->motorInput = 1.f;
  // The rear stiffness moves towards 0.1 by a fraction of the gap per call, so many calls are
  // needed to get within the tolerance. The front wheels must keep their normal grip.
  for (int i = 0; i < 300; ++i) car->Braking();
  EXPECT_NEAR(car->Wheel_RL->sidewaysFriction.stiffness, 0.1f, 1e-3f);
  EXPECT_NEAR(car->Wheel_FL->sidewaysFriction.stiffness, car->StiffnessFront, 1e-3f);
  // Letting go of the steering: back at half the rate of the normal rule.
  car->steerInput = 0.f;
  car->Braking();
  EXPECT_NEAR(car->Wheel_RL->sidewaysFriction.stiffness,
              Mathf::Lerp(0.1f, car->StiffnessRear, Time::fixedDeltaTime), 1e-4f);
}

}  // namespace
