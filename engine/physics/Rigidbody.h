#pragma once
// A simulated body. Its colliders are those on its object and children (down to another body).
// Velocities are world space: metres per second, and radians per second for angular velocity.
#include "engine/core/Component.h"
#include "engine/physics/Collider.h"

namespace engine {

enum class ForceMode {
  Force,           // newtons, over the step
  Impulse,         // newton-seconds, at once
  Acceleration,    // m/s², over the step, mass ignored
  VelocityChange,  // m/s, at once, mass ignored
};

class Rigidbody final : public Component {
  BUSGAME_COMPONENT(Rigidbody)
 public:
  float mass = 1.f;
  // Linear drag: every step velocity *= 1 / (1 + dt * drag). Angular drag does the same to spin.
  float drag = 0.f;
  float angularDrag = 0.05f;
  float maxAngularVelocity = 7.f;  // rad/s
  bool useGravity = true;
  bool isKinematic = false;   // moved by its transform only, pushes others
  bool freezeRotation = false;

  Vector3 velocity() const;
  void set_velocity(Vector3 v);
  Vector3 angularVelocity() const;
  void set_angularVelocity(Vector3 w);

  // Local to the body's object. Until set, the volume-weighted centre of its colliders.
  Vector3 centerOfMass() const;
  void set_centerOfMass(Vector3 c);
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;

  Vector3 position() const;
  Quaternion rotation() const;
  // Teleports (same as setting the transform), kept for code that moves bodies directly.
  void MovePosition(Vector3 p);
  void MoveRotation(Quaternion q);

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  // Velocity of a world point moving with the body.
  Vector3 GetPointVelocity(Vector3 worldPoint) const;
  Vector3 GetRelativePointVelocity(Vector3 localPoint) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  detail::PhysicsHandle<detail::BodyData> physics_;

  // World side.
  Vector3 comLocal_{0.f};
  bool comExplicit_ = false;
  bool comDirty_ = false;
  // Velocity asked for while the body is not in the world yet.
  Vector3 pendingVelocity_{0.f};
  Vector3 pendingAngularVelocity_{0.f};
};

}  // namespace engine
