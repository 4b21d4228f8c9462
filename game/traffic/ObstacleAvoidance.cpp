// Obstacle-avoidance steering of AIDriverController: sensor lines round the front and the sides of
// the car, the turn away from what they meet (two styles), and backing off from what almost touches
// the front.
#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/traffic/AIDriverController.h"
#include "game/traffic/AIMotorMapping.h"

namespace game {
using namespace engine;

namespace {
// The point is parented to the car before it is placed in world space, so it keeps its offset from
// the pose at build time and rides along with the car.
GameObject* SensorPoint(Transform* car, const char* name, Vector3 world) {
  GameObject* g = GameObject::Create(name, car);
  g->transform()->set_position(world);
  g->transform()->set_rotation(car->rotation());
  return g;
}

Vector3 At(GameObject* g) { return g->transform()->position(); }

// Distance from the line's start to the first solid thing on it, if any.
bool Line(GameObject* from, GameObject* to, int layers, float& distance) {
  // On a miss distance keeps its old value, so callers must test the result before using it.
  // Trigger colliders are ignored, so a waypoint's trigger volume does not read as an obstacle.
  RaycastHit hit;
  if (!from || !to) return false;
  if (!Physics::Linecast(At(from), At(to), hit, layers, QueryTriggerInteraction::Ignore)) return false;
  distance = hit.distance;
  return true;
}
bool Line(Vector3 from, GameObject* to, int layers, float& distance) {
  RaycastHit hit;
  if (!to) return false;
  if (!Physics::Linecast(from, At(to), hit, layers, QueryTriggerInteraction::Ignore)) return false;
  distance = hit.distance;
  return true;
}
}  // namespace

// Lays out the ends of the sensor lines from the car's present pose. Later points are measured
// from earlier ones, so the order of creation matters. Without a viewPoint nothing is built, and
// ObstacleAvoidanceSteering then answers 0.
void AIDriverController::BuildSensorPoints() {
  if (!viewPoint) return;
  Transform* car = transform();
  const Quaternion vr = viewPoint->rotation();
  const Vector3 v = viewPoint->position();
  const float flX = flWheel ? flWheel->localPosition().x : -0.8f;
  const float frX = frWheel ? frWheel->localPosition().x : 0.8f;
  const Vector3 carRight = car->right(), carFwd = car->forward();
  viewPointLeftGO = SensorPoint(car, "viewPointLeft", v + vr * Vector3(flX, 0, 0));
  viewPointRightGO = SensorPoint(car, "viewPointRight", v + vr * Vector3(frX, 0, 0));
  viewPointEndGO = SensorPoint(car, "viewPointEnd", v + vr * Vector3(0, 0, oADistance));
  viewPointLeftEndGO = SensorPoint(car, "viewPointLeftEnd", At(viewPointLeftGO) + car->rotation() * Vector3(0, 0, oADistance));
  viewPointRightEndGO = SensorPoint(car, "viewPointRightEnd", At(viewPointRightGO) + car->rotation() * Vector3(0, 0, oADistance));
  // Each diagonal ends oADistance ahead of its start and oAWidth outward. With 10 and 3 the line
  // is about 10.4 long.
  leftDirectionGO = SensorPoint(car, "leftDirection", At(viewPointLeftEndGO) + car->rotation() * Vector3(-oAWidth, 0, 0));
  rightDirectionGO = SensorPoint(car, "rightDirection", At(viewPointRightEndGO) + car->rotation() * Vector3(oAWidth, 0, 0));
  // Swaps only the world height, so the side lines start level with the view point whatever the
  // height of the car's origin.
  auto atViewHeight = [&](Vector3 p) { return Vector3(p.x, v.y, p.z); };
  const Vector3 centre = car->position();
  m_centerPointR = atViewHeight(centre + carRight * oASideOffset);
  centerPointRGO = SensorPoint(car, "centerPointR", m_centerPointR);
  centerPointEndRGO = SensorPoint(car, "centerPointEndR", m_centerPointR + carRight * oASideDistance);
  const Vector3 left = atViewHeight(centre - carRight * oASideOffset), right = atViewHeight(centre + carRight * oASideOffset);
  m_leftFrontSidePos = left + carFwd * oASideFromMid;
  m_leftRearSidePos = left - carFwd * oASideFromMid;
  m_rightFrontSidePos = right + carFwd * oASideFromMid;
  m_rightRearSidePos = right - carFwd * oASideFromMid;
  leftFrontSideGO = SensorPoint(car, "leftFrontSide", m_leftFrontSidePos);
  leftRearSideGO = SensorPoint(car, "leftRearSide", m_leftRearSidePos);
  rightFrontSideGO = SensorPoint(car, "rightFrontSide", m_rightFrontSidePos);
  rightRearSideGO = SensorPoint(car, "rightRearSide", m_rightRearSidePos);
  leftFrontSideEndGO = SensorPoint(car, "leftFrontSideEnd", m_leftFrontSidePos - carRight * oASideDistance);
  leftRearSideEndGO = SensorPoint(car, "leftRearSideEnd", m_leftRearSidePos - carRight * oASideDistance);
  rightFrontSideEndGO = SensorPoint(car, "rightFrontSideEnd", m_rightFrontSidePos + carRight * oASideDistance);
  rightRearSideEndGO = SensorPoint(car, "rightRearSideEnd", m_rightRearSidePos + carRight * oASideDistance);

  // The first two lengths are the divisors that SteeringDecision uses to turn hit distances into
  // fractions. Measuring the right-hand lines is enough, because the left ones mirror them.
  m_leftRightDistanceLength = Vec::Distance(At(viewPointRightGO), At(rightDirectionGO));
  m_leftRightSideDistanceLength = Vec::Distance(At(centerPointRGO), At(centerPointEndRGO));
  m_frontDistanceLength = Vec::Distance(v, At(viewPointEndGO));

  if (Transform* fc = car->Find("ViewPointCollider")) {
    frontCollider = fc;
    fc->set_localPosition(viewPoint->localPosition() + Vector3(0.f, 0.1f, 0.f));
    fc->set_rotation(car->rotation());
    // The strip is twice frX wide plus 0.1, so a wheel offset of 0.8 gives 1.7.
    fc->set_localScale({2.f * frX + 0.1f, 0.05f, 0.05f});
  }
}

// Reads the sensor lines, lets SteeringDecision choose an angle, then lets the backing-off step
// override pedals and direction. Throughout, a distance of 0 stands for a line that met nothing.
// The answer is a steering angle, negative to the left and positive to the right.
float AIDriverController::ObstacleAvoidanceSteering() {
  if (!viewPoint || !viewPointEndGO) return 0.f;
  const Vector3 v = viewPoint->position();
  float d = 0.f;
  // 1. Front lines.
  float frontMinDistance = 0.f;
  // The two flags keep the layer sets apart: a frontContact hit can start backing off, a
  // frontContact2 hit can brake the car.
  bool frontContact = false, frontContact2 = false;
  if (Line(v, viewPointEndGO, visibleLayers, d)) {
    frontMinDistance = d;
    frontContact = true;
  }
  if (Line(v, viewPointEndGO, visibleLayers2, d)) {
    frontMinDistance = d;
    frontContact2 = true;
  }
  // Here 0 means no reading yet, so the first hit replaces it and later ones count only if nearer:
  // hits at 6, 4 and 9 leave 4.
  auto lower = [&](float hitDistance) {
    if (frontMinDistance == 0.f || frontMinDistance > hitDistance) frontMinDistance = hitDistance;
  };
  if (Line(viewPointLeftGO, viewPointLeftEndGO, visibleLayers2, d)) {
    lower(d);
    frontContact2 = true;
  }
  if (Line(viewPointLeftGO, viewPointLeftEndGO, visibleLayers, d)) {
    lower(d);
    frontContact = true;
  }
  if (Line(viewPointRightGO, viewPointRightEndGO, visibleLayers2, d)) {
    lower(d);
    frontContact2 = true;
  }
  if (Line(viewPointRightGO, viewPointRightEndGO, visibleLayers, d)) {
    lower(d);
    frontContact = true;
  }
  // 2. Diagonals.
  float leftDistance = Line(viewPointLeftGO, leftDirectionGO, visibleLayers, d) ? d : 0.f;
  float rightDistance = Line(viewPointRightGO, rightDirectionGO, visibleLayers, d) ? d : 0.f;
  // 3. Sides: the front line, then the rear one if nearer; touching counts as 0.01.
  auto side = [&](GameObject* front, GameObject* frontEnd, GameObject* rear, GameObject* rearEnd) {
    // Without the floor a touching hit would read as 0, which SteeringDecision takes for a free
    // side. A front hit at 1.2 and a rear one at 0 give 0.01.
    float s = 0.f;
    if (Line(front, frontEnd, visibleLayers, d)) s = std::max(d, 0.01f);
    if (Line(rear, rearEnd, visibleLayers, d)) {
      d = std::max(d, 0.01f);
      if (s == 0.f || s > d) s = d;
    }
    return s;
  };
  float leftSideDistance = side(leftFrontSideGO, leftFrontSideEndGO, leftRearSideGO, leftRearSideEndGO);
  float rightSideDistance = side(rightFrontSideGO, rightFrontSideEndGO, rightRearSideGO, rightRearSideEndGO);
  // 4. The turn.
  float steer = SteeringDecision(leftSideDistance, rightSideDistance, leftDistance, rightDistance, frontMinDistance,
                                 frontContact, frontContact2, steeringMode);
  // 5. Backing off.
  if (m_backwardDriving) {
    // The car brakes until its speed is 2 or less and only then reverses. m_isBackwardDriving
    // latches that choice; without it, reversing faster than 2 would count as still rolling and
    // bring the brake back on.
    if (m_currentSpeed <= 2.f || m_isBackwardDriving) {
      aiPreMotor->motorInput = -0.5f;
      aiPreMotor->brakeInput = 0.f;
      // In reverse the same wheel angle swings the nose the other way, so the sign is flipped to
      // keep turning away from the obstacle.
      steer = -steer;
      m_isBackwardDriving = true;
    } else {
      aiPreMotor->motorInput = 0.f;
      aiPreMotor->brakeInput = 1.f;
    }
    // Backing off starts below 2 but ends only beyond 15 or with nothing ahead. The wide gap keeps
    // the car from switching between forward and reverse after gaining a little room.
    if (frontMinDistance > 15.f || frontMinDistance == 0.f) m_backwardDriving = false;
  } else {
    m_isBackwardDriving = false;
  }
  return steer;
}

// Besides choosing the angle, this sets m_backwardDriving, the speed pedal and the brake. It must
// therefore run before the caller's backing-off step, which reads the flag and overrides the
// brake.
float AIDriverController::SteeringDecision(float leftSideDistance, float rightSideDistance, float leftDistance,
                                           float rightDistance, float frontMinDistance, bool frontContact,
                                           bool frontContact2, SteeringMode style) {
  const float A = m_currentMaxSteerAngle;
  // A line that met nothing counts as 1, which makes the 1 - ratio factor 0 and adds no turn. A
  // hit at 3 on a line of length 12 gives 0.25, hence three quarters of the full angle.
  auto ratio = [](float distance, float length) { return distance <= 0.f || length <= 0.f ? 1.f : distance / length; };
  const float rl = ratio(leftDistance, m_leftRightDistanceLength);
  const float rr = ratio(rightDistance, m_leftRightDistanceLength);
  const float sl = ratio(leftSideDistance, m_leftRightSideDistanceLength);
  const float sr = ratio(rightSideDistance, m_leftRightSideDistanceLength);
  // Anything met by a front line calls for the full angle; the graded turn is left for obstacles
  // beside the car.
  const bool full = steerAbsolute || frontMinDistance > 0.f;

  if (frontMinDistance < 2.f && frontContact) m_backwardDriving = true;
  // The contact flag is needed because a clear front reads 0, which is also below 10.
  if (frontMinDistance < 10.f && frontContact2) {
    aiSpeedPedal = 0.f;
    if (aiPreMotor) aiPreMotor->brakeInput = 1.f;
    // Applied on each call while braking, this impulse presses the car down on its wheels.
    if (body_) body_->AddForce(Vec::down * 500.f, ForceMode::Impulse);
  } else {
    aiSpeedPedal = 1.f;
    if (aiPreMotor) aiPreMotor->brakeInput = 0.f;
  }

  const float L = leftDistance, R = rightDistance;
  const bool both = L != 0.f && R != 0.f;
  float steer = 0.f;
  switch (style) {
    case SteeringMode::Cautious:
      // A left turn needs a free left side and a reason: the right diagonal is blocked or nearer,
      // something is ahead with the left diagonal free, or only the right side is close. The
      // graded angle follows the nearer of the right side and right diagonal.
      if (leftSideDistance == 0.f &&
          ((L == 0.f && R > 0.f) || (both && L > R) || (L == 0.f && frontMinDistance > 0.f) ||
           (rightSideDistance > 0.f && !frontContact)))
        steer = full ? -A : -A * (1.f - std::min(sr, rr));
      // The right turn is tested second and returns at once, so it wins when both fit. With free
      // sides, free diagonals and a hit at 8 ahead, steer is first -A, but the result is A.
      if (rightSideDistance == 0.f) {
        if ((L > 0.f && R == 0.f) || (both && R > L) || (R == 0.f && frontMinDistance > 0.f) ||
            (leftSideDistance > 0.f && !frontContact))
          return full ? A : A * (1.f - std::min(sl, rl));
        return steer;
      }
      if (leftSideDistance == 0.f) return steer;
      // Both sides are occupied here, so the diagonals decide and the car turns away from the
      // nearer hit. With rr 0.25 and rl 1 the result is -0.75 A; equal ratios leave 0.
      if (rr < rl) return -A * (1.f - rr);
      if (rr > rl) return A * (1.f - rl);
      return steer;
    case SteeringMode::Tough:
      // In this style an occupied side only forbids turning towards it and never starts a turn by
      // itself. With both sides occupied the result is 0.
      if (leftSideDistance == 0.f &&
          ((L == 0.f && R > 0.f) || (R > L && frontMinDistance > 0.f) || (both && L > R) ||
           (L == 0.f && frontMinDistance > 0.f)))
        steer = full ? -A : -A * (1.f - rr);
      if (rightSideDistance != 0.f) return steer;
      if ((L > 0.f && R == 0.f) || (both && R > L) || (R == 0.f && frontMinDistance > 0.f) ||
          (L > R && frontMinDistance > 0.f))
        return full ? A : A * (1.f - rl);
      return steer;
  }
  return 0.f;
}

}  // namespace game
