/*
 * Drives the main menu by hiding each page and then showing one, often under a short loading
 * cover. The page methods write the player's mode to the save as "FreeRide", and BackFromBus later
 * reads it to pick the page to return to. LevelButton is the way out into play: it checks the
 * level, saves it, and hands over to the loading scene. The static instance lets other screens
 * open pages here, and the static Menunumber decides which page Awake opens.
 */
#include "game/ui/MenuNew.h"

#include "game/core/QuickStart.h"

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Loading.h"
#include "game/core/QuickStart.h"
#include "game/world/LevelSet.h"
#include "game/services/AdController.h"
#include "game/services/AdManager.h"

namespace game {
using namespace engine;

MenuNew* MenuNew::instance = nullptr;

namespace {
constexpr const char* kPublisherSearch = "market://search?q=pub:quillon";

void Actions(AdManager::PageType page) {
  if (AdManager::instance) AdManager::instance->RunActions(page, 1, 0);
}
}  // namespace

// Page fields left unset in the scene are skipped, so callers need no null checks of their own.
void MenuNew::Show(GameObject* page, bool on) {
  if (page) page->SetActive(on);
}

// The pages are hidden first so whatever the scene left active cannot overlap the chosen one. With
// Menunumber 2 the Busselection call runs its own Upgrade ad actions, and the Menu actions still
// follow at the end.
void MenuNew::Awake() {
  instance = this;
  MenuStartKeys();
  HideAllPages();
  if (AdController::instance) AdController::instance->ShowBanner();
  if (Menunumber == 2) {
    Log::Write("careermode");
    Busselection();
  } else {
    Log::Write("menupage");
    Show(MenuPage, true);
  }
  Actions(AdManager::PageType::Menu);
}

// Clears the pointer only while it still refers to this menu, so a newer menu that has already
// registered itself is not wiped out by the old one's destruction.
void MenuNew::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// The cover is taken down by name, so the string must stay equal to the "CloseLoading" entry in
// RegisterOperations.
void MenuNew::ShowCover(float seconds) {
  Show(LoadingPageNew, true);
  Invoke("CloseLoading", seconds);
}

void MenuNew::ModeSelect() {
  HideAllPages();
  ShowCover(1.f);
  Show(ModeSelectPage, true);
}

void MenuNew::CareerMode() {
  HideAllPages();
  ShowCover(1.5f);
  Show(CareerModePage, true);
  PlayerPrefs::SetInt("FreeRide", 0);
  Actions(AdManager::PageType::LvlSelection);
}

void MenuNew::FreeMode() {
  HideAllPages();
  Show(FreeRidePage, true);
  PlayerPrefs::SetInt("FreeRide", 1);
}

void MenuNew::EnviSelect(bool freemode) {
  HideAllPages();
  ShowCover(1.f);
  Show(EnvironmentSelectPage, true);
  PlayerPrefs::SetInt("FreeRide", freemode ? 1 : 0);
  Actions(AdManager::PageType::AdRequest);
}

void MenuNew::Busselection() {
  HideAllPages();
  ShowCover(1.5f);
  Show(BusSelectionPage, true);
  Actions(AdManager::PageType::Upgrade);
}

void MenuNew::settings() {
  HideAllPages();
  Show(SettingPage, true);
}

void MenuNew::BackToMenu() {
  HideAllPages();
  Show(MenuPage, true);
}

// Relies on the "FreeRide" value written by CareerMode, FreeMode or EnviSelect: 1 returns to the
// free ride page, 0 to the career page.
void MenuNew::BackFromBus() {
  HideAllPages();
  Show(PlayerPrefs::GetInt("FreeRide") != 0 ? FreeRidePage : CareerModePage, true);
}

// The loading cover and the exit page are not in this list; they lie over a page and are switched
// separately.
void MenuNew::HideAllPages() {
  for (GameObject* p : {MenuPage, SettingPage, CareerModePage, FreeRidePage, BusSelectionPage, ModeSelectPage,
                        EnvironmentSelectPage})
    Show(p, false);
}

void MenuNew::CloseLoading() { Show(LoadingPageNew, false); }

// With "Unlock_Levels" at 4, button 4 passes the first check and button 5 returns. A non-empty
// reason from WhyNot also stops the start, before anything is saved.
void MenuNew::LevelButton(int levelNum) {
  if (PlayerPrefs::GetInt("Unlock_Levels") < levelNum) return;  // locked: no start, no message
  if (std::string why = AvailableLevels().WhyNot(levelNum, false); !why.empty()) {
    Log::Error("level " + std::to_string(levelNum) + " cannot be played: " + why);
    return;
  }
  Log::Write("gotoBussel");
  PlayerPrefs::SetInt("SelectLevel", levelNum);
  // The destination is set before the loading scene is requested, since that scene is shared by
  // several routes.
  Loading::levelName = "Levels";
  SceneManager::LoadScene("Loading");
}

void MenuNew::LB() {
  if (AdManager::instance) AdManager::instance->ShowLeaderBoards();
}

void MenuNew::Ach() {
  if (AdManager::instance) AdManager::instance->ShowAchievements();
}

void MenuNew::moregames() { AddressOpener::Open(kPublisherSearch); }

void MenuNew::ShowExit(bool Show_) {
  Show(Exitpage, Show_);
  if (Show_ && AdController::instance) AdController::instance->ShowVexaAd();
}

void MenuNew::Quit() { Application::Quit(); }

void MenuNew::RegisterOperations(OperationTable<MenuNew>& t) {
  t.Add("ModeSelect", &MenuNew::ModeSelect);
  t.Add("CareerMode", &MenuNew::CareerMode);
  t.Add("FreeMode", &MenuNew::FreeMode);
  t.Add("EnviSelect", &MenuNew::EnviSelect);
  t.Add("Busselection", &MenuNew::Busselection);
  t.Add("settings", &MenuNew::settings);
  t.Add("BackToMenu", &MenuNew::BackToMenu);
  t.Add("BackFromBus", &MenuNew::BackFromBus);
  t.Add("HideAllPages", &MenuNew::HideAllPages);
  t.Add("CloseLoading", &MenuNew::CloseLoading);
  t.Add("LevelButton", &MenuNew::LevelButton);
  t.Add("LB", &MenuNew::LB);
  t.Add("Ach", &MenuNew::Ach);
  t.Add("moregames", &MenuNew::moregames);
  t.Add("ShowExit", &MenuNew::ShowExit);
  t.Add("Quit", &MenuNew::Quit);
}

}  // namespace game
