/*
 * Puts a car back on its route when it has gone too long without reaching a waypoint, or on
 * request through StartRespawn. Update runs the timer, which the driver's NextWaypoint resets.
 * Respawn then looks for a free waypoint, moves the car there and tells the listeners.
 * isStartingRespawn keeps a second attempt from starting during one, so each way out of Respawn
 * has to clear it.
 */
#include "game/traffic/AIRespawnController.h"


#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/traffic/AIDriverController.h"

namespace game {
using namespace engine;

TrafficEvent<AIEventArgs> AIRespawnController::onRespawnWaypoint;

void AIRespawnController::Start() {
  aiDriverControllerScript = GetComponent<AIDriverController>();
  // Points at the driver's own list and is no copy, so it sees whatever the driver adds later.
  if (aiDriverControllerScript) waypoints = &aiDriverControllerScript->waypoints;
}

void AIRespawnController::Update() {
  lastTimeToReachNextWP += Time::deltaTime;
  if (lastTimeToReachNextWP >= timeTillRespawn && !isStartingRespawn) {
    isStartingRespawn = true;
    Respawn();
  }
}

void AIRespawnController::StartRespawn() {
  if (isStartingRespawn) return;
  isStartingRespawn = true;
  Respawn();
}

void AIRespawnController::Respawn() {
  // With no route there is nowhere to put the car back: it keeps going, and the timer starts over.
  if (!aiDriverControllerScript || !waypoints || waypoints->empty()) {
    isStartingRespawn = false;
    lastTimeToReachNextWP = 0.f;
    return;
  }
  const int count = static_cast<int>(waypoints->size());
  int current = aiDriverControllerScript->currentWaypoint;
  // The last waypoint passed is one before the driver's target: with 8 points, target 3 gives
  // index 2, target 0 wraps to 7, and 8, past the end, also gives 7.
  int index = current <= 0 ? count - 1 : std::min(current - 1, count - 1);
  // Never into another vehicle: while the bus or a car stands on the point, the nearest free one
  // before it will do; with all of them taken the car waits and tries again next frame.
  int free = -1;
  for (int back = 0; back < count && free < 0; ++back) {
    // The second addition keeps the remainder from going negative: index 1, three steps back, is
    // -2 and becomes 6.
    int i = ((index - back) % count + count) % count;
    if (!Occupied((*waypoints)[static_cast<size_t>(i)]->position() + Vector3(0.f, heightOffset, 0.f))) free = i;
  }
  if (free < 0) {
    // The timer is left over its limit on purpose of the retry: with the flag cleared, the next
    // Update comes straight back here.
    isStartingRespawn = false;
    return;
  }
  index = free;
  Transform* point = (*waypoints)[static_cast<size_t>(index)];
  StartCoroutine(Freeze(1.f));
  currentRespawnPoint = point;
  transform()->set_position(point->position() + Vector3(0.f, heightOffset, 0.f));
  transform()->set_rotation(point->rotation());
  // The wheel starts straight, since AI turns it gradually from currentAngle and would otherwise
  // carry the old turn into the new place.
  aiDriverControllerScript->aiSteerAngle = 0.f;
  aiDriverControllerScript->currentAngle = 0.f;
  isStartingRespawn = false;
  lastTimeToReachNextWP = 0.f;
  if (onRespawnWaypoint.HasListeners()) {
    AIEventArgs e;
    e.name = gameObject()->name;
    // This is the point the car was put on, not the waypoint the driver is heading for.
    e.currentWaypointIndex = index;
    e.currentWaypointName = point->gameObject()->name;
    e.position = transform()->position();
    e.rotation = transform()->rotation();
    e.tag = gameObject()->tag;
    onRespawnWaypoint.Raise(e);
  }
}

// Only bodies count: colliders without a Rigidbody, such as fixed scenery, do not block a point.
// The car's own body is left out, or a car stuck near the point would block itself.
bool AIRespawnController::Occupied(Vector3 at) const {
  Rigidbody* own = GetComponent<Rigidbody>();
  for (Collider* c : Physics::OverlapSphere(at + Vector3(0.f, 1.f, 0.f), occupiedRadius, Physics::DefaultRaycastLayers,
                                            QueryTriggerInteraction::Ignore)) {
    Rigidbody* rb = c->attachedRigidbody();
    if (rb && rb != own) return true;
  }
  return false;
}

// Stops the car's old motion so that it does not carry on from the new place, and locks rotation
// for the given time; Respawn passes one second.
Routine AIRespawnController::Freeze(float seconds) {
  auto* rb = GetComponent<Rigidbody>();
  if (rb) {
    rb->freezeRotation = true;
    rb->set_velocity(Vec::zero);
    rb->set_angularVelocity(Vec::zero);
  }
  co_await WaitForSeconds(seconds);
  if (rb) rb->freezeRotation = false;
}

void AIRespawnController::RegisterOperations(OperationTable<AIRespawnController>& t) {
  t.Add("StartRespawn", &AIRespawnController::StartRespawn);
  t.Add("Freeze", &AIRespawnController::Freeze);
}

}  // namespace game
