#include "game/ui/BusShowcase.h"

#include <string>

#include "engine/core/Time.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/ui/busselection.h"

namespace game {
using namespace engine;

void BusShowcase::Update() {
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
