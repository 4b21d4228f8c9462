#pragma once
// The 3D side of the menu: the bus turntable turns slowly; away from the bus page it shows the
// bus the player drives, on the bus page the one being browsed (the bus page picks it).
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class busselection;

class BusShowcase : public engine::Behaviour {
  BUSGAME_COMPONENT(BusShowcase)
 public:
  engine::Transform* turntable = nullptr;
  float degreesPerSecond = 18.f;
  std::vector<engine::GameObject*> buses;      // by "SelectBus" index
  engine::GameObject* busPage = nullptr;       // while it is open, the page chooses the bus shown
  busselection* page = nullptr;
  engine::GameObject* selectedBadge = nullptr; // "SELECTED", shown when the browsed bus is the chosen one
  // Video-unlock elements of the page and the bus index each unlocks: shown while that bus is
  // browsed and still locked.
  std::vector<std::pair<engine::GameObject*, int>> videoUnlocks;
  // Said when DRIVE is pressed on a bus the player does not own; it goes with the next bus shown
  // or after a few seconds.
  engine::GameObject* lockedNotice = nullptr;
  float lockedNoticeSeconds = 2.5f;

  // DRIVE on the bus page: false, and the locked notice shown, when the browsed bus is locked.
  bool BrowsedBusOwned();
  void Update() override;

 private:
  float noticeLeft_ = 0.f;
  int noticeIndex_ = -1;
};

}  // namespace game
