// The buses drive like heavy vehicles: foot off the pedals they slow down within a few hundred
// metres, reverse is a slow gear, and a bus knocked back a little pulls forward again on the gas.
#include "VehicleFixture.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicle/BusCatalogue.h"

using namespace engine;
using game::CarControllerV22;

namespace {

class HeavyBus : public VehicleFixture, public ::testing::WithParamInterface<int> {
 protected:
  CarControllerV22* Spawn() {
    Ground();
    CarControllerV22* car = game::BuildPlayerBus(GetParam(), nullptr);
    Steps(40);
    return car;
  }
  // Holds the gas until `done` or `limit` seconds.
  template <class F>
  static float Gas(F done, float limit) {
    Key(KeyCode::UpArrow, true);
    float t = 0.f;
    while (!done() && t < limit) {
      Steps(1);
      t += kStep;
    }
    Key(KeyCode::UpArrow, false);
    Steps(1);
    return t;
  }
  static float Forward(const CarControllerV22* car) {
    return glm::dot(car->body()->velocity(), car->transform()->forward());
  }
};

TEST_P(HeavyBus, CoastsToWalkingPaceWithinAFewHundredMetresFromSixty) {
  CarControllerV22* car = Spawn();
  Gas([&] { return car->Speed >= 60.f; }, 30.f);
  ASSERT_GE(car->Speed, 60.f);
  Vector3 from = car->transform()->position();
  float t = 0.f;
  while (car->Speed > 3.f && t < 120.f) {
    Steps(1);
    t += kStep;
  }
  float d = Vec::Distance(from, car->transform()->position());
  EXPECT_LE(car->Speed, 3.f);
  EXPECT_LT(d, 400.f) << "a bus in gear does not roll on for most of a kilometre";
  EXPECT_GT(d, 100.f) << "nor does it stop as if braked";
}

TEST_P(HeavyBus, ReverseIsASlowGear) {
  CarControllerV22* car = Spawn();
  PlayerPrefs::SetInt("Drive", 1);
  float t = 0.f, fastest = 0.f, twoSeconds = 0.f;
  Key(KeyCode::UpArrow, true);
  while (t < 20.f) {
    Steps(1);
    t += kStep;
    fastest = std::max(fastest, car->Speed);
    if (twoSeconds == 0.f && t >= 2.f) twoSeconds = car->Speed;
  }
  Key(KeyCode::UpArrow, false);
  EXPECT_LT(Forward(car), -2.f) << "it does reverse";
  EXPECT_LT(fastest, 20.f) << "speed value; 20 is 24 km/h backwards";
  EXPECT_GT(twoSeconds, 4.f) << "and gets going promptly";
}

TEST_P(HeavyBus, KnockedBackALittleItStillPullsForwardOnTheGas) {
  // After a bump the bus rolls back slowly; the gas must still pull it forward, not leave it
  // creeping backwards (slow backward rolling used to starve the differential).
  CarControllerV22* car = Spawn();
  Gas([] { return false; }, 0.5f);
  car->body()->set_velocity(-0.3f * car->transform()->forward());
  for (auto* w : {car->Wheel_FL, car->Wheel_FR, car->Wheel_RL, car->Wheel_RR}) w->omega_ = -0.3f / w->radius;
  Vector3 from = car->transform()->position();
  Gas([] { return false; }, 4.f);
  float moved = glm::dot(car->transform()->position() - from, car->transform()->forward());
  EXPECT_GT(moved, 2.f) << "the gas pulled the bus forward";
  EXPECT_GT(Forward(car), 1.f);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, HeavyBus, ::testing::Range(0, 10));

}  // namespace
