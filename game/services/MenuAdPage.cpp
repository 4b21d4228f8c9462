/*
 * Shows a picture advert over the menu after a delay. Open only schedules showMenuAd, which
 * activates the page, fades the picture in and brings the close button later. The sprite is not
 * set on that path: SetMenuAdTexture has to copy it from AdManager. A click on the picture opens
 * the advert's link and closes the page.
 */
#include "game/services/MenuAdPage.h"

#include "engine/anim/Tween.h"
#include "engine/core/Log.h"
#include "engine/platform/AddressOpener.h"
#include "game/services/AdManager.h"
#include "game/services/PopUpMotion.h"

namespace game {

MenuAdPage* MenuAdPage::instance = nullptr;

void MenuAdPage::Awake() {
  instance = this;
  gameObject()->SetActive(false);
}

void MenuAdPage::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// Timed invocations run while the page's object is still hidden.
void MenuAdPage::Open() { Invoke("showMenuAd", AdManager::instance ? AdManager::instance->menuAdDelay : 1.f); }

void MenuAdPage::showMenuAd() {
  gameObject()->SetActive(true);
  if (MenuAdImg) {
    // The fade starts from fully transparent and takes one second, even while game time stands
    // still.
    MenuAdImg->color.a = 0.f;
    engine::Tween::FadeTo(MenuAdImg->gameObject(),
                          engine::Tween::Hash("alpha", 1.f, "time", 1.f, "ignoretimescale", true));
  }
  // The button starts growing 2.5 s after the page appears and reaches full size at about 2.9 s.
  GrowIn(CloseBtn, 0.4f, 2.5f);
}

void MenuAdPage::SetMenuAdTexture() {
  if (MenuAdImg && AdManager::instance) MenuAdImg->sprite = AdManager::instance->menuAdImg;
}

void MenuAdPage::MenuAdClick() {
  std::string link = AdManager::instance ? AdManager::instance->MenuAdLinkTo : "";
  engine::Log::Write("MenuAdLink=" + link);
  engine::AddressOpener::Open(link);
  Close();
}

void MenuAdPage::Close() { gameObject()->SetActive(false); }

void MenuAdPage::RegisterOperations(engine::OperationTable<MenuAdPage>& t) {
  t.Add("Open", &MenuAdPage::Open);
  t.Add("showMenuAd", &MenuAdPage::showMenuAd);
  t.Add("SetMenuAdTexture", &MenuAdPage::SetMenuAdTexture);
  t.Add("MenuAdClick", &MenuAdPage::MenuAdClick);
  t.Add("Close", &MenuAdPage::Close);
}

}  // namespace game
