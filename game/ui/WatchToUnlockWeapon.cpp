/*
 * Counts rewarded videos down and marks one bus as owned when the count reaches zero. Update
 * detects a tap, OnTap requests the video, and its callback leads to CheckCount, which refreshes
 * the label and writes the save.
 */
#include "game/ui/WatchToUnlockWeapon.h"

#include <string>

#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/services/AdManager.h"

namespace game {
using namespace engine;

void WatchToUnlockWeapon::RefreshText() {
  if (WatchText) WatchText->text = "Watch " + std::to_string(TotalViews) + " videos\nto unlock";
}

void WatchToUnlockWeapon::Awake() {
  alive_ = std::make_shared<int>(0);
  RefreshText();
  if (WatchText) WatchText->fontSize = Screen::width / 60;
  if (auto* pic = GetComponent<ScreenPicture>()) GuiTextureSizer(pic, pic->pixelInset.width, pic->pixelInset.height);
}

// Scales a size drawn for the build page to the real screen and resets the offset to zero. A width
// of 128 on a 1280 page becomes 192 on a 1920 screen.
void WatchToUnlockWeapon::GuiTextureSizer(ScreenPicture* element, float w, float h) {
  if (!element) return;
  element->pixelInset = {0, 0, w / buildTexPageWidth * static_cast<float>(Screen::width),
                         h / buildTexPageHeight * static_cast<float>(Screen::height)};
}

void WatchToUnlockWeapon::Update() {
  auto* pic = GetComponent<ScreenPicture>();
  if (pic && ScreenButtonPressed(*pic)) OnTap();
}

void WatchToUnlockWeapon::OnTap() {
  // The services live from the start scene on; a scene opened on its own has none to ask.
  if (!AdManager::instance) return;
  // The callback holds only a weak reference, so it does not keep alive_ going. Once the component
  // is destroyed the reference expires, and the test stops before this is used.
  AdManager::instance->ShowRewardVideoWithCallback([this, alive = std::weak_ptr<int>(alive_)](bool rewarded) {
    if (rewarded && !alive.expired()) CheckCount();
  });
}

void WatchToUnlockWeapon::CheckCount() {
  --TotalViews;
  RefreshText();
  // The bus page reads the same key. GunNum counts from 1, so the default 2 unlocks the bus at
  // index 1 there.
  if (TotalViews <= 0) PlayerPrefs::SetInt("BusStatus" + std::to_string(GunNum), 1);
}

void WatchToUnlockWeapon::RegisterOperations(OperationTable<WatchToUnlockWeapon>& t) {
  t.Add("CheckCount", &WatchToUnlockWeapon::CheckCount);
  t.Add("OnTap", &WatchToUnlockWeapon::OnTap);
}

}  // namespace game
