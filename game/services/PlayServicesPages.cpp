/*
 * Fills and shows the two full-screen pages for scores and achievements. Each Open reads the saved
 * values afresh and activates the page last, so a result saved while a page is showing appears at
 * its next Open. The leaderboard uses LocalLeaderboard's static readers; the achievements page
 * also takes ids and levels from PlayServicesController, matched to its rows by index. Text and
 * badge pointers left null are skipped.
 */
#include "game/services/PlayServicesPages.h"

#include "engine/platform/PlayerPrefs.h"
#include "game/services/LocalServices.h"
#include "game/services/PlayServicesController.h"

namespace game {
using namespace engine;

LeaderboardPage* LeaderboardPage::instance = nullptr;
AchievementsPage* AchievementsPage::instance = nullptr;

namespace {
const Color kLit{1.f, 0.757f, 0.027f, 1.f};
const Color kUnlit{0.35f, 0.38f, 0.45f, 1.f};
const Color kPlain{1.f, 1.f, 1.f, 1.f};
const Color kFaint{0.62f, 0.66f, 0.74f, 1.f};
}  // namespace

void LeaderboardPage::Awake() {
  instance = this;
  // Hidden only after `instance` is set, so that callers can still reach the page to open it.
  gameObject()->SetActive(false);
}

void LeaderboardPage::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void LeaderboardPage::Open() {
  if (TotalText) TotalText->text = "Total score  " + std::to_string(LocalLeaderboard::Total());
  if (BestText) BestText->text = "Best run  " + std::to_string(LocalLeaderboard::Best());
  for (size_t i = 0; i < LevelRows.size(); ++i) {
    UiText* row = LevelRows[i];
    if (!row) continue;
    // Rows count from 0 and levels from 1, so row 0 shows level 1.
    const int best = LocalLeaderboard::LevelBest(static_cast<int>(i) + 1);
    // A best of 0 counts as no score yet and shows a faint dash.
    row->text = "Level " + std::to_string(i + 1) + "   " + (best > 0 ? std::to_string(best) : "-");
    row->color = best > 0 ? kPlain : kFaint;
  }
  gameObject()->SetActive(true);
}

void LeaderboardPage::Close() { gameObject()->SetActive(false); }

void LeaderboardPage::RegisterOperations(OperationTable<LeaderboardPage>& t) {
  t.Add("Open", &LeaderboardPage::Open);
  t.Add("Close", &LeaderboardPage::Close);
}

void AchievementsPage::Awake() {
  instance = this;
  gameObject()->SetActive(false);
}

void AchievementsPage::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void AchievementsPage::Open() {
  PlayServicesController* ps = PlayServicesController::instance;
  int unlocked = 0;
  for (size_t i = 0; i < Rows.size(); ++i) {
    Row& r = Rows[i];
    // Without the controller, or past the end of its lists, the id is empty and the level 0: the
    // row then reads as locked and names no level.
    const std::string id = ps && i < ps->AchievementIds.size() ? ps->AchievementIds[i] : "";
    const int level = ps && i < ps->UnlockAchievementsInLvls.size() ? ps->UnlockAchievementsInLvls[i] : 0;
    // Rows that share an id light up together, since the unlock is saved per id and not per row.
    const bool got = !id.empty() && LocalLeaderboard::Unlocked(id);
    unlocked += got ? 1 : 0;
    if (r.title) {
      // A row without its own title is numbered from 1, so the third becomes "Achievement 3".
      r.title->text = i < Titles.size() ? Titles[i] : "Achievement " + std::to_string(i + 1);
      r.title->color = got ? kLit : kPlain;
    }
    if (r.detail)
      r.detail->text = (level > 0 ? "Complete level " + std::to_string(level) : std::string("")) +
                       (got ? "   Unlocked " + PlayerPrefs::GetString("Achievement_" + id) : "   Locked");
    if (r.badge) r.badge->color = got ? kLit : kUnlit;
  }
  // The count runs over all rows, including those whose texts or badge are not set.
  if (Summary) Summary->text = std::to_string(unlocked) + " of " + std::to_string(Rows.size()) + " unlocked";
  gameObject()->SetActive(true);
}

void AchievementsPage::Close() { gameObject()->SetActive(false); }

void AchievementsPage::RegisterOperations(OperationTable<AchievementsPage>& t) {
  t.Add("Open", &AchievementsPage::Open);
  t.Add("Close", &AchievementsPage::Close);
}

}  // namespace game
