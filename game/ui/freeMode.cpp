/*
 * Saves the weather and road for free ride and marks the chosen weather with a frame. Choosing a
 * theme is the last step, as it moves the menu on to the bus page.
 */
#include "game/ui/freeMode.h"

#include "engine/platform/PlayerPrefs.h"
#include "game/ui/MenuNew.h"

namespace game {
using engine::PlayerPrefs;

void freeMode::Highlight(int value) {
  for (auto* f : selectedRect)
    if (f) f->SetActive(false);
  // A value with no matching frame leaves all frames off.
  if (value >= 0 && value < static_cast<int>(selectedRect.size()) && selectedRect[static_cast<size_t>(value)])
    selectedRect[static_cast<size_t>(value)]->SetActive(true);
}

// The page opens on the first weather whatever was chosen last time.
void freeMode::Awake() { Highlight(0); }

void freeMode::selectWeather(int value) {
  PlayerPrefs::SetInt("SkyBox", value);
  Highlight(value);
}

void freeMode::SelectTheme(int value) {
  PlayerPrefs::SetInt("FreeRide", 1);
  // Values other than 0 and 1 are stored as road 2. "FreeRide" is set as well, so that going back
  // from the bus page returns to free ride.
  PlayerPrefs::SetInt("Road", value == 0 ? 0 : value == 1 ? 1 : 2);
  if (MenuNew::instance) MenuNew::instance->Busselection();
}

void freeMode::RegisterOperations(engine::OperationTable<freeMode>& t) {
  t.Add("selectWeather", &freeMode::selectWeather);
  t.Add("SelectTheme", &freeMode::SelectTheme);
}

}  // namespace game
