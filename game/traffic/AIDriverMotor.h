#pragma once
// The motor of a traffic car: turns the driver's steering, throttle and brake into wheel torques
// and steer angles on the two front wheels, spins and steers the wheel models, and plays an engine
// sound whose pitch climbs through each gear and drops back at each change.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/physics/WheelCollider.h"

namespace game {

class AIDriverMotor : public engine::Behaviour {
  BUSGAME_COMPONENT(AIDriverMotor)
 public:
  float maxSpeed = 200.f;        // km/h; divides the gears
  float torque = 150.f;          // per front wheel at full throttle
  float brakeTorque = 500.f;     // per front wheel at full brake
  float maxSteerAngle = 20.f;    // degrees at full steering
  float m_currentSpeed = 0.f;    // km/h, whole number
  bool m_inverseWheelTurning = false;
  int m_wheelTurningParameter = 1;
  int gears = 5;
  std::vector<int> m_gearSpeed;  // upper speed of each gear, km/h
  int m_currentGear = 0;
  bool playSound = true;
  std::shared_ptr<engine::AudioClip> motorSound;
  float soundVolume = 1.f;
  engine::AudioSource* m_motorAudioSource = nullptr;
  float m_wheelRadius = 0.f;
  float aiSteerAngle = 0.f;
  float aiSpeedPedal = 1.f;
  float aiBrakePedal = 0.f;
  engine::Transform* centerOfMass = nullptr;
  engine::Transform* flWheel = nullptr;
  engine::Transform* frWheel = nullptr;
  engine::Transform* rlWheel = nullptr;
  engine::Transform* rrWheel = nullptr;
  engine::WheelCollider* flWheelCollider = nullptr;
  engine::WheelCollider* frWheelCollider = nullptr;
  engine::WheelCollider* rlWheelCollider = nullptr;
  engine::WheelCollider* rrWheelCollider = nullptr;

  void Awake() override;
  void FixedUpdate() override;
  void Update() override;

  void InitGearSpeeds();
  void InitSound();
  void SetCurrentGear();
  void GearSound();
  void RotateWheels();
  void SteelWheels();
  static void RegisterOperations(engine::OperationTable<AIDriverMotor>& t);
};

}  // namespace game
