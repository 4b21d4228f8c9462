/*
 * Takes the game from start-up to the menu and decides when interstitials, rewarded videos and
 * pop-ups are asked for and shown. Start goes through LoadFirstScene, either to the welcome gift
 * or to OpenMenuScene, and then sets up two rotation indices. Page changes enter at RunActions,
 * which preloads through RequestAd and shows through a delayed ShowAd; both measure the gap from
 * LastAdShownTime, and ShowAd then moves the rotation on. Rewarded videos keep their own list and
 * index, and their outcome returns through VideoWatchedSuccessfully. The networks themselves are
 * reached through AdController, which is tested for null before use.
 */
#include "game/services/AdManager.h"
#include "game/services/SocialActions.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/services/AdController.h"
#include "game/services/PlayServicesController.h"
#include "game/services/Toast.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/services/CallbacksController.h"
#include "game/services/MenuAdPage.h"
#include "game/services/ServiceSettings.h"
#include "game/services/WelcomeGiftPage.h"

namespace game {
using namespace engine;

AdManager* AdManager::instance = nullptr;

std::string AdManager::CategoryDocument(GameCategory c) {
  switch (c) {
    case GameCategory::Driving: return "Driving.xml";
    case GameCategory::Simulation: return "Simulation.xml";
    case GameCategory::Action: return "Action.xml";
    case GameCategory::Racing: return "Racing.xml";
    case GameCategory::Casual: return "Casual.xml";
    case GameCategory::Tapping: return "Tapping.xml";
    case GameCategory::Match3: return "Match3.xml";
    case GameCategory::Other: return "Innovative.xml";
  }
  return "";
}

void AdManager::Awake() {
  instance = this;
  // Backdates the last advert by one full gap so the first one need not wait: with AdDelay 90 this
  // is -90, and the due time -90 + 90 is 0.
  LastAdShownTime = -static_cast<float>(AdDelay);
  std::string doc = CategoryDocument(Game_Category);
  MenuAdUrl = doc.empty() ? "" : ServiceSettings::CategoryFolderUrl() + doc;
  // A value already set, for instance by the scene, wins over the default address.
  if (AllCommonUrl.empty()) AllCommonUrl = ServiceSettings::CommonDocumentUrl();
}

void AdManager::OnEnable() {
  // The token is kept because OnDisable needs it to take this same listener off again.
  sceneLoadedToken_ = SceneManager::AddSceneLoaded([this](Scene& s, LoadSceneMode m) { OnSceneLoaded(s, m); });
}

void AdManager::OnDisable() {
  SceneManager::RemoveSceneLoaded(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
}

void AdManager::OnDestroy() {
  // Clears the pointer only while it still refers to this object, so a newer instance that has
  // taken over stays reachable.
  if (instance == this) instance = nullptr;
}

void AdManager::Start() {
  if (Loading) Loading->SetActive(true);
  // LoadFirstScene hides the panel again at once and shows it once more only on the path that
  // opens the menu.
  LoadFirstScene();
  gameObject()->name = "AdManager";
  SetInitialAdIndex();
}

// Chooses between the menu and the welcome gift by whether a saved key exists; its value is not
// read. On the gift path the menu is not scheduled here, but the key is now stored, so the next
// call takes the menu path.
void AdManager::LoadFirstScene() {
  if (Loading) Loading->SetActive(false);
  if (PlayerPrefs::HasKey("IsGotWelcomeGift")) {
    if (IsMenuLoaded) return;
    Log::Write("------OpenMenuScene");
    if (Loading) Loading->SetActive(true);
    // With the menu picture already present the wait is 0 seconds, otherwise 8.
    StartCoroutine(OpenMenuScene(menuAdImg ? 0.f : 8.f, false));
  } else {
    Log::Write("------Give welcome gift");
    PlayerPrefs::SetString("IsGotWelcomeGift", "true");
    if (WelcomeGiftPage::instance) WelcomeGiftPage::instance->Open();
  }
}

Routine AdManager::OpenMenuScene(float waitTime, bool IsFromXml) {
  co_await WaitForSeconds(waitTime);
  // Tested after the wait, not before: if two of these routines are pending, the second finds the
  // flag set and does not load the menu again.
  if (!IsMenuLoaded) {
    Log::Write(std::string("-------- CallToOpenMenuScene IsFromXml=") + (IsFromXml ? "True" : "False"));
    CancelInvoke("OpenMenuScene");
    SceneManager::LoadScene(1);
    IsMenuLoaded = true;
  }
}

void AdManager::OnSceneLoaded(Scene& scene, LoadSceneMode mode) {
  Log::Write(std::string("Scene loaded, mode ") + (mode == LoadSceneMode::Single ? "Single" : "Additive"));
  // Build index 1 is the scene OpenMenuScene loads; other scenes leave the panel and the menu
  // advert alone.
  if (scene.buildIndex() != 1) return;
  if (Loading) Loading->SetActive(false);
  // The menu advert needs its page slot switched on and its picture loaded. The flag set below
  // keeps a later return to the menu from opening it again.
  if (!AdInPages.empty() && AdInPages[0] == 1 && menuAdImg && !IsMenuAdOpened) {
    if (MenuAdPage::instance) MenuAdPage::instance->Open();
    IsMenuAdOpened = true;
  }
}

namespace {
// One step search over a rotation list: at most three steps, stopping on a switched-on network.
void Advance(const std::vector<int>& list, int& position, int& steps) {
  // The position stays as it was, so after SetInitialAdIndex it is still -1, which both show
  // methods treat as nothing to show.
  if (list.empty()) return;  // nothing to rotate through
  const int n = static_cast<int>(list.size());
  // Moves at least one place, then goes on past zeros. For {1, 0, 3} at position 0, step 1 lands
  // on the 0 and step 2 on the 3, where it stops. For {0, 0, 0} the third step ends the search on
  // a zero, so callers must still cope with code 0. The step count belongs to the caller and has
  // to be 0 on entry to allow the full three steps.
  while (true) {
    ++steps;
    ++position;
    if (position >= n) position = 0;
    if (list[static_cast<size_t>(position)] != 0 || steps >= 3) break;
  }
}
}  // namespace

void AdManager::SetInitialAdIndex() {
  Log::Write("---- SetInitialAdIndex");
  // Advance moves before it looks, so starting at -1 makes entry 0 the first candidate: {1, 2, 3}
  // begins with code 1.
  AdIndexAtRAdsList = -1;
  AdIndexAtVideoRAdsList = -1;
  RotationAdCheckCount = 0;
  RotationVideoAdCheckCount = 0;
  setNextInterstitialAdIndex();
  setNextVideoAdIndex();
}

void AdManager::setNextInterstitialAdIndex() { Advance(RotationAdsList, AdIndexAtRAdsList, RotationAdCheckCount); }
void AdManager::setNextVideoAdIndex() { Advance(RotationVideoAdsList, AdIndexAtVideoRAdsList, RotationVideoAdCheckCount); }

Routine AdManager::AddCoinsWithDelay(float waitTime, int coins, RewardDescType TypeofDesc) {
  co_await WaitForSeconds(waitTime);
  // The controller is looked up after the wait, so one that has gone in the meantime is simply
  // skipped.
  if (CallbacksController::instance) CallbacksController::instance->AddCoins(coins, TypeofDesc, RewardType::Coins);
}

const char* AdManager::PageName(PageType p) {
  switch (p) {
    case PageType::Menu: return "Menu";
    case PageType::LvlSelection: return "LvlSelection";
    case PageType::Upgrade: return "Upgrade";
    case PageType::InGame: return "InGame";
    case PageType::AdRequest: return "AdRequest";
    case PageType::LC: return "LC";
    case PageType::LF: return "LF";
    case PageType::PreLF: return "PreLF";
  }
  return "?";
}

namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// A component of that class on any live object, shown or hidden (the pop-ups hide themselves).
Component* FindComponentByClass(const std::string& objectName, const std::string& cls) {
  Component* found = nullptr;
  ForEachLiveObject([&](GameObject* o) {
    // The first match is kept and later objects are passed over. An empty objectName accepts an
    // object of any name.
    if (found || (!objectName.empty() && o->name != objectName)) return;
    found = o->GetComponentByClassName(cls);
  });
  return found;
}

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
bool OfflineFromEnvironment() {
  const char* v = std::getenv("BUSGAME_OFFLINE");
  // Unset, empty and "0" all count as online; any other text, even "no", starts the game offline.
  return v && *v && std::string(v) != "0";
}
}  // namespace

// The environment is read once, during static initialisation; later changes to the connection
// state have to be written to this variable.
bool AdManager::deviceOnline = !OfflineFromEnvironment();

bool AdManager::isWifi_OR_Data_Availble() { return deviceOnline; }

// Maps a page change to its advert and service calls. Pages that come before a possible advert
// request it early, and the page where it belongs schedules ShowAd, which still checks the gap
// when it runs.
void AdManager::RunActions(PageType CurrentPage, int LvlNo, int score) {
  Log::Write(std::string("----- RunActions pageType=") + PageName(CurrentPage));
  // A slot is on when it holds its own index plus one. With {1, 0, 0, 4, 0, 6}, on(3) and on(5)
  // are true and on(1) is false; a slot past the end of the list counts as off. Slot 1 is level
  // selection, 2 upgrade, 3 LC, 4 PreLF and 5 LF.
  auto on = [this](int i) { return i < static_cast<int>(AdInPages.size()) && AdInPages[static_cast<size_t>(i)] == i + 1; };
  switch (CurrentPage) {
    case PageType::Menu:
      if (PlayServicesController::instance) PlayServicesController::instance->CheckAutoSignIn();
      // Requested here because the adverts of slots 1 and 2 are shown on the two screens handled
      // below, not on the menu.
      if (on(1) || on(2)) RequestAd();
      RequestRewardVideo();
      break;
    case PageType::LvlSelection:
      RequestRewardVideo();
      if (on(1)) Invoke("ShowAd", LsAdDelay);
      break;
    case PageType::Upgrade:
      RequestRewardVideo();
      if (on(2)) Invoke("ShowAd", LsAdDelay);
      break;
    case PageType::InGame:
      // A drive has begun: an interstitial still due from the screen before must not cover it.
      CancelInvoke("ShowAd");
      RequestRewardVideo();
      // Preloads during the drive for the three pages that can end it: LC, PreLF and LF.
      if (on(3) || on(4) || on(5)) RequestAd();
      break;
    case PageType::AdRequest:
      RequestAd();
      break;
    case PageType::LC:
      CheckAndDisplayPopUp(LvlNo);
      if (on(3)) Invoke("ShowAd", LcAdDelay);
      if (PlayServicesController::instance) PlayServicesController::instance->Check_UnlockAchievement(LvlNo);
      // Scores of zero or less are not sent; the filter is here, as SubmitScore itself passes on
      // whatever it gets.
      if (score >= 1) SubmitScore(score);
      break;
    case PageType::LF:
      if (on(5)) Invoke("ShowAd", LfAdDelay);
      break;
    case PageType::PreLF:
      if (on(4)) Invoke("ShowAd", PreLfAdDelay);
      break;
  }
}

void AdManager::RequestAd() {
  Log::Write("-------Gameconcontroller RequestAd");
  // Returns before the cancel below, so a request scheduled while online stays pending.
  if (!isWifi_OR_Data_Availble()) return;
  // A new request replaces the pending one, so repeated page changes do not pile up delayed loads.
  CancelInvoke("RequestAdWithDelay");
  const double due = static_cast<double>(LastAdShownTime) + AdDelay;
  // Waits half of the time still left. With an advert at 100, AdDelay 90 and the time now 130, the
  // due time is 190, 60 seconds remain, and the load runs in 30, at 160.
  if (Time::time < due)
    Invoke("RequestAdWithDelay", static_cast<float>((due - Time::time) * 0.5));
  else
    RequestAdWithDelay();
  Log::Write(std::string("------- Request Ad IsEnableVexaInterstitial=") +
             TrueFalse(AdController::instance && AdController::instance->IsEnableVexaInterstital));
}

void AdManager::RequestAdWithDelay() {
  const auto& list = RotationAdsList;
  const int n = static_cast<int>(list.size());
  // An index outside the list gives 0, which matches neither network below.
  const int cur = AdIndexAtRAdsList >= 0 && AdIndexAtRAdsList < n ? list[static_cast<size_t>(AdIndexAtRAdsList)] : 0;
  AdController* ads = AdController::instance;
  // The first two slots also act as switches: Ostrel needs current code 2 and a non-zero second
  // slot, Kelvane current code 1 and a non-zero first slot.
  if (ads && n >= 2 && list[1] != 0 && cur == 2) ads->RequestOstrelInterstitial();
  if (ads && n >= 1 && list[0] != 0 && cur == 1) ads->LoadKelvaneInterstitial();
  // Unlike the other two, this depends on code 3 being anywhere in the list, not on its turn in
  // the rotation.
  if (ads && Contains(list, 3)) ads->IsEnableVexaInterstital = true;
  Log::Write(std::string("------- Request Ad IsEnableVexaInterstitial=") + TrueFalse(ads && ads->IsEnableVexaInterstital));
}

void AdManager::ShowAd() {
  const int n = static_cast<int>(RotationAdsList.size());
  const int pos = AdIndexAtRAdsList;
  const double due = static_cast<double>(LastAdShownTime) + AdDelay;
  Log::Write("------------ Show Ad ----------- AdIndexAtRAdsList=" + std::to_string(pos));
  if (pos >= 0 && pos < n)
    Log::Write("ShowAd time=" + std::to_string(Time::time) + "ReqTime To AdDisplay=" + std::to_string(due) +
               ":::Adindex=" + std::to_string(pos) + ":::AdType=" + std::to_string(RotationAdsList[static_cast<size_t>(pos)]) +
               ":::count=" + std::to_string(n));
  // An invalid index or a gap still running ends the call with nothing changed, so the same
  // network stays next in line. An advert at 100 with AdDelay 90 blocks further ones until 190.
  if (pos < 0 || pos >= n || Time::time < due) {
    Log::Error("------- Wait for addelay or Ads Not Activated");
    return;
  }
  AdController* ads = AdController::instance;
  switch (RotationAdsList[static_cast<size_t>(pos)]) {
    case 1:
      Log::Write("------- Show Kelvane Interstitial");
      if (ads) ads->ShowKelvaneInterstitial();
      break;
    case 2:
      Log::Write("------- Show Ostrel Interstitial");
      if (ads) ads->ShowOstrelInterstitial();
      break;
    case 3:
      Log::Write("------- Show Vexa Interstitial");
      if (ads) ads->ShowVexaAd();
      break;
    default:
      Log::Error("----------- Ads Not Activated");
      break;
  }
  // From here the gap restarts and the rotation moves on, whichever case ran above.
  LastAdShownTime = static_cast<float>(Time::time);
  // Must be zeroed before the advance: a count left at 3 would stop the search after one step,
  // even on a switched-off entry.
  RotationAdCheckCount = 0;
  setNextInterstitialAdIndex();
}

void AdManager::RequestRewardVideo() {
  AdController* ads = AdController::instance;
  if (!ads) return;
  // Goes through the whole list whatever the current index is, so a network can be loading before
  // its turn comes.
  for (int code : RotationVideoAdsList)
    if (code == 2) ads->RequestOstrelRewardBasedVideo();
  for (int code : RotationVideoAdsList) {
    if (code == 3) {
      ads->IsEnableVexaReward = true;
      break;
    }
    Log::Write(std::string("------- Request Ad IsEnableVexaReward=") + TrueFalse(ads->IsEnableVexaReward));
  }
}

void AdManager::ShowRewardVideo(int coins, RewardType type) {
  Log::Write("------------ ShowRewardVideo Ad ----------- AdIndexAtVideoRAdsList=" + std::to_string(AdIndexAtVideoRAdsList));
  // The reward is stored before the video is shown, because a network may report its outcome from
  // inside the show call, and VideoRewardCallback reads these two fields.
  VideoRewardCoins = coins;
  VideoRewardType = type;
  ShowCurrentRewardVideo();
}

void AdManager::ShowRewardVideoWithCallback(RewardVideoCallback SuccessCallback) {
  Log::Write("------------ ShowRewardVideoWithCallback Ad ----------- AdIndexAtVideoRAdsList=" +
             std::to_string(AdIndexAtVideoRAdsList));
  // Set before showing for the same reason: the outcome may arrive before the show call returns.
  RewardSuccessEvent = std::move(SuccessCallback);
  ShowCurrentRewardVideo();
}

// Shows the current entry of the video list and moves on. Rewarded videos neither check nor
// restart the interstitial gap.
void AdManager::ShowCurrentRewardVideo() {
  const int n = static_cast<int>(RotationVideoAdsList.size());
  const int pos = AdIndexAtVideoRAdsList;
  if (pos < 0 || n == 0) return;
  AdController* ads = AdController::instance;
  // If the list has become shorter than the index, the code reads as 0 and nothing is shown, but
  // the advance below wraps the index to 0. With one entry left and index 2, the next position 3
  // is past the end and becomes 0.
  switch (pos < n ? RotationVideoAdsList[static_cast<size_t>(pos)] : 0) {
    case 1:
      Log::Write("------- Show Kelvane Reward Video");
      if (ads) ads->ShowKelvaneRewardVideo();
      break;
    case 2:
      Log::Write("------- Show Ostrel Reward Video");
      if (ads) ads->ShowOstrelRewardBasedVideo();
      break;
    case 3:
      Log::Write("------- Show Vexa Reward Video");
      if (ads) ads->ShowVexaRewardedVideoAd();
      break;
    default:
      break;
  }
  RotationVideoAdCheckCount = 0;
  setNextVideoAdIndex();
}

void AdManager::VideoWatchedSuccessfully(bool isRewarded) {
  Log::Write(std::string("------- VideoWatchedSuccessfully isRewarded=") + TrueFalse(isRewarded));
  if (RewardSuccessEvent) {
    // The callback is moved out and the field cleared before the call, so it runs once and may
    // register a new callback for another video without having it wiped afterwards.
    RewardVideoCallback cb = std::move(RewardSuccessEvent);
    RewardSuccessEvent = nullptr;
    cb(isRewarded);
  } else if (CallbacksController::instance) {
    CallbacksController::instance->VideoRewardCallback(isRewarded);
  }
}

// Schedules at most one pop-up and returns whether it did. Rating goes first: a level in both
// lists asks for a rating until IsRated is no longer "false", and only then can it offer sharing.
// A missing key counts as "false", and offline neither is scheduled.
bool AdManager::CheckAndDisplayPopUp(int LvlNo) {
  const bool online = isWifi_OR_Data_Availble();
  if (online && Contains(RatingPopInLevels, LvlNo) && PlayerPrefs::GetString("IsRated", "false") == "false") {
    Invoke("ShowRatePopUp", PopUpDelayTime);
    return true;
  }
  if (online && Contains(SharingPopInLevels, LvlNo) && PlayerPrefs::GetString("IsFBShared", "false") == "false") {
    Invoke("ShowSharePopUp", PopUpDelayTime);
    return true;
  }
  return false;
}

void AdManager::ShowRatePopUp() {
  // The page is searched for when the delay ends, so it is the scene live at that moment that
  // counts.
  if (Component* page = FindComponentByClass("RatePage", "RatePage")) Operations::Call(*page, "Open");
  else Log::Write("------- no rate pop-up in this scene");
}

void AdManager::ShowSharePopUp() {
  if (Component* page = FindComponentByClass("SharePage", "SharePage")) Operations::Call(*page, "Open");
  else Log::Write("------- no share pop-up in this scene");
}

void AdManager::SubmitScore(int score) {
  if (PlayServicesController::instance) PlayServicesController::instance->SubmitScoreToLB(score);
}

void AdManager::UnlockAchievements(int LvlNo) {
  if (PlayServicesController::instance) PlayServicesController::instance->Check_UnlockAchievement(LvlNo);
}

void AdManager::ShowLeaderBoards() {
  if (PlayServicesController::instance) PlayServicesController::instance->ShowLeaderBoards();
}

void AdManager::ShowAchievements() {
  if (PlayServicesController::instance) PlayServicesController::instance->ShowAchievements();
}

void AdManager::ShowMoreGames() {
  // The empty object name means the component is found whatever its object is called.
  if (Component* web = FindComponentByClass("", "WebViewController")) Operations::Call(*web, "ShowMoreGames");
  else Log::Write("------- no web view for more games in this build");
}

void AdManager::ShowToast(const std::string& msg) {
  // The web-view bridge shows system toasts where it exists; otherwise the game's own toast.
  if (Component* web = FindComponentByClass("", "WebViewController")) Operations::Call(*web, "ShowToastMsg", {msg});
  else Toast::Show(msg);
}

void AdManager::GoToPush() { SceneManager::LoadScene("PushController"); }

void AdManager::FacebookShare(int coins) {
  Log::Write("AdManager.FacebookShare coins=" + std::to_string(coins));
  SocialActions::FacebookShare(coins);
}

void AdManager::RegisterOperations(OperationTable<AdManager>& t) {
  // ShowAd, RequestAdWithDelay, ShowRatePopUp and ShowSharePopUp are also passed to Invoke as
  // strings above, so a rename has to cover those places too.
  t.Add("LoadFirstScene", &AdManager::LoadFirstScene);
  t.Add("OpenMenuScene", &AdManager::OpenMenuScene);
  t.Add("SetInitialAdIndex", &AdManager::SetInitialAdIndex);
  t.Add("setNextInterstitialAdIndex", &AdManager::setNextInterstitialAdIndex);
  t.Add("setNextVideoAdIndex", &AdManager::setNextVideoAdIndex);
  t.Add("FacebookShare", &AdManager::FacebookShare);
  t.Add("RunActions", &AdManager::RunActions);
  t.Add("RequestAd", &AdManager::RequestAd);
  t.Add("RequestAdWithDelay", &AdManager::RequestAdWithDelay);
  t.Add("ShowAd", &AdManager::ShowAd);
  t.Add("RequestRewardVideo", &AdManager::RequestRewardVideo);
  t.Add("ShowRewardVideo", &AdManager::ShowRewardVideo);
  t.Add("VideoWatchedSuccessfully", &AdManager::VideoWatchedSuccessfully);
  t.Add("CheckAndDisplayPopUp", &AdManager::CheckAndDisplayPopUp);
  t.Add("ShowRatePopUp", &AdManager::ShowRatePopUp);
  t.Add("ShowSharePopUp", &AdManager::ShowSharePopUp);
  t.Add("SubmitScore", &AdManager::SubmitScore);
  t.Add("UnlockAchievements", &AdManager::UnlockAchievements);
  t.Add("ShowLeaderBoards", &AdManager::ShowLeaderBoards);
  t.Add("ShowAchievements", &AdManager::ShowAchievements);
  t.Add("ShowMoreGames", &AdManager::ShowMoreGames);
  t.Add("ShowToast", &AdManager::ShowToast);
  t.Add("GoToPush", &AdManager::GoToPush);
  t.Add("AddCoinsWithDelay", &AdManager::AddCoinsWithDelay);
}

}  // namespace game
