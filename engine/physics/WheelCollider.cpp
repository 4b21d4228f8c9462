#include "engine/physics/WheelCollider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {
using namespace detail;

// Tyre model
// ----------
// Each step a ray runs down the mount's -up from the wheel centre over suspensionDistance + radius.
//
// Suspension. compression = suspensionDistance - (hit distance - radius), 0..suspensionDistance.
//   load = sprungMass * g + spring * (compression - restCompression) + damper * compressionSpeed, >= 0,
//   where restCompression = (1 - targetPosition) * suspensionDistance and sprungMass is this wheel's
//   share of the body (solved from the wheel layout around the centre of mass). The g term is the
//   spring's preload: a bus of any mass settles with its springs at targetPosition, which is what
//   lets a 10 t bus ride on 35-90 kN/m springs with a short travel.
//
// Slip. With v the contact's ground speed (body point velocity, plus this step's gravity and pushes,
//   minus the ground's own velocity) split along the tyre's forward and sideways directions, and
//   vRef = max(|v.forward|, 0.5 m/s):
//   forward slip  = (wheel surface speed - v.forward) / vRef   (a slip ratio; + while spinning up)
//   sideways slip = atan2(v.sideways, vRef)                     (the slip angle, radians)
//   The friction curve maps |slip| to a coefficient: rising as a quadratic ease-out from 0 to
//   (extremumSlip, extremumValue), easing (Hermite) down to (asymptoteSlip, asymptoteValue), flat after.
//   The grip limit in each direction is stiffness * load * curve(slip); stiffness 0 gives no grip.
//
// Forces. The tyre is solved like a friction joint, not an explicit slip spring, which is what keeps
//   it steady at a 0.03 s step with heavy bodies: each direction gets the force that would cancel
//   its slip in this step (using the body's effective mass at the contact, shared among the grounded
//   wheels), clamped to the grip limit. Forward, the wheel's spin takes part: motor torque spins it,
//   then a few sequential-impulse passes settle brake (drives spin to 0, limited by brakeTorque,
//   never reversing it) and tyre (drives surface speed to ground speed, limited by the grip) together.
//   When the limit binds the wheel slides and the force follows the curve. Both forces are then
//   scaled into the friction ellipse. The slip used for the limit is the one the step would produce
//   without tyre force, so a stopped wheel still grips: at rest (or creeping) the needed force is
//   tiny and always below the limit, so a parked, braked bus stays put without jitter; and since the
//   applied force never exceeds what cancels the slip, it cannot overshoot and oscillate.
//
// Forces go on the body at the contact point raised by forceAppPointDistance along the suspension.

namespace {
constexpr float kMinSpeed = 0.5f;
}

float WheelFrictionCurve::Evaluate(float slip) const {
  float s = std::fabs(slip);
  float es = std::max(extremumSlip, 1e-4f);
  float as = std::max(asymptoteSlip, es + 1e-4f);
  if (s <= es) {
    float t = s / es;
    return extremumValue * t * (2.f - t);
  }
  if (s < as) {
    float t = (s - es) / (as - es);
    float h = t * t * (3.f - 2.f * t);
    return extremumValue + (asymptoteValue - extremumValue) * h;
  }
  return asymptoteValue;
}

WheelCollider::WheelCollider() { extension_ = suspensionDistance; }

Rigidbody* WheelCollider::attachedRigidbody() const { return GetComponentInParent<Rigidbody>(); }

void WheelCollider::OnEnable() { PhysicsWorld::Get().AddWheel(this); }
void WheelCollider::OnDisable() {
  PhysicsWorld::Get().RemoveWheel(this);
  grounded_ = false;
}
void WheelCollider::OnDestroy() { PhysicsWorld::Get().RemoveWheel(this); }

