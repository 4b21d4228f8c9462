#pragma once
// The bot's eye on the traffic: which cars stand on the road the bus is about to drive, and how fast
// the bus may go to stop a safe distance behind the nearest of them. It looks at the cars as a
// player looks at the screen (where they are and where they are heading), never at their insides.
#include <vector>

#include "engine/core/GameObject.h"

namespace game {

class TrafficLookAhead {
 public:
  // Forget the cars of the previous scene.
  void Reset();
  // The highest speed (m/s) that still stops the bus a car's length short of the nearest car on the
  // path ahead; `path` holds points every couple of metres, `from` is the point the bus has reached
  // and `until` the last point worth looking at. Very large when the way is clear.
  float SpeedLimit(const std::vector<engine::Vector3>& path, size_t from, size_t until, engine::Vector3 busPosition);
  // Whether a traffic car stands within `radius` of a point (so a bump there is not scenery).
  bool CarNear(engine::Vector3 p, float radius);
  // Distance along the path to the nearest car in the way, as last measured (large when none).
  float gap() const { return gap_; }

 private:
  struct Car {
    engine::GameObject* object;
    float halfWidth, halfLength;
  };
  void Refresh();
  std::vector<Car> cars_;
  double refreshAt_ = -1.0;
  float gap_ = 1e9f;
};

}  // namespace game
