/*
 * Carries a body component's calls to the Bullet body reached through physics_.p, and falls back
 * on the component's own fields while that pointer is null. Pushes take two paths: the Force and
 * Acceleration modes add to the totals in BodyData, which the wheel simulation reads and adds to,
 * while Impulse and VelocityChange alter Bullet's velocity at once. Poses are read from and
 * written to the transform, not Bullet. Forces and torques given before the Bullet body exists are
 * dropped, whereas velocities are kept as pending.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {
using namespace detail;

void Rigidbody::OnEnable() { PhysicsWorld::Get().AddBody(this); }
void Rigidbody::OnDisable() { PhysicsWorld::Get().RemoveBody(this); }
void Rigidbody::OnDestroy() { PhysicsWorld::Get().RemoveBody(this); }

Vector3 Rigidbody::velocity() const {
  return physics_.p ? FromBt(physics_.p->body->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::set_velocity(Vector3 v) {
  pendingVelocity_ = v;
  // A kinematic body only records the request, so velocity() goes on returning Bullet's value.
  if (!physics_.p || isKinematic) return;
  physics_.p->body->setLinearVelocity(ToBt(v));
  // Setting zero doesn't wake a sleeping body, so code may write zero every step and still let it
  // rest.
  if (v != Vector3(0.f)) physics_.p->body->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
  return physics_.p ? FromBt(physics_.p->body->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::set_angularVelocity(Vector3 w) {
  pendingAngularVelocity_ = w;
  if (!physics_.p || isKinematic || freezeRotation) return;
  physics_.p->body->setAngularVelocity(ToBt(w));
  if (w != Vector3(0.f)) physics_.p->body->activate(true);
}

Vector3 Rigidbody::centerOfMass() const { return comLocal_; }

void Rigidbody::set_centerOfMass(Vector3 c) {
  // Getters and AddForceAtPosition see the new centre at once; Bullet's body follows when the
  // dirty flag is handled.
  comLocal_ = c;
  comExplicit_ = true;
  comDirty_ = true;  // picked up before the next step
}

void Rigidbody::ResetCenterOfMass() {
  comExplicit_ = false;
  comDirty_ = true;
}

// The offset is rotated but not scaled, so it is in metres even on a scaled object.
Vector3 Rigidbody::worldCenterOfMass() const { return transform()->position() + transform()->rotation() * comLocal_; }

Vector3 Rigidbody::position() const { return transform()->position(); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }
void Rigidbody::MovePosition(Vector3 p) { transform()->set_position(p); }
void Rigidbody::MoveRotation(Quaternion q) { transform()->set_rotation(q); }

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
  BodyData* bd = physics_.p;
  if (!bd || isKinematic) return;
  btRigidBody* body = bd->body.get();
  switch (mode) {
    case ForceMode::Force: bd->force += f; break;
    // Stored as the matching force: 2 m/s² on 1000 kg adds 2000 N. The floor on mass keeps the
    // Impulse division below finite.
    case ForceMode::Acceleration: bd->force += f * std::max(mass, 1e-3f); break;
    case ForceMode::Impulse: body->setLinearVelocity(body->getLinearVelocity() + ToBt(f / std::max(mass, 1e-3f))); break;
    case ForceMode::VelocityChange: body->setLinearVelocity(body->getLinearVelocity() + ToBt(f)); break;
  }
  body->activate(true);
}

void Rigidbody::AddRelativeForce(Vector3 f, ForceMode mode) { AddForce(transform()->rotation() * f, mode); }

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
  BodyData* bd = physics_.p;
  if (!bd || isKinematic || freezeRotation) return;
  btRigidBody* body = bd->body.get();
  // Brings the world-space inverse inertia up to date with the body's orientation, since two of
  // the cases below multiply by it.
  body->updateInertiaTensor();
  switch (mode) {
    case ForceMode::Force: bd->torque += t; break;
    case ForceMode::Acceleration:
      // Angular acceleration regardless of inertia: stored as the torque that gives it.
      bd->torque += FromBt(body->getInvInertiaTensorWorld().inverse() * ToBt(t));
      break;
    case ForceMode::Impulse:
      body->setAngularVelocity(body->getAngularVelocity() + body->getInvInertiaTensorWorld() * ToBt(t));
      break;
    case ForceMode::VelocityChange: body->setAngularVelocity(body->getAngularVelocity() + ToBt(t)); break;
  }
  body->activate(true);
}

void Rigidbody::AddRelativeTorque(Vector3 t, ForceMode mode) { AddTorque(transform()->rotation() * t, mode); }

void Rigidbody::AddForceAtPosition(Vector3 f, Vector3 p, ForceMode mode) {
  Vector3 arm = p - worldCenterOfMass();
  // Mass-free modes act at a point as the matching force or impulse on this body's mass.
  if (mode == ForceMode::Acceleration) {
    f *= mass;
    mode = ForceMode::Force;
  } else if (mode == ForceMode::VelocityChange) {
    // Converting before the cross product lets the torque respect inertia: 2 m/s on 1000 kg
    // becomes 2000 N·s, and a 1.5 m perpendicular arm gives 3000 N·m·s.
    f *= mass;
    mode = ForceMode::Impulse;
  }
  AddForce(f, mode);
  if (!freezeRotation) AddTorque(Vec::Cross(arm, f), mode);
}

void Rigidbody::Sleep() {
  if (!physics_.p || isKinematic) return;
  btRigidBody* body = physics_.p->body.get();
  // Velocities are cleared first, so a later wake-up doesn't resume the old motion.
  body->setLinearVelocity(btVector3(0, 0, 0));
  body->setAngularVelocity(btVector3(0, 0, 0));
  body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (physics_.p) physics_.p->body->activate(true);
}

bool Rigidbody::IsSleeping() const { return physics_.p && !isKinematic && !physics_.p->body->isActive(); }

Vector3 Rigidbody::GetPointVelocity(Vector3 p) const {
  if (!physics_.p) return pendingVelocity_;
  btRigidBody* body = physics_.p->body.get();
  // Despite its name, the Bullet call takes an offset from the centre of mass in world axes and
  // returns v + w × offset.
  return FromBt(body->getVelocityInLocalPoint(ToBt(p) - body->getCenterOfMassPosition()));
}

Vector3 Rigidbody::GetRelativePointVelocity(Vector3 local) const {
  return GetPointVelocity(transform()->TransformPoint(local));
}

}  // namespace engine
