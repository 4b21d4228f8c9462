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
// Forces. The tyres are solved like friction joints, not as explicit slip springs, which is what
//   keeps them steady at a 0.03 s step with heavy bodies. All wheels of a body are settled together
//   by a few sequential-impulse passes on a copy of the body's motion for this step (gravity,
//   suspension and pushes included): each pass gives every tyre the impulse that would cancel its
//   contact's slip, with the body's effective mass at that point, keeping each tyre's running total
//   within its grip limit. Sideways that is all. Forward, the wheel's spin takes part: motor torque
//   spins it first; then if the brake can hold the wheel against the needed force the wheel stays
//   locked and the contact is stopped; otherwise the brake slips at its full torque (never driving
//   the wheel back through zero) and wheel surface and road meet at a common speed. When a limit
//   binds, the tyre slides and its force follows the curve. Both totals are then scaled into the
//   friction ellipse and applied as forces for the step.
//   The slip used for the limit is the one the step would produce without tyre force, so a stopped
//   wheel still grips: at rest (or creeping) the needed force is tiny and far below the limit (the
//   curve rises steeply from zero), so a parked, braked bus stays put; and since no tyre ever gets
//   more than what cancels its slip, nothing overshoots into low-speed jitter.
//
// Losses. Rolling resistance (rollingResistance * load * radius) and damping (dampingRate * |spin|)
//   are torques on the wheel that work like a light brake: they oppose the spin and never turn it
//   round, so a wheel that rolls slowly with nothing driving it comes to rest at exactly 0 rpm.
//
// Reverse gear. Backward motor torque fades linearly over the last 30 % below reverseSpeedLimit
//   (tread speed, m/s) and is gone at the limit.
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

