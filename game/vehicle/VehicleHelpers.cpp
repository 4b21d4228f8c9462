/*
 * Implements independent per-frame helpers for vehicles and scenery. The suspension helpers work
 * from a wheel's ground contact: one turns the difference between two springs into a pair of
 * opposite forces, another places a wheel model. The scenery cars and the walker all move through
 * one shared function, called each frame with speed times frame time as its step. The gear
 * pictures read the store every frame, so they follow a change without being told.
 */
#include "game/vehicle/VehicleHelpers.h"

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/ScreenElements.h"

namespace game {

using engine::Vector3;

float AntiRollBar::Travel(const engine::WheelCollider& w, bool& grounded) {
  engine::WheelHit hit;
  grounded = w.GetGroundHit(hit);
  if (!grounded) return 1.f;
  float local = w.transform()->InverseTransformPoint(hit.point).y;
  // The contact lies below the collider, so `local` is negative. Contact 0.6 below, radius 0.5 and
  // suspension distance 0.2 give (0.6 - 0.5) / 0.2 = 0.5, half extended. The lower bound keeps a
  // zero suspension distance from dividing by zero.
  return (-local - w.radius) / std::max(w.suspensionDistance, 1e-4f);
}

void AntiRollBar::FixedUpdate() {
  if (!WheelL || !WheelR) return;
  auto* rb = GetComponent<engine::Rigidbody>();
  if (!rb) return;
  bool groundedL = false, groundedR = false;
  float travelL = Travel(*WheelL, groundedL);
  float travelR = Travel(*WheelR, groundedR);
  // Left 0.8 and right 0.3 give 0.5 * 5000 = 2500: the left side is pushed down and the right side
  // up by that much. A wheel in the air counts as 1 but gets no force itself; the grounded one
  // still does.
  float force = (travelL - travelR) * AntiRoll;
  if (groundedL)
    rb->AddForceAtPosition(WheelL->transform()->up() * -force, WheelL->transform()->position());
  if (groundedR)
    rb->AddForceAtPosition(WheelR->transform()->up() * force, WheelR->transform()->position());
}

void SetWheelColliderSettings::Awake() {
  // Played levels only: the editor-time mirroring of the models has no place in a running game.
  auto place = [](engine::WheelCollider* c, engine::Transform* model, float r) {
    if (!c) return;
    // Without a model the collider keeps its place and only takes the radius.
    if (model) c->transform()->set_position(model->position());
    c->radius = r;
  };
  place(flWheelCollider, flWheel, radiusFront);
  place(frWheelCollider, frWheel, radiusFront);
  place(rlWheelCollider, rlWheel, radiusBack);
  place(rrWheelCollider, rrWheel, radiusBack);
}

void NewWheelPosition::Update() {
  if (!WheelCol) return;
  engine::Transform* wt = WheelCol->transform();
  Vector3 origin = wt->TransformPoint(WheelCol->center);
  Vector3 up = wt->up();
  engine::RaycastHit hit;
  // The ray reaches as far as the tyre can at full extension. With radius 0.5 and suspension 0.2
  // it is 0.7 long, and ground 0.6 down puts the wheel centre 0.1 below the origin.
  if (engine::Physics::Raycast(origin, -up, hit, WheelCol->suspensionDistance + WheelCol->radius,
                               engine::Physics::DefaultRaycastLayers, engine::QueryTriggerInteraction::Collide)) {
    // Triggers are hit too; on one the model stays where it is for this frame rather than resting
    // on an unseen volume.
    if (hit.collider && hit.collider->isTrigger())
      newPos = transform()->position();
    else
      newPos = hit.point + up * WheelCol->radius;
  } else {
    // No ground within reach, so the wheel hangs at full extension.
    newPos = origin - up * WheelCol->suspensionDistance;
  }
  transform()->set_position(newPos);
}

void Wheelrotate::Update() {
  transform()->RotateAround(transform()->position(), transform()->right(), 300.f * engine::Time::deltaTime);
}

void driveScript::Update() {
  auto* pic = GetComponent<engine::ScreenPicture>();
  if (!pic) return;
  pic->texture = engine::PlayerPrefs::GetInt("Drive") == 0 ? driveRed : driveNormal;
}

void reverseScript::Update() {
  auto* pic = GetComponent<engine::ScreenPicture>();
  if (!pic) return;
  pic->texture = engine::PlayerPrefs::GetInt("Drive") == 1 ? revRed : revNormal;
}

void MoveAndFace(engine::Transform* obj, Vector3 target, float step) {
  if (!obj) return;
  obj->set_position(engine::Vec::MoveTowards(obj->position(), target, step));
  Vector3 d = target - obj->position();
  // On arrival there is no direction left to face, so the last heading is kept.
  if (glm::dot(d, d) > 1e-8f) obj->LookAt(target);
}

void carmoving::OnTriggerEnter(engine::Collider& other) {
  // Latched: nothing here clears it, so the car keeps going after the bus has left the trigger.
  if (other.CompareTag("Player")) iscarmove = true;
}

void carmoving::Update() {
  if (!iscarmove || !car || !targetTransform) return;
  MoveAndFace(car->transform(), targetTransform->position(), 25.f * engine::Time::deltaTime);
}

void carmoveDummy::Update() {
  if (!car || !targetTransform) return;
  MoveAndFace(car->transform(), targetTransform->position(), 30.f * engine::Time::deltaTime);
}

void charMoving::Start() { Target = target1; }

void charMoving::Update() {
  if (!Target) return;
  MoveAndFace(transform(), Target->position(), speed * engine::Time::deltaTime);
  // Turns round 4 units short of the point, so the two points should lie further apart than that.
  if (engine::Vec::Distance(transform()->position(), Target->position()) < 4.f)
    Target = Target == target1 ? target2 : target1;
}

}  // namespace game
