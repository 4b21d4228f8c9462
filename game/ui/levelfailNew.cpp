/*
 * Chooses the failure title and hint from the saved run results, shows them, and offers the ways
 * out. The two message strings are static, so text set before this screen opens is still there
 * when Awake runs. Awake may then overwrite it, with later checks taking precedence over earlier
 * ones.
 */
#include "game/ui/levelfailNew.h"

#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Loading.h"
#include "game/services/AdController.h"
#include "game/services/AdManager.h"
#include "game/services/GaAnalyticsManager.h"
#include "game/ui/MenuNew.h"

namespace game {
using namespace engine;

namespace {
void Actions() {
  if (AdManager::instance) AdManager::instance->RunActions(AdManager::PageType::LF, 1, 0);
}
}  // namespace

void levelfailNew::Awake() {
  if (AdController::instance) AdController::instance->ShowMediumBanner();
  if (GaAnalyticsManager::instance) GaAnalyticsManager::instance->LevelFail(PlayerPrefs::GetInt("SelectLevel"));
  // The bounds match the six crash pairs and three time-over hints, since these numbers index
  // those arrays directly.
  randomNumber = Random::Range(0, 6);
  randomNumber_2 = Random::Range(0, 3);
  // If neither this check nor the time check applies, the text already in the static strings is
  // shown.
  if (PlayerPrefs::GetInt("Health") == 3) {
    newText_2 = kCrash[randomNumber].title;
    newText = kCrash[randomNumber].hint;
  }
  // Running out of time names the failure even when the bus is wrecked too.
  if (PlayerPrefs::GetFloat("Time") < 2.f) {
    newText_2 = "Time Over";
    newText = kTimeOver[randomNumber_2];
  }
  // Compares the final hint, so a missed pick-up gets its title only when no crash or time-over
  // message has replaced it. With "Health" at 3 and "Time" at 1.5, the title is "Time Over".
  if (newText == kMissedPickUp1 || newText == kMissedPickUp2) newText_2 = "Pick up Missed";
  if (Text1) Text1->text = newText_2;
  if (Text2) Text2->text = newText;
}

void levelfailNew::retry() {
  if (LoadingPanelNew) LoadingPanelNew->SetActive(true);
  Actions();
  Invoke("GotoRetry", 1.4f);
  SceneManager::LoadScene("Loading");
}

void levelfailNew::GotoRetry() { SceneManager::LoadScene("Loading"); }

void levelfailNew::home() {
  if (LoadingPanelNew) LoadingPanelNew->SetActive(true);
  Actions();
  // The wait leaves the panel and the ad actions 1.4 seconds before the scene changes.
  Invoke("GotoHome", 1.4f);
}

void levelfailNew::GotoHome() {
  // Anything but 2 makes the live menu open on its main page instead of the bus page.
  MenuNew::Menunumber = 1;
  Loading::levelName = "MenuManager";
  SceneManager::LoadScene("Loading");
}

void levelfailNew::moregames() { AddressOpener::Open("market://search?q=pub:quillon"); }

void levelfailNew::RegisterOperations(OperationTable<levelfailNew>& t) {
  t.Add("retry", &levelfailNew::retry);
  t.Add("home", &levelfailNew::home);
  t.Add("moregames", &levelfailNew::moregames);
  t.Add("GotoRetry", &levelfailNew::GotoRetry);
  t.Add("GotoHome", &levelfailNew::GotoHome);
}

}  // namespace game