namespace detail {

namespace {
struct WheelStep {
  WheelCollider* w;
  bool grounded = false;
  Vector3 app{0.f}, fwd{0.f}, side{0.f}, up{0.f};
  btVector3 rel{0, 0, 0};  // application point from the centre of mass
  Rigidbody* ground = nullptr;
  float load = 0.f, r = 0.f, inertia = 0.f, spin = 0.f, brakeCap = 0.f;
  float xCap = 0.f, yCap = 0.f, limX = 0.f, limY = 0.f;
  float mf = 0.f, ms = 0.f;  // effective mass of the body at the point, forward and sideways
  float jx = 0.f, jy = 0.f, jb = 0.f;
  float vf0 = 0.f, vs0 = 0.f, vRef = kMinSpeed;
};

// Motor torque after the reverse gear's limit, at this tread speed (m/s, + forward).
float GovernedTorque(const WheelCollider& w, float tread) {
  float t = w.motorTorque;
  if (t >= 0.f || w.reverseSpeedLimit <= 0.f) return t;
  float back = std::max(0.f, -tread);
  float fade = Mathf::Clamp01((w.reverseSpeedLimit - back) / (0.3f * w.reverseSpeedLimit));
  return t * fade;
}

float BrakeAlone(float spin, float brakeCap, float inertia) {
  float dw = brakeCap / inertia;
  return std::fabs(spin) <= dw ? 0.f : spin - std::copysign(dw, spin);
}

float EffMass(btRigidBody* body, const btVector3& rel, Vector3 d, bool frozen) {
  btVector3 rxd = rel.cross(ToBt(d));
  float k = body->getInvMass() + (frozen ? 0.f : rxd.dot(body->getInvInertiaTensorWorld() * rxd));
  return k > 0.f ? 1.f / k : 0.f;
}

// Wheel spin after the longitudinal impulse jx with the brake's impulse jb.
float SpinAfter(const WheelStep& s) { return s.spin + (s.jb - s.jx * s.r) / s.inertia; }
}  // namespace

void SimulateWheels(PhysicsWorld::Impl& world, BodyData& bd, float dt) {
  static thread_local std::vector<WheelStep> steps;
  steps.clear();
  ComputeSprungMasses(bd);
  PhysicsWorld& pw = PhysicsWorld::Get();
  Vector3 g = pw.gravity;
  float gMag = glm::length(g);
  Rigidbody* rb = bd.rb;
  btRigidBody* body = bd.body.get();
  bool anyMotor = false;
  for (WheelCollider* wc : bd.wheels) anyMotor = anyMotor || wc->motorTorque != 0.f;
  bool drives = !bd.kinematic && (body->isActive() || anyMotor);
  if (drives && !body->isActive()) body->activate(true);
  Vector3 com = FromBt(body->getCenterOfMassPosition());

  // Suspension.
  for (WheelCollider* wc : bd.wheels) {
    WheelStep s;
    s.w = wc;
    const Transform* t = wc->transform();
    Quaternion mountRot = t->rotation();
    s.up = mountRot * Vec::up;
    Vector3 mount = t->TransformPoint(wc->center);
    float travel = std::max(0.f, wc->suspensionDistance);
    s.r = std::max(0.01f, wc->radius);
    s.inertia = std::max(0.5f * wc->mass * s.r * s.r, 0.01f);
    s.spin = wc->omega_ + dt * GovernedTorque(*wc, wc->omega_ * s.r) / s.inertia;
    // Brake plus the wheel's own losses (the rolling part is added once the load is known).
    s.brakeCap = (std::max(0.f, wc->brakeTorque) + std::max(0.f, wc->dampingRate) * std::fabs(wc->omega_)) * dt;

    RayQuery q;
    q.hitTriggers = false;
    q.ignore = &bd;
    RaycastHit h;
    if (!RaycastClosest(world, mount, -s.up, travel + s.r, q, h)) {
      wc->grounded_ = false;
      wc->hadContact_ = false;
      wc->prevCompression_ = 0.f;
      wc->extension_ = travel;
      wc->hit_ = WheelHit();
      steps.push_back(s);
      continue;
    }
    s.grounded = true;
    wc->grounded_ = true;
    wc->extension_ = Mathf::Clamp(h.distance - s.r, 0.f, travel);
    float compression = travel - wc->extension_;
    float compressionSpeed = wc->hadContact_ ? (compression - wc->prevCompression_) / dt : 0.f;
    wc->prevCompression_ = compression;
    wc->hadContact_ = true;
    float upright = gMag > 0.f ? std::max(0.f, glm::dot(s.up, -g / gMag)) : 0.f;
    float rest = (1.f - Mathf::Clamp01(wc->suspensionSpring.targetPosition)) * travel;
    s.load = std::max(0.f, wc->sprungMass_ * gMag * upright + wc->suspensionSpring.spring * (compression - rest) +
                               wc->suspensionSpring.damper * compressionSpeed);
    s.brakeCap += std::max(0.f, wc->rollingResistance) * s.load * s.r * dt;

    Vector3 n = h.normal;
    Vector3 steerFwd = mountRot * (Quat::AngleAxis(wc->steerAngle, Vec::up) * Vec::forward);
    s.fwd = Vec::Normalized(steerFwd - n * glm::dot(steerFwd, n));
    if (s.fwd == Vector3(0.f)) s.fwd = steerFwd;
    s.side = Vec::Normalized(Vec::Cross(n, s.fwd));
    s.app = h.point + s.up * wc->forceAppPointDistance;
    s.rel = ToBt(s.app - com);
    s.ground = (h.rigidbody && h.rigidbody != rb) ? h.rigidbody : nullptr;

    wc->hit_ = WheelHit();
    wc->hit_.point = h.point;
    wc->hit_.normal = n;
    wc->hit_.force = s.load;
    wc->hit_.forwardDir = s.fwd;
    wc->hit_.sidewaysDir = s.side;
    wc->hit_.collider = h.collider;
    if (drives) {
      Vector3 f = s.up * s.load;
      bd.force += f;
      if (!bd.freeze) bd.torque += Vec::Cross(s.app - com, f);
      if (s.ground && !s.ground->isKinematic) s.ground->AddForceAtPosition(-f, s.app);
    }
    steps.push_back(s);
  }

  if (!drives) {
    for (WheelStep& s : steps) s.w->omega_ = BrakeAlone(s.spin, s.brakeCap, s.inertia);
  } else {
    // The body's motion this step without tyre forces: that is what the tyres answer.
    btVector3 v = body->getLinearVelocity() + ToBt(bd.force) * (dt / bd.mass);
    if (rb->useGravity) v += ToBt(g) * dt;
    btVector3 av = bd.freeze ? btVector3(0, 0, 0)
                             : body->getAngularVelocity() + body->getInvInertiaTensorWorld() * ToBt(bd.torque) * dt;
    const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
    float invM = body->getInvMass();
    auto pointVel = [&](const WheelStep& s) {
      Vector3 pv = FromBt(v + av.cross(s.rel));
      if (s.ground) pv -= s.ground->GetPointVelocity(s.app);
      return pv;
    };
    auto push = [&](const WheelStep& s, Vector3 dir, float impulse) {
      btVector3 p = ToBt(dir) * impulse;
      v += p * invM;
      if (!bd.freeze) av += invI * s.rel.cross(p);
    };
    for (WheelStep& s : steps) {
      if (!s.grounded) continue;
      Vector3 pv = pointVel(s);
      s.vf0 = glm::dot(pv, s.fwd);
      s.vs0 = glm::dot(pv, s.side);
      s.vRef = std::max(std::fabs(s.vf0), kMinSpeed);
      const WheelCollider* wc = s.w;
      float demanded = (BrakeAlone(s.spin, s.brakeCap, s.inertia) * s.r - s.vf0) / s.vRef;
      s.limX = std::max(0.f, wc->forwardFriction.stiffness) * s.load * wc->forwardFriction.Evaluate(demanded);
      float alpha = std::atan2(std::fabs(s.vs0), s.vRef);
      s.limY = std::max(0.f, wc->sidewaysFriction.stiffness) * s.load * wc->sidewaysFriction.Evaluate(alpha);
      s.xCap = s.limX * dt;
      s.yCap = s.limY * dt;
      s.mf = EffMass(body, s.rel, s.fwd, bd.freeze);
      s.ms = EffMass(body, s.rel, s.side, bd.freeze);
    }
    // Sequential impulses over the tyres of this body.
    for (int it = 0; it < 8; ++it) {
      for (WheelStep& s : steps) {
        if (!s.grounded) continue;
        Vector3 pv = pointVel(s);
        float vf = glm::dot(pv, s.fwd);
        float old = s.jx;
        // Locked wheel: stop the contact, if the brake can hold the wheel against that.
        float lockedJx = Mathf::Clamp(s.jx - vf * s.mf, -s.xCap, s.xCap);
        float holdJb = lockedJx * s.r - s.inertia * s.spin;
        if (s.brakeCap > 0.f && std::fabs(holdJb) <= s.brakeCap) {
          s.jx = lockedJx;
          s.jb = holdJb;
        } else {
          // Rolling (or skidding past the brake): wheel and contact reach a common speed.
          s.jb = s.brakeCap > 0.f ? std::copysign(s.brakeCap, holdJb) : 0.f;
          float k = s.r * s.r / s.inertia + (s.mf > 0.f ? 1.f / s.mf : 0.f);
          float target = (s.spin * s.r + s.jb * s.r / s.inertia - vf + (s.mf > 0.f ? old / s.mf : 0.f)) / k;
          s.jx = Mathf::Clamp(target, -s.xCap, s.xCap);
        }
        push(s, s.fwd, s.jx - old);
        float vs = glm::dot(pointVel(s), s.side);
        float oldY = s.jy;
        s.jy = Mathf::Clamp(s.jy - vs * s.ms, -s.yCap, s.yCap);
        push(s, s.side, s.jy - oldY);
      }
    }
    for (WheelStep& s : steps) {
      WheelCollider* wc = s.w;
      if (!s.grounded) {
        wc->omega_ = BrakeAlone(s.spin, s.brakeCap, s.inertia);
        continue;
      }
      if (s.limX > 0.f && s.limY > 0.f) {
        float ex = s.jx / s.xCap, ey = s.jy / s.yCap;
        float e = ex * ex + ey * ey;
        if (e > 1.f) {
          float k = 1.f / std::sqrt(e);
          s.jx *= k;
          s.jy *= k;
        }
      }
      float spin = SpinAfter(s);
      // A brake never drives the wheel backwards through zero.
      if (s.jb != 0.f && spin != 0.f && (spin > 0.f) == (s.jb > 0.f) && std::fabs(s.jb) >= s.brakeCap) spin = 0.f;
      if (s.brakeCap > 0.f && std::fabs(s.jb) < s.brakeCap) spin = 0.f;  // held
      wc->omega_ = spin;
      // Forward slip against the road speed the step ends with; sideways, the slip angle it met.
      float vfEnd = glm::dot(pointVel(s), s.fwd);
      wc->hit_.forwardSlip = (spin * s.r - vfEnd) / s.vRef;
      wc->hit_.sidewaysSlip = std::atan2(s.vs0, s.vRef);
      Vector3 f = s.fwd * (s.jx / dt) + s.side * (s.jy / dt);
      bd.force += f;
      if (!bd.freeze) bd.torque += Vec::Cross(s.app - com, f);
      if (s.ground && !s.ground->isKinematic) s.ground->AddForceAtPosition(-f, s.app);
    }
  }
  for (WheelStep& s : steps) {
    WheelCollider* wc = s.w;
    wc->rpm_ = wc->omega_ * 60.f / (2.f * Mathf::PI);
    wc->spinAngle_ = std::fmod(wc->spinAngle_ + wc->omega_ * dt * Mathf::Rad2Deg, 360.f);
  }
}

void ComputeSprungMasses(BodyData& bd) {
  auto& wheels = bd.wheels;
  size_t n = wheels.size();
  float m = bd.mass;
  // Scratch kept between steps: this runs for every body with wheels every step.
  static thread_local std::vector<float> x, z, out;
  x.assign(n, 0.f);
  z.assign(n, 0.f);
  out.assign(n, m / static_cast<float>(n));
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
