#pragma once
// The arrow floating over the bus that points along the level's route to the next bay: the pick-up
// bay until the children are aboard (the level's stop marker is gone), then the drop-off bay. It
// has no collider, so it never touches the bus.
#include <vector>

#include "engine/core/Behaviour.h"

namespace game {

class RouteGuide : public engine::Behaviour {
  BUSGAME_COMPONENT(RouteGuide)
 public:
  std::vector<engine::Vector3> route;  // start, ..., pick-up bay (pickupIndex), ..., drop-off bay
  int pickupIndex = 0;
  engine::GameObject* stopMarker = nullptr;  // the level's "bustop"; hidden once the children board
  engine::Transform* arrow = nullptr;
  engine::Transform* bus = nullptr;          // found by tag "Player" when empty
  float lookAhead = 14.f;                    // metres of route ahead the arrow points at
  float hover = 5.5f;                        // height over the bus

  bool pickupDone() const;
  // The route point the arrow aims at now, and which leg it is on.
  engine::Vector3 aim() const { return aim_; }
  int progress() const { return progress_; }
  // The bay the current leg ends at (pick-up, then drop-off), and the way left to it along the
  // route from the bus, metres; the route points still ahead on this leg, nearest first.
  engine::Vector3 bay() const { return bay_; }
  float distanceToBay() const { return distanceLeft_; }
  std::vector<engine::Vector3> routeAhead() const;

  void Start() override;
  void LateUpdate() override;

 private:
  engine::Vector3 aim_{0.f};
  engine::Vector3 bay_{0.f};
  float distanceLeft_ = 0.f;
  int legEnd_ = 0;
  int progress_ = 0;
  float bob_ = 0.f;
};

}  // namespace game
