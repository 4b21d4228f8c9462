#pragma once
// A ray-cast wheel with suspension and tyre friction, on a child object of a vehicle body.
// The wheel's object gives the mount: the suspension runs along its -up from `center`, the wheel
// rolls about its right axis and steers about its up axis. See WheelCollider.cpp for the tyre model.
#include "engine/core/Component.h"
#include "engine/physics/Collider.h"

namespace engine {

struct JointSpring {
  float spring = 35000.f;  // N/m
  float damper = 4500.f;   // N·s/m
  float targetPosition = 0.5f;  // rest point along the travel: 0 fully compressed, 1 fully extended
};

struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.f;  // multiplies the whole curve; 0 = no grip in this direction
  // Friction coefficient at this slip (stiffness not applied).
  float Evaluate(float slip) const;
};

struct WheelHit {
  Vector3 point{0.f};
  Vector3 normal{0.f};
  float force = 0.f;  // suspension force, N
  Vector3 forwardDir{0.f};
  Vector3 sidewaysDir{0.f};
  float forwardSlip = 0.f;
  float sidewaysSlip = 0.f;
  Collider* collider = nullptr;
};

namespace detail {
struct WheelData;
}

class WheelCollider final : public Component {
  BUSGAME_COMPONENT(WheelCollider)
 public:
  WheelCollider();

  Vector3 center{0.f};
  float radius = 0.5f;
  float suspensionDistance = 0.3f;
  JointSpring suspensionSpring;
  float mass = 20.f;
  float forceAppPointDistance = 0.f;  // above the contact, along the suspension
  WheelFrictionCurve forwardFriction;
  WheelFrictionCurve sidewaysFriction;
  float motorTorque = 0.f;  // N·m, positive drives forward
  float brakeTorque = 0.f;  // N·m, >= 0
  float steerAngle = 0.f;   // degrees about the wheel's up, negative to the left
  // What a real wheel loses while it turns: rolling resistance (a coefficient of the wheel's load,
  // as a drag force at the tyre) and damping (bearings and driveline, N·m per rad/s of spin). Both
  // only ever slow the wheel down, so slow rolling dies out and a wheel comes to rest at exactly 0.
  float rollingResistance = 0.012f;
  float dampingRate = 0.25f;
  // Reverse gear: motor torque that turns the wheel backwards fades out as its tread approaches
  // this speed backwards (m/s); 0 leaves reverse unlimited.
  float reverseSpeedLimit = 0.f;

  float rpm() const { return rpm_; }
  bool isGrounded() const { return grounded_; }
  // Share of the body's mass this wheel carries (from the wheel layout and the centre of mass).
  float sprungMass() const { return sprungMass_; }
  Rigidbody* attachedRigidbody() const;

  // Wheel centre at the suspension's current compression, turned by steer and spin.
  void GetWorldPose(Vector3& pos, Quaternion& rot) const;
  bool GetGroundHit(WheelHit& hit) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  detail::PhysicsHandle<detail::WheelData> physics_;

  // World side.
  float rpm_ = 0.f;
  bool grounded_ = false;
  float sprungMass_ = 0.f;
  float omega_ = 0.f;       // rad/s
  float spinAngle_ = 0.f;   // degrees
  float extension_ = 0.f;   // centre's distance below the mount, 0..suspensionDistance
  float prevCompression_ = 0.f;
  bool hadContact_ = false;
  WheelHit hit_;
};

}  // namespace engine
