/*
 * Turns a catalogue entry into a drivable bus and runs the tyre smoke. The body is built first and
 * hands back its pieces, which are then wired into the controller along with the entry's tuning
 * and the sounds from the bank. A smoke template goes on the root last. The smoke component looks
 * for its wheel on its direct parent only, so a copy has to hang right under a wheel collider to
 * emit.
 */
#include "game/vehicle/PlayerBus.h"

#include <cmath>

#include "engine/audio/SoundBank.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleEffect.h"
#include "game/vehicle/BusCatalogue.h"
#include "game/vehicle/CarControllerV22.h"
#include "game/vehicle/WheelSlipSmoke.h"

namespace game {

void WheelSlipSmoke::Update() {
  auto* fx = GetComponent<engine::ParticleEffect>();
  engine::Transform* p = transform()->parent();
  auto* wheel = p ? p->gameObject()->GetComponent<engine::WheelCollider>() : nullptr;
  if (!fx) return;
  engine::WheelHit hit;
  float slip = 0.f;
  // Forward slip counts half, so a forward slip of 0.7 only just reaches the default threshold of
  // 0.35. In the air, or with no wheel collider on the parent, slip stays 0 and the smoke stops.
  if (wheel && wheel->GetGroundHit(hit)) slip = std::max(std::fabs(hit.sidewaysSlip), std::fabs(hit.forwardSlip) * 0.5f);
  // Grows from zero at the threshold: with the defaults a slip of 0.6 gives (0.6 - 0.35) * 60 = 15
  // particles a second.
  fx->emissionRate = slip > threshold ? (slip - threshold) * slipToRate : 0.f;
  if (fx->emissionRate > 0.f && !fx->isPlaying()) fx->Play();
  if (fx->emissionRate <= 0.f && fx->isPlaying()) fx->Stop();
}

engine::GameObject* BuildWheelSlipTemplate(engine::Transform* parent) {
  engine::GameObject* g = engine::GameObject::Create("WheelSlip", parent);
  auto* fx = g->AddComponent<engine::ParticleEffect>(engine::ParticlePreset::WheelSmoke);
  fx->playOnAwake = false;
  fx->emissionRate = 0.f;
  g->AddComponent<WheelSlipSmoke>();
  return g;
}

CarControllerV22* BuildPlayerBus(int index, engine::Transform* parent, BusParts* out) {
  const auto& cat = BusCatalogue();
  // Checked before anything is created, so a bad index leaves no object behind and `out`
  // untouched.
  if (index < 0 || index >= static_cast<int>(cat.size())) return nullptr;
  const BusSpec& s = cat[static_cast<size_t>(index)];
  BusParts parts;
  engine::GameObject* root = BuildBusBody(index, parent, true, parts);
  auto* car = root->AddComponent<CarControllerV22>();
  car->Wheel_FL = parts.wheelFL;
  car->Wheel_FR = parts.wheelFR;
  car->Wheel_RL = parts.wheelRL;
  car->Wheel_RR = parts.wheelRR;
  car->ExtraRearWheels = parts.extraRearWheels;
  // A drive of 0 means front-wheel drive; any other value gives rear-wheel drive.
  car->_wheelTypeChoise = s.drive == 0 ? CarControllerV22::FWD : CarControllerV22::RWD;
  car->COM = parts.com;
  car->EngineTorqueCurve = s.torqueCurve;
  car->EngineTorque = s.engineTorque;
  car->Brake = s.brake;
  car->maxSpeed = s.maxSpeed;
  car->SteerAngle = s.steerAngle;
  // A bus is no sports car: above the town's speeds the lock closes to a gentle 8 degrees.
  car->HighSpeedSteerAngle = 8.f;
  car->HighSpeedSteerAngleAtSpeed = 80.f;
  car->LowestSpeedSteerAngleAtSpeed = 40.f;
  car->MaxEngineRPM = 2600.f;
  car->MinEngineRPM = 700.f;
  car->chassis = parts.chassis;
  car->chassisVerticalLean = 2.f;
  car->chassisHorizontalLean = 2.f;
  car->FrontLeftWheelT = parts.modelFL;
  car->FrontRightWheelT = parts.modelFR;
  car->RearLeftWheelT = parts.modelRL;
  car->RearRightWheelT = parts.modelRR;
  car->ExtraRearWheelsT = parts.extraRearModels;
  car->SteeringWheel = parts.steeringWheel;
  car->BrakeLights = parts.indicatorLamps;
  car->ReverseLights = parts.rearLamps;
  car->engineClip = engine::SoundBank::Get("engine");
  car->skidClip = engine::SoundBank::Get("skid");
  car->crashClips = {engine::SoundBank::Get("crash1"), engine::SoundBank::Get("crash2"),
                     engine::SoundBank::Get("crash3")};
  car->WheelSlipTemplate = BuildWheelSlipTemplate(root->transform());
  if (out) *out = parts;
  return car;
}

}  // namespace game
