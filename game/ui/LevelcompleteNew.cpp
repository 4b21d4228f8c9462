#include "game/ui/LevelcompleteNew.h"

#include <string>

#include "engine/core/SceneManager.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Loading.h"
#include "game/services/AdController.h"
#include "game/services/AdManager.h"
#include "game/services/GaAnalyticsManager.h"
#include "game/ui/MenuNew.h"

namespace game {
using namespace engine;

namespace {
void Show(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
void SetLine(UiText* t, const std::string& label, int value) {
  if (t) t->text = label + "\t\t" + std::to_string(value);
}
// The level just won and its score, so the level achievements, the level's rate and share offers
// and the leaderboard hear of the real result.
void Actions(int level, int score) {
  if (AdManager::instance) AdManager::instance->RunActions(AdManager::PageType::LC, level, score);
}
}  // namespace

void LevelcompleteNew::Awake() {
  if (AdController::instance) AdController::instance->ShowMediumBanner();
  if (GaAnalyticsManager::instance) GaAnalyticsManager::instance->LevelComplete(PlayerPrefs::GetInt("SelectLevel"));

  // Winning the highest unlocked level opens the next one and pays double.
  CurrentLevel = PlayerPrefs::GetInt("CurrentLevel");
  if (CurrentLevel == PlayerPrefs::GetInt("Unlock_Levels")) {
    PlayerPrefs::SetInt("Unlock_Levels", CurrentLevel + 1);
    total_Coins += 10000;
  } else {
    total_Coins += 5000;
  }
  PlayerPrefs::SetInt("Total_Coins", PlayerPrefs::GetInt("Total_Coins") + total_Coins);

  // A quick finish leaves much time and earns the smallest bonus.
  const float t = PlayerPrefs::GetFloat("Time");
  score_Bonus = t > 50.f ? 500 : t > 30.f ? 1000 : 1500;
  level_Score = 1000;
  total_Score = score_Bonus + level_Score;
  PlayerPrefs::SetInt("Total_Score", total_Score);

  Show(star_1, true);
  Show(star_2, t > 5.f);
  Show(star_3, t > 10.f);

  SetLine(scoreBonus, "Score Bonus:", score_Bonus);
  SetLine(levelScore, "Level Score:", level_Score);
  SetLine(totalScore, "Total Score:", total_Score);
  SetLine(totalCoins, "Total Cash :", PlayerPrefs::GetInt("Total_Coins"));
}

void LevelcompleteNew::Retry() {
  Show(LoadingPanelNew, true);
  Actions(CurrentLevel, total_Score);
  Invoke("GotoRetry", 1.4f);
  SceneManager::LoadScene("Loading");
}

void LevelcompleteNew::GotoRetry() { SceneManager::LoadScene("Loading"); }

void LevelcompleteNew::Next() {
  Show(LoadingPanelNew, true);
  Actions(CurrentLevel, total_Score);
  Invoke("GotoNext", 1.3f);
}

void LevelcompleteNew::GotoNext() {
  MenuNew::Menunumber = 2;
  SceneManager::LoadScene("MenuManager");
}

void LevelcompleteNew::Home() {
  MenuNew::Menunumber = 1;
  Show(LoadingPanelNew, true);
  Actions(CurrentLevel, total_Score);
  Invoke("GotoHome", 1.3f);
}

void LevelcompleteNew::GotoHome() {
  Loading::levelName = "MenuManager";
  SceneManager::LoadScene("Loading");
}

void LevelcompleteNew::FBShare() {
  if (AdManager::instance) AdManager::instance->FacebookShare(0);
}

void LevelcompleteNew::WatchVideo() {
  if (!AdManager::instance) return;
  // The callback touches only the save, so it is safe even if the screen has gone by then.
  AdManager::instance->ShowRewardVideoWithCallback([](bool rewarded) {
    if (rewarded) PlayerPrefs::SetInt("Total_Coins", PlayerPrefs::GetInt("Total_Coins") + 500);
  });
}

void LevelcompleteNew::RegisterOperations(OperationTable<LevelcompleteNew>& t) {
  t.Add("Retry", &LevelcompleteNew::Retry);
  t.Add("Next", &LevelcompleteNew::Next);
  t.Add("Home", &LevelcompleteNew::Home);
  t.Add("FBShare", &LevelcompleteNew::FBShare);
  t.Add("WatchVideo", &LevelcompleteNew::WatchVideo);
  t.Add("GotoRetry", &LevelcompleteNew::GotoRetry);
  t.Add("GotoNext", &LevelcompleteNew::GotoNext);
  t.Add("GotoHome", &LevelcompleteNew::GotoHome);
}

}  // namespace game