void WheelCollider::GetWorldPose(Vector3& pos, Quaternion& rot) const {
  const Transform* t = transform();
  Quaternion mount = t->rotation();
  Vector3 up = mount * Vec::up;
  float ext = Mathf::Clamp(extension_, 0.f, std::max(0.f, suspensionDistance));
  pos = t->TransformPoint(center) - up * ext;
  rot = mount * Quat::AngleAxis(steerAngle, Vec::up) * Quat::AngleAxis(spinAngle_, Vec::right);
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

void WheelCollider::Simulate(float dt) {
  WheelData* wd = physics_.p;
  if (!wd || dt <= 0.f) return;
  PhysicsWorld& world = PhysicsWorld::Get();
  BodyData* bd = wd->bd;
  Rigidbody* rb = wd->rb;
  const Transform* t = transform();
  Quaternion mountRot = t->rotation();
  Vector3 up = mountRot * Vec::up;
  Vector3 mount = t->TransformPoint(center);
  float travel = std::max(0.f, suspensionDistance);
  float r = std::max(0.01f, radius);
  float inertia = std::max(0.5f * mass * r * r, 0.01f);

  float w = omega_ + dt * motorTorque / inertia;
  float brakeCap = std::max(0.f, brakeTorque) * dt;  // angular impulse the brake can take this step
  auto brakeAlone = [&](float spin) {
    float dw = brakeCap / inertia;
    return std::fabs(spin) <= dw ? 0.f : spin - std::copysign(dw, spin);
  };

  RayQuery q;
  q.hitTriggers = false;
  q.ignore = bd;
  RaycastHit h;
  bool hit = RaycastClosest(world.impl(), mount, -up, travel + r, q, h);
  if (!hit) {
    grounded_ = false;
    hadContact_ = false;
    prevCompression_ = 0.f;
    extension_ = travel;
    omega_ = brakeAlone(w);
    hit_ = WheelHit();
  } else {
    grounded_ = true;
    extension_ = Mathf::Clamp(h.distance - r, 0.f, travel);
    float compression = travel - extension_;
    float compressionSpeed = hadContact_ ? (compression - prevCompression_) / dt : 0.f;
    prevCompression_ = compression;
    hadContact_ = true;

    Vector3 g = world.gravity;
    float gMag = glm::length(g);
    float upright = gMag > 0.f ? std::max(0.f, glm::dot(up, -g / gMag)) : 0.f;
    float rest = (1.f - Mathf::Clamp01(suspensionSpring.targetPosition)) * travel;
    float load = sprungMass_ * gMag * upright + suspensionSpring.spring * (compression - rest) +
                 suspensionSpring.damper * compressionSpeed;
    load = std::max(0.f, load);

    Vector3 n = h.normal;
    Vector3 steerFwd = mountRot * (Quat::AngleAxis(steerAngle, Vec::up) * Vec::forward);
    Vector3 fwd = Vec::Normalized(steerFwd - n * glm::dot(steerFwd, n));
    if (fwd == Vector3(0.f)) fwd = steerFwd;
    Vector3 side = Vec::Normalized(Vec::Cross(n, fwd));
    Vector3 app = h.point + up * forceAppPointDistance;

    hit_ = WheelHit();
    hit_.point = h.point;
    hit_.normal = n;
    hit_.force = load;
    hit_.forwardDir = fwd;
    hit_.sidewaysDir = side;
    hit_.collider = h.collider;

    btRigidBody* body = bd ? bd->body.get() : nullptr;
    bool drives = body && !bd->kinematic && (body->isActive() || motorTorque != 0.f);
    if (!drives) {
      omega_ = brakeAlone(w);
    } else {
      if (!body->isActive()) body->activate(true);
      btVector3 rel = ToBt(h.point) - body->getCenterOfMassPosition();
      Vector3 v = FromBt(body->getVelocityInLocalPoint(rel));
      if (rb->useGravity) v += g * dt;
      v += bd->force * (dt / bd->mass);
      Rigidbody* ground = h.rigidbody;
      if (ground && ground != rb) v -= ground->GetPointVelocity(h.point);
      float vf = glm::dot(v, fwd), vs = glm::dot(v, side);

      float share = static_cast<float>(std::max(1, bd->groundedWheels));
      const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
      auto effMass = [&](Vector3 d) {
        btVector3 rxd = rel.cross(ToBt(d));
        float k = body->getInvMass() + rxd.dot(invI * rxd) * (bd->freeze ? 0.f : 1.f);
        return k > 0.f ? 1.f / (k * share) : 0.f;
      };
      float mf = effMass(fwd), ms = effMass(side);

      float vRef = std::max(std::fabs(vf), kMinSpeed);
      float demanded = (brakeAlone(w) * r - vf) / vRef;
      float limX = std::max(0.f, forwardFriction.stiffness) * load * forwardFriction.Evaluate(demanded);
      float alpha = std::atan2(std::fabs(vs), vRef);
      float limY = std::max(0.f, sidewaysFriction.stiffness) * load * sidewaysFriction.Evaluate(alpha);

      // Brake and tyre, settled together.
      float vRoll = vf, jb = 0.f, jx = 0.f;
      float xCap = limX * dt;
      float tyreK = (mf > 0.f) ? (r * r / inertia + 1.f / mf) : 0.f;
      for (int it = 0; it < 6; ++it) {
        if (brakeCap > 0.f) {
          float nj = Mathf::Clamp(jb - w * inertia, -brakeCap, brakeCap);
          w += (nj - jb) / inertia;
          jb = nj;
        }
        if (xCap > 0.f && tyreK > 0.f) {
          float p = (w * r - vRoll) / tyreK;
          float nj = Mathf::Clamp(jx + p, -xCap, xCap);
          p = nj - jx;
          jx = nj;
          w -= p * r / inertia;
          vRoll += p / mf;
        }
      }
      float fx = jx / dt;
      float fy = ms > 0.f ? Mathf::Clamp(-vs * ms / dt, -limY, limY) : 0.f;
      if (limX > 0.f && limY > 0.f) {
        float e = (fx / limX) * (fx / limX) + (fy / limY) * (fy / limY);
        if (e > 1.f) {
          float s = 1.f / std::sqrt(e);
          w += jx * (1.f - s) * r / inertia;  // the part of the reaction the tyre could not give
          fx *= s;
          fy *= s;
        }
      }
      omega_ = w;
      hit_.forwardSlip = (w * r - vf) / vRef;
      hit_.sidewaysSlip = std::atan2(vs, vRef);

      Vector3 f = fwd * fx + side * fy + up * load;
      Vector3 arm = app - FromBt(body->getCenterOfMassPosition());
      bd->force += f;
      if (!bd->freeze) bd->torque += Vec::Cross(arm, f);
      if (ground && ground != rb && !ground->isKinematic) ground->AddForceAtPosition(-f, app);
    }
  }
  rpm_ = omega_ * 60.f / (2.f * Mathf::PI);
  spinAngle_ = std::fmod(spinAngle_ + omega_ * dt * Mathf::Rad2Deg, 360.f);
}

namespace detail {

void ComputeSprungMasses(BodyData& bd) {
  auto& wheels = bd.wheels;
  size_t n = wheels.size();
  float m = bd.mass;
  std::vector<float> x(n), z(n), out(n, m / static_cast<float>(n));
  Transform* bt = bd.rb->transform();
  Quaternion inv = glm::inverse(bt->rotation());
  Vector3 com = bt->position() + bt->rotation() * bd.com;
  for (size_t i = 0; i < n; ++i) {
    Vector3 p = inv * (wheels[i]->transform()->TransformPoint(wheels[i]->center) - com);
    x[i] = p.x;
    z[i] = p.z;
  }
  // Least-norm weights with sum = m and the weighted centre over the centre of mass.
  double s1 = static_cast<double>(n), sx = 0, sz = 0, sxx = 0, szz = 0, sxz = 0;
  for (size_t i = 0; i < n; ++i) {
    sx += x[i];
    sz += z[i];
    sxx += x[i] * x[i];
    szz += z[i] * z[i];
    sxz += x[i] * z[i];
  }
  glm::dmat3 a(s1, sx, sz, sx, sxx, sxz, sz, sxz, szz);
  double det = glm::determinant(a);
  bool solved = false;
  if (n >= 3 && std::fabs(det) > 1e-6 * std::max(1.0, s1 * sxx * szz)) {
    glm::dvec3 l = glm::inverse(a) * glm::dvec3(m, 0, 0);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(l.x + l.y * x[i] + l.z * z[i]);
    solved = true;
  } else if (n >= 2) {
    double d2 = s1 * szz - sz * sz;
    if (std::fabs(d2) > 1e-6) {
      double l0 = m * szz / d2, l1 = -m * sz / d2;
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(l0 + l1 * z[i]);
      solved = true;
    }
  }
  if (solved) {
    float sum = 0.f;
    for (float& v : out) {
      v = std::max(0.f, v);
      sum += v;
    }
    if (sum > 0.f)
      for (float& v : out) v *= m / sum;
    else
      std::fill(out.begin(), out.end(), m / static_cast<float>(n));
  }
  for (size_t i = 0; i < n; ++i) wheels[i]->sprungMass_ = out[i];
}

}  // namespace detail
}  // namespace engine
