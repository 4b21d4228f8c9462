/*
 * Steers one car along a numbered list of waypoints. Start builds the list and takes the limits
 * from AIMotorMapping; from then on each physics step measures speed, sets the throttle, steers in
 * AI and looks ahead in RaycastLayers. The steps are linked through fields: NextWaypoint changes
 * the speed limit and RaycastLayers changes aiSpeedPedal, and the next step's throttle is worked
 * out from both. Without an AIMotorMapping the step does nothing.
 */
#include "game/traffic/AIDriverController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/traffic/AIMotorMapping.h"
#include "game/traffic/AIRespawnController.h"
#include "game/traffic/AIWaypoint.h"
#include "game/traffic/AIWaypointEditor.h"

namespace game {
using namespace engine;

// One list for all cars, so a listener has to tell them apart by the name or tag in the record.
TrafficEvent<AIEventArgs> AIDriverController::onLastWaypoint;

namespace {
// A route's waypoint by its path name "/" + folder + "/" + name. The folder is the first active object of
// that name: each level keeps its folders under its own root, so the chosen level's are the ones found.
Transform* FindWaypoint(GameObject*& folder, const std::string& folderName, const std::string& name) {
  // The caller's folder pointer serves as a cache: the search by name runs on the first call, and
  // again only if the folder has been destroyed or switched off.
  if (!folder || folder->destroyed() || !folder->activeInHierarchy()) {
    std::string path = "/" + folderName;
    folder = GameObject::Find(path.substr(1));
  }
  if (!folder) return nullptr;
  Transform* t = folder->transform()->Find(name);
  // An inactive waypoint counts as missing, which ends the route at that number.
  return t && t->gameObject()->activeInHierarchy() ? t : nullptr;
}
}  // namespace

void AIDriverController::Awake() {
  aiRespawnControllerScript = GetComponent<AIRespawnController>();
  aiPreMotor = GetComponent<AIMotorMapping>();
  if (aiPreMotor) {
    flWheel = aiPreMotor->flWheelMesh;
    frWheel = aiPreMotor->frWheelMesh;
  }
  body_ = GetComponent<Rigidbody>();
}

void AIDriverController::GetWaypointNames() {
  if (auto* editor = GetComponent<AIWaypointEditor>()) {
    m_waypointFolder = editor->folderName;
    m_waypointPreName = editor->preName + "_";
  }
}

// Numbers must run from 1 without a gap: with 1, 2 and 4 present the route has two points. The
// list has to be empty on entry, because the index n - 2 means the previous waypoint only then.
// Each point is turned toward its successor, and AIRespawnController later gives a returned car
// that rotation.
void AIDriverController::FillWaypointList() {
  GameObject* folder = nullptr;
  for (int n = 1;; ++n) {
    Transform* w = FindWaypoint(folder, m_waypointFolder, m_waypointPreName + std::to_string(n));
    if (!w) break;
    waypoints.push_back(w);
    if (n >= 2) waypoints[static_cast<size_t>(n - 2)]->LookAt(w->position());
  }
  // The last point faces the first, which closes the loop for laps.
  if (waypoints.size() >= 2) waypoints.back()->LookAt(waypoints.front()->position());
}

// Names come before the list, since the list is searched by them. AIMotorMapping fills steerMax
// and speedMax in its own Awake, so they are read here and not in this class's Awake.
void AIDriverController::Start() {
  GetWaypointNames();
  FillWaypointList();
  if (aiPreMotor) {
    steerAngle = aiPreMotor->steerMax;
    m_calcMaxSpeed = m_maxSpeed = aiPreMotor->speedMax;
  }
  // Kept squared to spare a square root in AI: a width of 30 gives 900, so a waypoint counts as
  // reached within 30 units. Without obstacle avoidance the default 4 means 2 units.
  m_sqrDistanceToWpOa = roadMaxWidth * roadMaxWidth;
  // AI narrows the steering limit from steerAngle to hsSteerAngle as speed rises; with the two
  // reversed it would widen instead.
  if (hsSteerAngle > steerAngle)
    Log::Error("hsSteerAngle is bigger then aiPreMotor.steerMax. It has to be lower or equal.");
  if (!useObstacleAvoidance) {
    m_sqrDistanceToWaypoint = m_sqrDistanceToWpNoOa;
    return;
  }
  m_sqrDistanceToWaypoint = m_sqrDistanceToWpOa;
  BuildSensorPoints();
}

void AIDriverController::FixedUpdate() {
  if (!aiPreMotor) return;
  if (!body_) body_ = GetComponent<Rigidbody>();
  float speed = body_ ? glm::length(body_->velocity()) : 0.f;
  // Metres per second to km/h: 10 becomes 36. The length of the velocity has no sign, so rolling
  // backward counts as speed too.
  m_currentSpeed = Mathf::Round(speed * 3.6f);
  // The margin of 10 separates coasting from the braking state: with a limit of 50, throttle is
  // given below 50, none from 50 to 60, and m_isBraking is set from 61.
  if (m_currentSpeed > m_maxSpeed + 10.f) {
    m_isBraking = true;
    aiPreMotor->motorInput = 0.f;
    aiPreMotor->brakeInput = 1.f;
  } else {
    m_isBraking = false;
    aiPreMotor->brakeInput = 0.f;
    aiPreMotor->motorInput = m_currentSpeed < m_maxSpeed ? aiSpeedPedal : 0.f;
  }
  AI();
  RaycastLayers();
}

// Steers toward the current waypoint, or handles the end of the route once the index has run past
// the list. An empty list goes straight to the end handling.
void AIDriverController::AI() {
  const int count = static_cast<int>(waypoints.size());
  if (currentWaypoint < count) {
    Transform* w = waypoints[static_cast<size_t>(currentWaypoint)];
    float share = m_calcMaxSpeed > 0.f ? Mathf::Clamp01(m_currentSpeed / m_calcMaxSpeed) : 1.f;
    // The faster the car, the smaller the allowed angle: with 20 and 5 degrees and a top speed of
    // 200, a car at 100 may steer 12.5 degrees.
    m_currentMaxSteerAngle = steerAngle - share * (steerAngle - hsSteerAngle);
    if (useObstacleAvoidance) {
      m_targetAngle = ObstacleAvoidanceSteering();
    } else {
      Vector3 local = transform()->InverseTransformPoint(w->position());
      // In the car's own frame x is to the right and z ahead, so a point at x -5, z 5 gives -45
      // degrees, a left turn.
      m_targetAngle = std::atan2(local.x, local.z) * 57.29578f;
    }
    // steeringSpeed is in degrees per second: at 100, a step of 0.02 s turns the wheel by 2
    // degrees at most.
    currentAngle = Mathf::MoveTowards(currentAngle, m_targetAngle, steeringSpeed * Time::deltaTime);
    aiSteerAngle = Mathf::Clamp(currentAngle, -m_currentMaxSteerAngle, m_currentMaxSteerAngle);
    // The motor side expects a share of the limit from -1 to 1, not degrees: 5 degrees under a
    // limit of 12.5 gives 0.4.
    aiPreMotor->steerInput = m_currentMaxSteerAngle != 0.f ? aiSteerAngle / m_currentMaxSteerAngle : 0.f;
    Vector3 d = transform()->position() - w->position();
    if (glm::dot(d, d) < m_sqrDistanceToWaypoint) NextWaypoint();
    return;
  }
  if (driveMode == DriveMode::Laps) {
    currentWaypoint = 0;
  } else {
    aiSpeedPedal = 0.f;
    aiPreMotor->brakeInput = 1.f;
    routeEnded_ = true;
    // The parked car reaches no more waypoints, so a running respawn timer would put it back on
    // the route.
    if (aiRespawnControllerScript) aiRespawnControllerScript->set_enabled(false);
  }
}

// Takes the speed limit from the waypoint being left, so that one is looked up before the index
// moves on. A waypoint without an AIWaypoint marker restores the full m_calcMaxSpeed.
void AIDriverController::NextWaypoint() {
  const int count = static_cast<int>(waypoints.size());
  Transform* passed = currentWaypoint >= 0 && currentWaypoint < count ? waypoints[static_cast<size_t>(currentWaypoint)] : nullptr;
  AIWaypoint* marker = passed ? passed->gameObject()->GetComponent<AIWaypoint>() : nullptr;
  m_maxSpeed = marker ? static_cast<float>(marker->speed) : m_calcMaxSpeed;
  currentWaypoint += 1;
  // Reaching a waypoint is the sign of progress the respawn timer waits for.
  if (aiRespawnControllerScript) aiRespawnControllerScript->lastTimeToReachNextWP = 0.f;
  if (currentWaypoint >= count && onLastWaypoint.HasListeners()) {
    AIEventArgs e;
    e.name = gameObject()->name;
    // The index is already past the end here: after the last of 8 waypoints it is 8, while the
    // name is that of the eighth. With laps this is raised on each round.
    e.currentWaypointIndex = currentWaypoint;
    e.currentWaypointName = passed ? passed->gameObject()->name : std::string();
    e.position = transform()->position();
    e.rotation = transform()->rotation();
    e.tag = gameObject()->tag;
    onLastWaypoint.Raise(e);
  }
}

// Casts rays straight ahead and 7 degrees to either side. At a length of 35 the outer two end
// about 4.3 units off the centre line. Without a viewPoint the pedal and brake stay as they were.
void AIDriverController::RaycastLayers() {
  if (!viewPoint || !aiPreMotor) return;
  // Solid things only: bay volumes, signal approaches and waypoint triggers are not in the way.
  Vector3 origin = viewPoint->position();
  Vector3 fwd = transform()->forward();
  Vector3 up = transform()->up();
  const float length = static_cast<float>(tightRayDistance);
  bool hit = false;
  const float turns[3] = {7.f, -7.f, 0.f};
  Vector3 dirs[3], lo = origin, hi = origin;
  for (int i = 0; i < 3; ++i) {
    dirs[i] = Quat::AngleAxis(turns[i], up) * fwd;
    const Vector3 end = origin + Vec::Normalized(dirs[i]) * length;
    lo = glm::min(lo, end);
    hi = glm::max(hi, end);
  }
  // Mostly nothing is near: one look at the bounds round the three rays (a centimetre wider) says
  // so for all of them, and they are not cast.
  const Vector3 pad(0.01f);
  if (Physics::AnyBoundsIn(lo - pad, hi + pad, visibleLayers2, QueryTriggerInteraction::Ignore)) {
    for (const Vector3& dir : dirs)
      if (Physics::Raycast(origin, dir, length, visibleLayers2, QueryTriggerInteraction::Ignore)) {
        hit = true;
        break;
      }
  }
  // A one-way route that has ended keeps the car braked: a clear road ahead does not set it off again.
  if (hit || routeEnded_) {
    // FixedUpdate has already used the pedal in this step, so the throttle closes on the next one,
    // while the brake input is set at once.
    aiSpeedPedal = 0.f;
    aiPreMotor->brakeInput = 1.f;
  } else {
    aiSpeedPedal = 1.f;
    aiPreMotor->brakeInput = 0.f;
  }
}

// The steering source and the arrival radius change together, as each mode has its own radius.
void AIDriverController::SwitchOaMode(bool useOa) {
  useObstacleAvoidance = useOa;
  m_sqrDistanceToWaypoint = useOa ? m_sqrDistanceToWpOa : m_sqrDistanceToWpNoOa;
}

void AIDriverController::RegisterOperations(OperationTable<AIDriverController>& t) {
  t.Add("GetWaypointNames", &AIDriverController::GetWaypointNames);
  t.Add("FillWaypointList", &AIDriverController::FillWaypointList);
  t.Add("AI", &AIDriverController::AI);
  t.Add("RaycastLayers", &AIDriverController::RaycastLayers);
  t.Add("NextWaypoint", &AIDriverController::NextWaypoint);
  t.Add("SwitchOaMode", &AIDriverController::SwitchOaMode);
  t.Add("ObstacleAvoidanceSteering", &AIDriverController::ObstacleAvoidanceSteering);
}

}  // namespace game
