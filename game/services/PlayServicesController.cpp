/*
 * Stands between the game and a LeaderboardClient: it signs in, reports scores and unlocks, and
 * opens the pages. Start fills the achievement ids from the settings, and until then unlock checks
 * find empty slots and report nothing. Every sign-in outcome comes back through SignInCallback,
 * which saves a success so that the automatic sign-in of later runs can be silent. Calls that need
 * a signed-in player test signedIn(), which also covers a missing client.
 */
#include "game/services/PlayServicesController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/services/AdManager.h"
#include "game/services/ServiceSettings.h"
#include "game/services/Toast.h"

namespace game {
using engine::Log;
using engine::PlayerPrefs;

PlayServicesController* PlayServicesController::instance = nullptr;

namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
void Tell(const std::string& msg) {
  // AdManager shows the message when it exists; otherwise it goes straight to Toast.
  if (AdManager::instance) AdManager::instance->ShowToast(msg);
  else Toast::Show(msg);
}
}  // namespace

PlayServicesController::PlayServicesController() : client_(std::make_unique<LocalLeaderboard>()) {}
PlayServicesController::~PlayServicesController() = default;

void PlayServicesController::Awake() { instance = this; }

void PlayServicesController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PlayServicesController::FillAchievementIds() {
  std::vector<std::string> ids = ServiceSettings::AchievementIds();
  for (size_t i = 0; i < AchievementIds.size(); ++i) {
    // Slots 1 to 5 hold the five achievements; 6 to 10 the first one again.
    size_t from = i < 5 ? i : 0;
    // A slot with no id in the settings becomes empty, and Check_UnlockAchievement passes over
    // empty slots.
    AchievementIds[i] = from < ids.size() ? ids[from] : "";
  }
}

void PlayServicesController::Start() {
  Log::Write(std::string("---------- play services authenticated=") + TrueFalse(signedIn()));
  FillAchievementIds();
}

// Tries once per controller. A player with no saved success gets the ordinary sign-in, a returning
// one the silent form. The flag is set whatever the outcome, so a failed attempt is not repeated
// here; SignIn can still be called directly.
void PlayServicesController::CheckAutoSignIn() {
  if (IsCheckedSignIn) return;
  if (PlayerPrefs::GetString("IsGoogleAuthenticate", "false") == "false") {
    SignIn();
  } else if (client_) {
    client_->Authenticate(true, [this](bool ok) { SignInCallback(ok); });
  }
  IsCheckedSignIn = true;
}

void PlayServicesController::SignIn() {
  if (!client_ || client_->authenticated()) return;
  client_->Authenticate(false, [this](bool ok) { SignInCallback(ok); });
}

void PlayServicesController::SignInCallback(bool success) {
  // The player sees how it went, as the platform's own sign-in banner would tell them.
  if (success) {
    Log::Write(" Signed in!");
    // CheckAutoSignIn reads this in later runs. A failure leaves an earlier "true" in place, so
    // the silent form is still used next time.
    PlayerPrefs::SetString("IsGoogleAuthenticate", "true");
    Tell("Signed in to the leaderboard");
  } else {
    Log::Write("Sign-in failed");
    Tell("Could not sign in to the leaderboard");
  }
}

void PlayServicesController::ShowLeaderBoards() {
  Log::Write("ShowLeaderBoards called");
  if (signedIn()) {
    client_->ShowLeaderboardUI(ServiceSettings::LeaderboardId());
  } else {
    // This press only starts the sign-in; the page opens on a later press, once the player is
    // signed in. ShowAchievements works the same way.
    SignIn();
    Log::Write("Cannot show leaderboard: not authenticated");
  }
}

void PlayServicesController::ShowAchievements() {
  Log::Write("ShowAchievements called");
  if (signedIn()) {
    client_->ShowAchievementsUI();
  } else {
    SignIn();
    Log::Write("Cannot show Achievements, not logged in");
  }
}

void PlayServicesController::Check_UnlockAchievement(int LvlNo) {
  Log::Write("--------------- CheckUnlockAchievement 1111 lvlno=" + std::to_string(LvlNo));
  // The position of the level in the list picks the achievement slot. With levels {5, 10, 15},
  // finishing level 10 gives index 1 and so AchievementIds[1]. If a level is listed twice, the
  // first entry counts.
  auto it = std::find(UnlockAchievementsInLvls.begin(), UnlockAchievementsInLvls.end(), LvlNo);
  if (it == UnlockAchievementsInLvls.end()) return;
  const size_t index = static_cast<size_t>(it - UnlockAchievementsInLvls.begin());
  Log::Write("--------------- CheckUnlockAchievement 22222222 indx=" + std::to_string(index));
  // The level list is set in the scene and may be longer than the ten slots, so the index is
  // checked before it is used.
  if (!signedIn() || index >= AchievementIds.size() || AchievementIds[index].empty()) return;
  client_->ReportProgress(AchievementIds[index], 100.0,
                          [](bool ok) { Log::Write(std::string("Achievement unlocked") + TrueFalse(ok)); });
}

void PlayServicesController::SubmitScoreToLB(int score) {
  // A score made while signed out is dropped, not kept for later.
  if (!signedIn()) return;
  client_->ReportScore(ServiceSettings::LeaderboardId(), score,
                       [](bool ok) { Log::Write(std::string("Score submitted to LB") + TrueFalse(ok)); });
}

void PlayServicesController::RegisterOperations(engine::OperationTable<PlayServicesController>& t) {
  t.Add("CheckAutoSignIn", &PlayServicesController::CheckAutoSignIn);
  t.Add("SignIn", &PlayServicesController::SignIn);
  t.Add("SignInCallback", &PlayServicesController::SignInCallback);
  t.Add("ShowLeaderBoards", &PlayServicesController::ShowLeaderBoards);
  t.Add("ShowAchievements", &PlayServicesController::ShowAchievements);
  t.Add("Check_UnlockAchievement", &PlayServicesController::Check_UnlockAchievement);
  t.Add("SubmitScoreToLB", &PlayServicesController::SubmitScoreToLB);
}

}  // namespace game
