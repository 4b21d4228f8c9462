/*
 * Applies the pedal and steering values that AIMotorMapping writes into the public fields. Awake
 * prepares the gear table and the sound; the physics step then measures speed from the front left
 * wheel, loads the front colliders and picks gear and pitch. The frame update only moves the wheel
 * models, reading the colliders' state. Missing wheels or models are skipped one by one.
 */
#include "game/traffic/AIDriverMotor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"

namespace game {
using namespace engine;

void AIDriverMotor::Awake() {
  m_wheelRadius = flWheelCollider ? flWheelCollider->radius : 0.f;
  InitGearSpeeds();
  m_wheelTurningParameter = m_inverseWheelTurning ? -1 : 1;
  if (playSound && motorSound) InitSound();
  if (centerOfMass)
    if (auto* rb = GetComponent<Rigidbody>()) rb->set_centerOfMass(centerOfMass->localPosition());
}

// Splits the top speed into equal whole steps: 200 over 5 gears gives 40, 80, 120, 160, 200.
// Rounding can leave the last entry off maxSpeed: 6 gears give steps of 33 and end at 198. At
// least one gear is forced, which also keeps the division valid.
void AIDriverMotor::InitGearSpeeds() {
  if (gears < 1) gears = 1;
  int step = static_cast<int>(std::nearbyint(maxSpeed / static_cast<float>(gears)));
  m_gearSpeed.clear();
  for (int i = 1; i <= gears; ++i) m_gearSpeed.push_back(step * i);
}

void AIDriverMotor::InitSound() {
  m_motorAudioSource = gameObject()->AddComponent<AudioSource>();
  m_motorAudioSource->clip = motorSound;
  m_motorAudioSource->volume = soundVolume;
  m_motorAudioSource->playOnAwake = false;
  m_motorAudioSource->loop = true;
  m_motorAudioSource->pitch = 0.1f;
  m_motorAudioSource->Play();
}

void AIDriverMotor::FixedUpdate() {
  float rpm = flWheelCollider ? flWheelCollider->rpm() : 0.f;
  // Circumference times turns per minute is metres per minute, then km/h: a radius of 0.35 at 500
  // rpm gives 66. Rolling backward makes it negative.
  m_currentSpeed = std::nearbyint(m_wheelRadius * 2.f * Mathf::PI * rpm * 60.f / 1000.f);
  for (WheelCollider* w : {flWheelCollider, frWheelCollider}) {
    if (!w) continue;
    w->motorTorque = aiSpeedPedal * torque;
    w->brakeTorque = aiBrakePedal * brakeTorque;
    // aiSteerAngle is a share from -1 to 1 here, although the driver's field of the same name
    // holds degrees.
    w->steerAngle = aiSteerAngle * maxSteerAngle;
  }
  if (playSound && motorSound) {
    SetCurrentGear();
    GearSound();
  }
}

void AIDriverMotor::SetCurrentGear() {
  // Starts from the top gear so that speeds above the table stay in it. Otherwise the first gear
  // whose upper speed is not below the current one wins: 80 is still index 1, 85 is index 2.
  m_currentGear = m_gearSpeed.empty() ? 0 : static_cast<int>(m_gearSpeed.size()) - 1;
  for (size_t i = 0; i < m_gearSpeed.size(); ++i)
    if (static_cast<float>(m_gearSpeed[i]) >= m_currentSpeed) {
      m_currentGear = static_cast<int>(i);
      break;
    }
}

void AIDriverMotor::GearSound() {
  if (m_gearSpeed.empty()) return;
  size_t g = static_cast<size_t>(std::clamp(m_currentGear, 0, static_cast<int>(m_gearSpeed.size()) - 1));
  float low = g == 0 ? 0.f : static_cast<float>(m_gearSpeed[g - 1]);
  float high = static_cast<float>(m_gearSpeed[g]);
  float span = high - low;
  // Pitch climbs from 0.8 to 1.3 within a gear: at 100 between 80 and 120 it is 1.05. Only beyond
  // the top gear can it go higher, up to the cap of 2. The span check avoids dividing by zero when
  // the gear steps round to 0.
  float pitch = std::min(0.5f * (m_currentSpeed - low) / (span != 0.f ? span : 1.f) + 0.8f, 2.f);
  if (m_motorAudioSource) m_motorAudioSource->pitch = pitch;
}

void AIDriverMotor::Update() {
  // Spin comes first: SteelWheels reads the angles back and writes the same x, so the turn just
  // made is kept.
  RotateWheels();
  SteelWheels();
}

void AIDriverMotor::RotateWheels() {
  const float dt = Time::deltaTime;
  auto spin = [&](Transform* model, WheelCollider* w) {
    if (model && w)
      model->Rotate(Vec::right, dt * (w->rpm() / 60.f * 360.f) * static_cast<float>(m_wheelTurningParameter),
                    Space::Self);
  };
  spin(flWheel, flWheelCollider);
  spin(frWheel, frWheelCollider);
  spin(rlWheel, rlWheelCollider);
  spin(rrWheel, rrWheelCollider);
}

void AIDriverMotor::SteelWheels() {
  auto steer = [](Transform* model, WheelCollider* w) {
    if (!model || !w) return;
    Vector3 e = model->localEulerAngles();
    model->set_localEulerAngles({e.x, w->steerAngle - e.z, e.z});
  };
  steer(flWheel, flWheelCollider);
  steer(frWheel, frWheelCollider);
}

void AIDriverMotor::RegisterOperations(OperationTable<AIDriverMotor>& t) {
  t.Add("InitGearSpeeds", &AIDriverMotor::InitGearSpeeds);
  t.Add("InitSound", &AIDriverMotor::InitSound);
  t.Add("SetCurrentGear", &AIDriverMotor::SetCurrentGear);
  t.Add("GearSound", &AIDriverMotor::GearSound);
  t.Add("RotateWheels", &AIDriverMotor::RotateWheels);
  t.Add("SteelWheels", &AIDriverMotor::SteelWheels);
}

}  // namespace game
