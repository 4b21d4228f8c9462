#pragma once
// Between a traffic car's driver and its motor: holds the driver's three inputs and copies them
// into the motor every frame.
#include "engine/core/Behaviour.h"

namespace game {

class AIDriverMotor;

class AIMotorMapping : public engine::Behaviour {
  BUSGAME_COMPONENT(AIMotorMapping)
 public:
  float steerInput = 0.f;   // -1..1, written by the driver
  float motorInput = 0.f;   // throttle, written by the driver
  float brakeInput = 0.f;   // 0 or 1, written by the driver
  float steerMax = 0.f;     // the motor's maxSteerAngle
  float speedMax = 0.f;     // the motor's maxSpeed
  engine::Transform* flWheelMesh = nullptr;
  engine::Transform* frWheelMesh = nullptr;
  bool usingAIDriverMotor = true;
  AIDriverMotor* aIDriverMotor = nullptr;

  void Awake() override;
  void Update() override;
};

}  // namespace game
