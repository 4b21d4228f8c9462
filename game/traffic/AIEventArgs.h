#pragma once
// The record the traffic cars hand to whoever listens to their events, and the static event lists
// those events are raised on (a car passing its last waypoint, a car put back on its route).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Mathf.h"

namespace game {

struct AIEventArgs {
  std::string name;                 // the car object's name
  engine::Vector3 position{0.f};    // the car's world position
  engine::Quaternion rotation{1.f, 0.f, 0.f, 0.f};
  std::string currentWaypointName;
  int currentWaypointIndex = 0;
  std::string tag;                  // the car object's tag
};

// A static event: listeners are added and removed by token and all get the same record.
template <class Args>
class TrafficEvent {
 public:
  using Handler = std::function<void(const Args&)>;
  int Add(Handler h) {
    listeners_.push_back({++next_, std::move(h)});
    return next_;
  }
  void Remove(int token) {
    for (size_t i = 0; i < listeners_.size(); ++i)
      if (listeners_[i].first == token) {
        listeners_.erase(listeners_.begin() + static_cast<long>(i));
        return;
      }
  }
  void Clear() { listeners_.clear(); }
  bool HasListeners() const { return !listeners_.empty(); }
  // Listeners may add or remove listeners while being called; this round goes to those present now.
  void Raise(const Args& a) const {
    auto copy = listeners_;
    for (auto& [token, h] : copy)
      if (h) h(a);
  }

 private:
  std::vector<std::pair<int, Handler>> listeners_;
  int next_ = 0;
};

using LastWaypointHandler = std::function<void(const AIEventArgs&)>;
using RespawnHandler = std::function<void(const AIEventArgs&)>;

}  // namespace game
