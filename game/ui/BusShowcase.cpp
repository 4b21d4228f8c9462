/*
 * Keeps the menu's bus display in step with the saved choice and the browsed bus. Update expires
 * the locked notice that BrowsedBusOwned raises, turns the platform, then either shows the
 * selected bus or refreshes the bus page's badge and video offers.
 */
#include "game/ui/BusShowcase.h"

#include <string>

#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/ui/busselection.h"

namespace game {
using namespace engine;

bool BusShowcase::BrowsedBusOwned() {
  if (!page) return true;
  // Indices count from 0 but saved keys from 1, so index 0 reads "BusStatus1".
  if (PlayerPrefs::GetInt("BusStatus" + std::to_string(page->index + 1)) == 1) return true;
  if (lockedNotice) lockedNotice->SetActive(true);
  noticeLeft_ = lockedNoticeSeconds;
  noticeIndex_ = page->index;
  return false;
}

void BusShowcase::Update() {
  if (lockedNotice && lockedNotice->activeSelf()) {
    // Unscaled time lets the notice run out even while game time is stopped.
    noticeLeft_ -= Time::unscaledDeltaTime;
    bool busChanged = page && page->index != noticeIndex_;
    bool nowOwned = page && PlayerPrefs::GetInt("BusStatus" + std::to_string(page->index + 1)) == 1;
    if (noticeLeft_ <= 0.f || busChanged || nowOwned) lockedNotice->SetActive(false);
  }
  if (turntable) turntable->Rotate(Vector3(0.f, degreesPerSecond * Time::deltaTime, 0.f));
  const int selected = PlayerPrefs::GetInt("SelectBus");
  const bool onBusPage = busPage && busPage->activeInHierarchy();
  if (!onBusPage) {
    for (size_t i = 0; i < buses.size(); ++i)
      if (buses[i] && buses[i]->activeSelf() != (static_cast<int>(i) == selected)) buses[i]->SetActive(!buses[i]->activeSelf());
    return;
  }
  if (!page) return;
  if (selectedBadge) selectedBadge->SetActive(page->index == selected);
  for (auto& [element, bus] : videoUnlocks) {
    if (!element) continue;
    bool show = page->index == bus && PlayerPrefs::GetInt("BusStatus" + std::to_string(bus + 1)) != 1;
    if (element->activeSelf() != show) element->SetActive(show);
  }
}

}  // namespace game
