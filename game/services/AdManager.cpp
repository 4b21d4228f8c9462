#include "game/services/AdManager.h"

#include "engine/core/Log.h"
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
  LastAdShownTime = -static_cast<float>(AdDelay);
  std::string doc = CategoryDocument(Game_Category);
  MenuAdUrl = doc.empty() ? "" : ServiceSettings::CategoryFolderUrl() + doc;
  if (AllCommonUrl.empty()) AllCommonUrl = ServiceSettings::CommonDocumentUrl();
}

void AdManager::OnEnable() {
  sceneLoadedToken_ = SceneManager::AddSceneLoaded([this](Scene& s, LoadSceneMode m) { OnSceneLoaded(s, m); });
}

void AdManager::OnDisable() {
  SceneManager::RemoveSceneLoaded(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
}

void AdManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void AdManager::Start() {
  if (Loading) Loading->SetActive(true);
  LoadFirstScene();
  gameObject()->name = "AdManager";
  SetInitialAdIndex();
}

void AdManager::LoadFirstScene() {
  if (Loading) Loading->SetActive(false);
  if (PlayerPrefs::HasKey("IsGotWelcomeGift")) {
    if (IsMenuLoaded) return;
    Log::Write("------OpenMenuScene");
    if (Loading) Loading->SetActive(true);
    StartCoroutine(OpenMenuScene(menuAdImg ? 0.f : 8.f, false));
  } else {
    Log::Write("------Give welcome gift");
    PlayerPrefs::SetString("IsGotWelcomeGift", "true");
    if (WelcomeGiftPage::instance) WelcomeGiftPage::instance->Open();
  }
}

Routine AdManager::OpenMenuScene(float waitTime, bool IsFromXml) {
  co_await WaitForSeconds(waitTime);
  if (!IsMenuLoaded) {
    Log::Write(std::string("-------- CallToOpenMenuScene IsFromXml=") + (IsFromXml ? "True" : "False"));
    CancelInvoke("OpenMenuScene");
    SceneManager::LoadScene(1);
    IsMenuLoaded = true;
  }
}

void AdManager::OnSceneLoaded(Scene& scene, LoadSceneMode mode) {
  Log::Write(std::string("Scene loaded, mode ") + (mode == LoadSceneMode::Single ? "Single" : "Additive"));
  if (scene.buildIndex() != 1) return;
  if (Loading) Loading->SetActive(false);
  if (!AdInPages.empty() && AdInPages[0] == 1 && menuAdImg && !IsMenuAdOpened) {
    if (MenuAdPage::instance) MenuAdPage::instance->Open();
    IsMenuAdOpened = true;
  }
}

namespace {
// One step search over a rotation list: at most three steps, stopping on a switched-on network.
void Advance(const std::vector<int>& list, int& position, int& steps) {
  if (list.empty()) return;  // nothing to rotate through
  const int n = static_cast<int>(list.size());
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

void AdManager::RunActions(PageType CurrentPage, int LvlNo, int score) {
  Log::Write(std::string("----- RunActions pageType=") + PageName(CurrentPage) + " LvlNo=" + std::to_string(LvlNo) +
             " score=" + std::to_string(score));
}

void AdManager::ShowRewardVideoWithCallback(RewardVideoCallback SuccessCallback) {
  Log::Write("------------ ShowRewardVideoWithCallback Ad ----------- AdIndexAtVideoRAdsList=" +
             std::to_string(AdIndexAtVideoRAdsList));
  RewardSuccessEvent = std::move(SuccessCallback);
}

void AdManager::FacebookShare(int coins) { Log::Write("AdManager.FacebookShare coins=" + std::to_string(coins)); }
void AdManager::ShowLeaderBoards() { Log::Write("AdManager.ShowLeaderBoards"); }
void AdManager::ShowAchievements() { Log::Write("AdManager.ShowAchievements"); }

void AdManager::RegisterOperations(OperationTable<AdManager>& t) {
  t.Add("LoadFirstScene", &AdManager::LoadFirstScene);
  t.Add("OpenMenuScene", &AdManager::OpenMenuScene);
  t.Add("SetInitialAdIndex", &AdManager::SetInitialAdIndex);
  t.Add("setNextInterstitialAdIndex", &AdManager::setNextInterstitialAdIndex);
  t.Add("setNextVideoAdIndex", &AdManager::setNextVideoAdIndex);
  t.Add("FacebookShare", &AdManager::FacebookShare);
  t.Add("ShowLeaderBoards", &AdManager::ShowLeaderBoards);
  t.Add("ShowAchievements", &AdManager::ShowAchievements);
}

}  // namespace game
