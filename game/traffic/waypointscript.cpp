/*
 * Sends an object along a tweened path and tilts its child as it passes the points. Start launches
 * the first pass, and the tween alone moves the object. LateUpdate separately watches how near the
 * object is to the current point, advances CurrentWaypoint and sets the next bank angle. A looping
 * mover is restarted by Finished, which the tween calls by name; one that does not loop is
 * destroyed at its last point.
 */
#include "game/traffic/waypointscript.h"

#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace game {
using namespace engine;

void waypointscript::Start() {
  PlaneMove();
  if (CurrentWaypoint >= 0 && CurrentWaypoint < static_cast<int>(wayPoints.size()) && wayPoints[CurrentWaypoint])
    Bank(wayPoints[static_cast<size_t>(CurrentWaypoint)]->eulerAngles().z);
}

void waypointscript::PlaneMove() {
  TweenTransformPath path(wayPoints.begin(), wayPoints.end());
  TweenArgs args = Tween::Hash("path", path, "time", Patrolspeed, "delay", delayTime, "orienttopath", true,
                               "easetype", EaseType::linear);
  if (isLoop) {
    // The name must match the one added in RegisterOperations.
    args.Set("oncomplete", std::string("Finished"));
    args.Set("oncompletetarget", gameObject());
  }
  Tween::MoveTo(gameObject(), args);
  StartCoroutine(ShowMarker());
}

Routine waypointscript::ShowMarker() {
  // Waits as long as the tween's own delay, so the marker appears as the movement begins.
  co_await WaitForSeconds(delayTime);
  if (radarSphere) radarSphere->SetActive(true);
}

void waypointscript::Bank(float z) {
  if (Child) Tween::RotateTo(Child, Tween::Hash("z", z, "time", 5.f, "islocal", true));
}

void waypointscript::LateUpdate() {
  if (destroyed()) return;
  int n = static_cast<int>(wayPoints.size());
  if (n > 0 && CurrentWaypoint >= 0 && CurrentWaypoint < n && wayPoints[static_cast<size_t>(CurrentWaypoint)]) {
    Transform* point = wayPoints[static_cast<size_t>(CurrentWaypoint)];
    // Being within 5 units counts as reaching the point.
    if (Vec::Distance(transform()->position(), point->position()) < 5.f) {
      if (CurrentWaypoint == n - 1) {
        CurrentWaypoint = 0;
        if (!isLoop) {
          // The return keeps the banking below from running for an object already given up.
          GameObject::Destroy(gameObject());
          return;
        }
      } else {
        CurrentWaypoint += 1;
      }
      // Subtracting from 360 mirrors the tilt: a point at 30 degrees gives 330, the same as -30.
      if (Transform* next = wayPoints[static_cast<size_t>(CurrentWaypoint)]) Bank(360.f - next->eulerAngles().z);
    }
  }
  if (isLoop && loopcount == Maxloopcount) {
    Tween::Stop(gameObject());
    GameObject::Destroy(gameObject());
  }
}

void waypointscript::Finished() {
  // The delay belongs to the first pass only, so it is cleared before PlaneMove reads it again.
  delayTime = 0.f;
  if (!wayPoints.empty() && wayPoints[0]) transform()->set_position(wayPoints[0]->position());
  PlaneMove();
  loopcount += 1;
  Log::Write("Finsihed loops" + std::to_string(loopcount));
}

// Names rotateFun1 as its completion call, and that one names this, so the rocking keeps itself
// going.
void waypointscript::rotateFun() {
  Tween::RotateTo(gameObject(), Tween::Hash("z", -20.f, "time", static_cast<float>(Random::Range(1, 5)), "delay",
                                            static_cast<float>(Random::Range(1, 10)), "onComplete",
                                            std::string("rotateFun1"), "onCompleteTarget", gameObject()));
}

void waypointscript::rotateFun1() {
  Tween::RotateTo(gameObject(), Tween::Hash("z", 20.f, "time", static_cast<float>(Random::Range(1, 5)), "delay",
                                            static_cast<float>(Random::Range(1, 10)), "onComplete",
                                            std::string("rotateFun"), "onCompleteTarget", gameObject()));
}

void waypointscript::RegisterOperations(OperationTable<waypointscript>& t) {
  t.Add("PlaneMove", &waypointscript::PlaneMove);
  t.Add("Finished", &waypointscript::Finished);
  t.Add("rotateFun", &waypointscript::rotateFun);
  t.Add("rotateFun1", &waypointscript::rotateFun1);
}

}  // namespace game
