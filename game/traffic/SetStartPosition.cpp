#include "game/traffic/SetStartPosition.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/traffic/AIDriverController.h"

namespace game {
using namespace engine;

void SetStartPosition::Start() {
  if (startWaypoint <= 0) return;
  auto* driver = GetComponent<AIDriverController>();
  if (!driver) return;
  // The driver sits before this component on the car, so its first frame has filled the route.
  const int n = static_cast<int>(driver->waypoints.size());
  if (startWaypoint >= n) {
    Log::Error("StartWaypoint number is to high. Maximum is" + std::to_string(n - 1) + ").");
    return;
  }
  Transform* w = driver->waypoints[static_cast<size_t>(startWaypoint)];
  transform()->set_position(w->position() + Vector3(0.f, static_cast<float>(heightOffset), 0.f));
  transform()->set_rotation(w->rotation());
  driver->currentWaypoint = startWaypoint + 1 >= n ? 0 : startWaypoint + 1;
}

}  // namespace game
