/*
 * Runs the rating pop-up and the button that leads to it. Open resets the page, StarClick chooses
 * between the store button and a plain thank-you, and either of those saves "IsRated", tells the
 * listeners and closes the page. RateBtnHandler listens while enabled, so its button goes dead as
 * soon as a rating is given, and at Start it reads the saved flag for ratings from earlier runs.
 */
#include "game/services/RatePage.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/Operations.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/services/AdManager.h"
#include "game/services/GaAnalyticsManager.h"
#include "game/services/PopUpMotion.h"
#include "game/services/ServiceSettings.h"

namespace game {
using engine::PlayerPrefs;

RatePage* RatePage::instance = nullptr;

namespace {
// Built on first use, so a listener can register however early it runs. Tokens only grow, so
// listeners are told in the order they were added.
std::map<int, RatePage::RateSuccessCheck>& Listeners() {
  static std::map<int, RatePage::RateSuccessCheck> l;
  return l;
}
// The first token handed out is 1, so 0 can stand for "not listening" and removing it does
// nothing.
int g_nextToken = 0;

void Show(engine::GameObject* g, bool on) {
  if (g) g->SetActive(on);
}

// The star choice goes to analytics when the analytics side offers "RatePopUp".
void ReportChoice(bool high) {
  engine::Log::Write(std::string("rate pop-up choice=") + (high ? "True" : "False"));
  if (GaAnalyticsManager::instance && engine::Operations::Exists("GaAnalyticsManager.RatePopUp"))
    engine::Operations::Call(*GaAnalyticsManager::instance, "RatePopUp", {high});
}
}  // namespace

int RatePage::AddRateSuccessListener(RateSuccessCheck fn) {
  Listeners()[++g_nextToken] = std::move(fn);
  return g_nextToken;
}

void RatePage::RemoveRateSuccessListener(int token) { Listeners().erase(token); }

void RatePage::RaiseRateSuccess() {
  // Erasing from the map during the loop would break the iteration. A listener removed during the
  // round is still told this once, as the copy holds it.
  auto copy = Listeners();  // a listener may stop listening while it is told
  for (auto& [token, fn] : copy)
    if (fn) fn();
}

void RatePage::Awake() {
  instance = this;
  gameObject()->SetActive(false);
}

void RatePage::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void RatePage::Open() {
  gameObject()->SetActive(true);
  for (auto* s : FillStars) Show(s, false);
  Show(ThankYouBtn, false);
  Show(RateBtn, false);
  // An empty RateDesc leaves the text already on the page.
  if (Desc && AdManager::instance && !AdManager::instance->RateDesc.empty()) Desc->text = AdManager::instance->RateDesc;
  SlideIn(PopUp);
}

// Four stars or more offer the store button, three or fewer the thank-you button. Both are hidden
// first, so changing the choice from 5 to 3 never leaves the two showing together.
void RatePage::StarClick(int StarCount) {
  Show(RateBtn, false);
  Show(ThankYouBtn, false);
  for (int i = 0; i < StarCount && i < static_cast<int>(FillStars.size()); ++i) Show(FillStars[static_cast<size_t>(i)], true);
  if (StarCount >= 4) {
    Show(RateBtn, true);
    ReportChoice(true);
  } else {
    Show(ThankYouBtn, true);
    ReportChoice(false);
  }
}

void RatePage::RateClick() {
  PlayerPrefs::SetString("IsRated", "true");
  engine::AddressOpener::Open(std::string("market://details?id=") + ServiceSettings::kPackage);
  // The coins come after 2 s. The coroutine runs on AdManager because this page is hidden by Close
  // well before then.
  if (AdManager::instance && AdManager::instance->RateCoins > 0)
    AdManager::instance->StartCoroutine(
        AdManager::instance->AddCoinsWithDelay(2.f, AdManager::instance->RateCoins, AdManager::RewardDescType::Rating));
  RaiseRateSuccess();
  Close();
}

// Counts as rated just like RateClick, but opens no store page and gives no coins.
void RatePage::ThankYouClick() {
  PlayerPrefs::SetString("IsRated", "true");
  RaiseRateSuccess();
  Close();
}

void RatePage::Close() { gameObject()->SetActive(false); }

void RatePage::RegisterOperations(engine::OperationTable<RatePage>& t) {
  t.Add("Open", &RatePage::Open);
  t.Add("StarClick", &RatePage::StarClick);
  t.Add("RateClick", &RatePage::RateClick);
  t.Add("ThankYouClick", &RatePage::ThankYouClick);
  t.Add("Close", &RatePage::Close);
}

// ---- the "rate us" button ----

void RateBtnHandler::SetInteractable(bool on) {
  if (auto* b = gameObject()->GetComponent<engine::UiButton>()) b->interactable = on;
}

void RateBtnHandler::Start() {
  if (PlayerPrefs::GetString("IsRated", "false") == "true") {
    SetInteractable(false);
    return;
  }
  SetInteractable(true);
  // wired_ keeps the listener from being added twice, which would open the pop-up twice per press.
  if (auto* b = gameObject()->GetComponent<engine::UiButton>(); b && !wired_) {
    wired_ = true;
    b->AddListener([] {
      if (!AdManager::instance) return;
      // The services object's own opener when it has one, else the pop-up directly.
      if (engine::Operations::Exists("AdManager.ShowRatePopUp"))
        engine::Operations::Call(*AdManager::instance, "ShowRatePopUp");
      else if (RatePage::instance)
        RatePage::instance->Open();
    });
  }
}

void RateBtnHandler::OnEnable() {
  // The callback holds `this`, so OnDisable must remove it by its token before the handler goes
  // away.
  token_ = RatePage::AddRateSuccessListener([this] { SetInteractable(false); });
}

void RateBtnHandler::OnDisable() {
  RatePage::RemoveRateSuccessListener(token_);
  token_ = 0;
}

}  // namespace game
