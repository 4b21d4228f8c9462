// The traffic motor: gear limits, the geared engine pitch, and the mapping that feeds it.
#include <gtest/gtest.h>

#include "engine/audio/SoundBank.h"
#include "tests/traffic/TrafficFixture.h"

namespace {
using namespace engine;
using game::AIDriverMotor;

class Motor : public TrafficFixture {
 protected:
  AIDriverMotor* Make(float maxSpeed, int gears) {
    GameObject* g = GameObject::Create("Car");
    g->SetActive(false);
    auto* m = g->AddComponent<AIDriverMotor>();
    m->maxSpeed = maxSpeed;
    m->gears = gears;
    m->motorSound = SoundBank::Get("engine");
    g->SetActive(true);
    return m;
  }
  float PitchAt(AIDriverMotor* m, float kmh) {
    m->m_currentSpeed = kmh;
    m->SetCurrentGear();
    m->GearSound();
    return m->m_motorAudioSource->pitch;
  }
};

TEST_F(Motor, GearLimitsSplitTheTopSpeed) {
  struct Case {
    float maxSpeed;
    int gears;
    std::vector<int> limits;
  };
  const Case cases[] = {{200.f, 5, {40, 80, 120, 160, 200}},
                        {150.f, 4, {38, 76, 114, 152}},  // 37.5 rounds to the even 38
                        {130.f, 0, {130}},               // no gears is one gear
                        {90.f, 4, {22, 44, 66, 88}}};    // 22.5 rounds to the even 22
  for (const Case& c : cases) {
    AIDriverMotor* m = Make(c.maxSpeed, c.gears);
    EXPECT_EQ(m->m_gearSpeed, c.limits) << c.maxSpeed << " km/h in " << c.gears << " gears";
  }
}

TEST_F(Motor, PitchClimbsThroughEachGearAndDropsAtTheChange) {
  AIDriverMotor* m = Make(200.f, 5);
  ASSERT_NE(m->m_motorAudioSource, nullptr);
  EXPECT_TRUE(m->m_motorAudioSource->isPlaying());
  EXPECT_FLOAT_EQ(PitchAt(m, 0.f), 0.8f);
  EXPECT_EQ(m->m_currentGear, 0);
  EXPECT_FLOAT_EQ(PitchAt(m, 40.f), 1.3f);  // top of first gear
  EXPECT_EQ(m->m_currentGear, 0);
  EXPECT_NEAR(PitchAt(m, 41.f), 0.8125f, 1e-5f);  // second gear starts low again
  EXPECT_EQ(m->m_currentGear, 1);
  // Past the last limit the last gear stays and the pitch keeps rising, up to 2.
  EXPECT_FLOAT_EQ(PitchAt(m, 240.f), 1.8f);
  EXPECT_EQ(m->m_currentGear, 4);
  EXPECT_FLOAT_EQ(PitchAt(m, 400.f), 2.f);
  // Rolling backwards reads as a negative speed: first gear.
  PitchAt(m, -12.f);
  EXPECT_EQ(m->m_currentGear, 0);
}

TEST_F(Motor, MappingCopiesTheDriversInputsEveryFrame) {
  auto drivers = Build([] {
    auto r = Straight(6);
    r.cars = {{"Car1", "AI_2", 1, "#336699"}};
    return r;
  }());
  ASSERT_EQ(drivers.size(), 1u);
  auto* mapping = drivers[0]->aiPreMotor;
  auto* motor = drivers[0]->GetComponent<AIDriverMotor>();
  ASSERT_TRUE(mapping && motor);
  EXPECT_EQ(mapping->aIDriverMotor, motor);
  EXPECT_FLOAT_EQ(mapping->steerMax, motor->maxSteerAngle);
  EXPECT_FLOAT_EQ(mapping->speedMax, motor->maxSpeed);
  Steps(1);
  mapping->usingAIDriverMotor = true;
  mapping->steerInput = -0.4f;
  mapping->motorInput = 0.7f;
  mapping->brakeInput = 1.f;
  mapping->Update();
  EXPECT_FLOAT_EQ(motor->aiSteerAngle, -0.4f);
  EXPECT_FLOAT_EQ(motor->aiSpeedPedal, 0.7f);
  EXPECT_FLOAT_EQ(motor->aiBrakePedal, 1.f);
  // The next physics step puts them on the front wheels only.
  motor->FixedUpdate();
  EXPECT_FLOAT_EQ(motor->flWheelCollider->steerAngle, -0.4f * motor->maxSteerAngle);
  EXPECT_FLOAT_EQ(motor->frWheelCollider->motorTorque, 0.7f * motor->torque);
  EXPECT_FLOAT_EQ(motor->flWheelCollider->brakeTorque, motor->brakeTorque);
  EXPECT_FLOAT_EQ(motor->rlWheelCollider->motorTorque, 0.f);
  EXPECT_FLOAT_EQ(motor->rrWheelCollider->brakeTorque, 0.f);
}

}  // namespace
