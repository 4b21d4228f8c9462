/*
 * Awake takes the motor's limits before the driver's Start reads them; without a motor they stay
 * as set and the inputs written each physics step go nowhere.
 */
#include "game/traffic/AIMotorMapping.h"

#include "game/traffic/AIDriverMotor.h"

namespace game {

void AIMotorMapping::Awake() {
  if (!usingAIDriverMotor) return;
  aIDriverMotor = GetComponent<AIDriverMotor>();
  if (!aIDriverMotor) return;
  steerMax = aIDriverMotor->maxSteerAngle;
  speedMax = aIDriverMotor->maxSpeed;
}

void AIMotorMapping::Update() {
  if (!usingAIDriverMotor || !aIDriverMotor) return;
  aIDriverMotor->aiSteerAngle = steerInput;
  aIDriverMotor->aiSpeedPedal = motorInput;
  aIDriverMotor->aiBrakePedal = brakeInput;
}

}  // namespace game
