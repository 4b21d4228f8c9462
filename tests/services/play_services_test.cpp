// The local leaderboard and achievements, their sign-in and pages, and the analytics event log.
#include <filesystem>
#include <fstream>

#include "ServicesFixture.h"
#include "game/services/GaAnalyticsManager.h"
#include "game/services/LocalServices.h"
#include "game/services/PlayServicesPages.h"
#include "game/services/ServiceSettings.h"
#include "game/ui/MenuNew.h"

using namespace engine;
using game::AdManager;
using game::PlayServicesController;
using Page = AdManager::PageType;

namespace {

// These tests check the local leaderboard, the achievements and the analytics log by acting as the
// game does: page actions, opened screens and button presses. Sign-in comes first, since scores
// and achievements sent before it are dropped. Results are read back from the stored records, the
// text on the pages, the log and the analytics file. The analytics fixtures leave booting to each
// test, because the store or client may have to be chosen around it.
class PlayServices : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    BootWith(Instant);
  }
  static PlayServicesController& Ps() { return *PlayServicesController::instance; }
  static std::string Text(const std::string& name) {
    GameObject* g = GameObject::Find(name);
    auto* t = g ? g->GetComponent<UiText>() : nullptr;
    return t ? t->text : "<none>";
  }
};

TEST_F(PlayServices, TheMenuSignsInOncePerRunInteractivelyThenSilently) {
  ASSERT_FALSE(Ps().signedIn());
  Ads().RunActions(Page::Menu, 1, 0);
  EXPECT_TRUE(Ps().signedIn());
  EXPECT_EQ(PlayerPrefs::GetString("IsGoogleAuthenticate"), "true");
  EXPECT_EQ(LogCount(" Signed in!"), 1);
  // The second visit to the menu must leave the count at one: the attempt is made once per run.
  Ads().RunActions(Page::Menu, 1, 0);
  EXPECT_EQ(LogCount(" Signed in!"), 1);  // not tried again this run
}

TEST_F(PlayServices, AFailedSignInKeepsThePagesShutUntilThePlayerTriesAgain) {
  // The cast holds because this test keeps the local client that the boot installed.
  auto* local = static_cast<game::LocalLeaderboard*>(Ps().client());
  local->signInWorks = false;
  Ads().RunActions(Page::Menu, 1, 0);
  // The default covers a key that was never written: a failed attempt must not mark the player as
  // having signed in.
  EXPECT_EQ(PlayerPrefs::GetString("IsGoogleAuthenticate", "false"), "false");
  EXPECT_EQ(game::Toast::instance->current(), "Could not sign in to the leaderboard");
  Ads().ShowLeaderBoards();
  EXPECT_EQ(LogCount("Cannot show leaderboard: not authenticated"), 1);
  EXPECT_FALSE(Shown("LeaderboardPage"));
  Ads().ShowAchievements();
  EXPECT_EQ(LogCount("Cannot show Achievements, not logged in"), 1);
  // Scores and achievements of a player who is not signed in are dropped.
  PlayerPrefs::SetInt("CurrentLevel", 1);
  // One call tries both paths: score 2000 for the leaderboard, and level 1 for the first
  // achievement, which is checked at the end.
  Ads().RunActions(Page::LC, 1, 2000);
  EXPECT_FALSE(PlayerPrefs::HasKey("LeaderboardLevel1"));
  // The press signed in this time; the page opens on the next press.
  local->signInWorks = true;
  Ads().ShowLeaderBoards();
  EXPECT_FALSE(Shown("LeaderboardPage"));
  Ads().ShowLeaderBoards();
  EXPECT_TRUE(Shown("LeaderboardPage"));
  EXPECT_FALSE(game::LocalLeaderboard::Unlocked(Ps().AchievementIds[0]));  // not remembered
}

TEST_F(PlayServices, LevelAchievementsUnlockAtTheirLevels) {
  Ps().SignIn();
  ASSERT_EQ(Ps().UnlockAchievementsInLvls, (std::vector<int>{1, 5, 10, 20, 30}));
  const auto ids = game::ServiceSettings::AchievementIds();
  ASSERT_EQ(ids.size(), 5u);
  // There are ten slots but five ids; slots 5 to 9 repeat the first id.
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(Ps().AchievementIds[i], ids[i < 5 ? i : 0]) << i;
  // The slot is the level's position in UnlockAchievementsInLvls: level 10 stands third, so slot
  // 2.
  struct Case {
    int level;
    int slot;  // -1: none
  } cases[] = {{2, -1}, {1, 0}, {5, 1}, {7, -1}, {10, 2}, {20, 3}, {30, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    // Unlocks stay from row to row, so each row expects the earlier state plus its own slot. For
    // level 5 the first is already unlocked, the second joins it and the other three stay locked.
    std::vector<bool> before;
    for (auto& id : ids) before.push_back(game::LocalLeaderboard::Unlocked(id));
    Ps().Check_UnlockAchievement(c.level);
    for (size_t i = 0; i < ids.size(); ++i)
      EXPECT_EQ(game::LocalLeaderboard::Unlocked(ids[i]), before[i] || static_cast<int>(i) == c.slot) << i;
  }
  // The first occurrence decides: 3, 7, 7 gives level 7 the second slot.
  Engine::Reset();
  // A fresh set-up is needed here, because the rows above have unlocked the ids checked below.
  SetUp();
  Ps().SignIn();
  Ps().UnlockAchievementsInLvls = {3, 7, 7};
  Ps().Check_UnlockAchievement(7);
  EXPECT_EQ(LogCount("CheckUnlockAchievement 22222222 indx=1"), 1);
  EXPECT_TRUE(game::LocalLeaderboard::Unlocked(ids[1]));
  EXPECT_FALSE(game::LocalLeaderboard::Unlocked(ids[0]));
}

TEST_F(PlayServices, ScoresKeepTheBestOfEachLevelAndTheirTotal) {
  Ps().SignIn();
  // Best is the highest single-level score; total is the sum of each level's best. The last step
  // replaces level 3's 2500 with 3000, so the total is 3000 + 1500 = 4500, and the 2000 before it
  // changes nothing.
  struct Step {
    int level, score;
    int best, total;
  } steps[] = {{3, 2500, 2500, 2500}, {1, 1500, 2500, 4000}, {3, 2000, 2500, 4000}, {3, 3000, 3000, 4500}};
  for (const Step& s : steps) {
    // SubmitScore is given no level; the score is filed under the one in this preference.
    PlayerPrefs::SetInt("CurrentLevel", s.level);
    Ads().SubmitScore(s.score);
    EXPECT_EQ(game::LocalLeaderboard::Best(), s.best);
    EXPECT_EQ(game::LocalLeaderboard::Total(), s.total);
  }
  EXPECT_EQ(game::LocalLeaderboard::LevelBest(3), 3000);
  EXPECT_EQ(game::LocalLeaderboard::LevelBest(1), 1500);
  // The lower score of the third step is submitted too, although it changes no record.
  EXPECT_EQ(LogCount("Score submitted to LBTrue"), 4);
  // A page action with score 0 submits nothing.
  Ads().RunActions(Page::LC, 3, 0);
  // The shorter text leaves out the outcome, so a submission with any result would raise the
  // count.
  EXPECT_EQ(LogCount("Score submitted to LB"), 4);
}

TEST_F(PlayServices, WinningALevelFillsTheLeaderboardAndItsAchievementThroughTheScreens) {
  Open("MenuManager");  // signs in
  // These preferences describe the finished drive and must be set before the result screen opens.
  PlayerPrefs::SetInt("CurrentLevel", 5);
  PlayerPrefs::SetInt("Unlock_Levels", 5);
  PlayerPrefs::SetFloat("Time", 40.f);
  Open("LevelComplete");
  // The score is read back rather than fixed, so the test does not depend on the scoring formula.
  const int score = PlayerPrefs::GetInt("Total_Score");
  ASSERT_GT(score, 0);
  Click("HomeBtn");
  EXPECT_EQ(game::LocalLeaderboard::LevelBest(5), score);
  EXPECT_TRUE(game::LocalLeaderboard::Unlocked(Ps().AchievementIds[1]));
  // The level-complete interstitial holds the game until it is closed.
  Frames(2);
  EXPECT_EQ(Opened(), "Kelvane");
  CloseInterstitial();
  // The menu buttons open the pages with what was kept.
  ASSERT_TRUE(RunUntilScene("MenuManager", 10.0));
  Click("LeaderboardBtn");
  ASSERT_TRUE(Shown("LeaderboardPage"));
  EXPECT_EQ(Text("LeaderboardLevel5"), "Level 5   " + std::to_string(score));
  EXPECT_EQ(Text("LeaderboardLevel4"), "Level 4   -");
  EXPECT_EQ(Text("LeaderboardTotal"), "Total score  " + std::to_string(score));
  Click("LeaderboardCloseBtn");
  Click("AchievementsBtn");
  ASSERT_TRUE(Shown("AchievementsPage"));
  EXPECT_EQ(Text("AchievementsSummary"), "1 of 5 unlocked");
  EXPECT_EQ(Text("AchievementTitle2"), "Regular Driver");
  // Page rows count from 1, so row 2 is slot 1, the level 5 achievement. What follows "Unlocked "
  // is not checked, hence the search instead of an exact match.
  EXPECT_NE(Text("AchievementDetail2").find("Complete level 5   Unlocked "), std::string::npos);
  EXPECT_EQ(Text("AchievementDetail1"), "Complete level 1   Locked");
}

class Analytics : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    // The folder carries the test's name and is emptied first, so events of other tests or earlier
    // runs cannot be counted.
    dir = std::filesystem::path(BUSGAME_BINARY_DIR) / "tmp" /
          ("analytics_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  // Reads the log again on each call, one string per line; a file that does not exist gives an
  // empty list.
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    std::ifstream in(dir / "analytics.log");
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::filesystem::path dir;
};

TEST_F(Analytics, EventsGoToTheLogBesideTheSaveUnlessSwitchedOff) {
  PersistentStore file;
  ASSERT_TRUE(file.Open((dir / "save.sqlite").string()));
  // The log's folder comes from the store in use, so the file store is chosen before the boot.
  PlayerPrefs::Use(&file);
  BootWith();
  game::GaAnalyticsManager* ga = game::GaAnalyticsManager::instance;
  ASSERT_NE(ga, nullptr);
  EXPECT_EQ(ga->EventLogPath(), (dir / "analytics.log").string());
  ga->LevelStart(12);
  ga->LevelComplete(12);
  ga->LevelFail(3);
  ga->RatePopUp(true);
  ga->RatePopUp(false);
  ga->errorEvent();
  auto lines = Events();
  ASSERT_EQ(lines.size(), 6u);
  const char* expected[] = {R"("status":"start","name":"Levelstart12")", R"("status":"complete","name":"Level12")",
                            R"("status":"fail","name":"Level3")", R"("status":"start","name":"RatePopoupClicked")",
                            R"("status":"start","name":"RatePopoupClosed")", R"("severity":"info","message":"Error")"};
  for (size_t i = 0; i < 6; ++i) EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];

  game::GaAnalyticsManager::SetEnabled(false);
  EXPECT_EQ(PlayerPrefs::GetString("AnalyticsOff"), "true");
  ga->LevelStart(4);
  ga->errorEvent();
  // Still six: neither the level start nor the error event is written while analytics are off.
  EXPECT_EQ(Events().size(), 6u);
  EXPECT_EQ(LogCount("GaAnalyticsManager: switched off, start Levelstart4 not sent"), 1);
  game::GaAnalyticsManager::SetEnabled(true);
  ga->LevelStart(4);
  EXPECT_EQ(Events().size(), 7u);
  Engine::Reset();
  // The file store is local to this test, so preferences return to the fixture's store before it
  // is destroyed.
  PlayerPrefs::Use(&store);
}

TEST_F(Analytics, ALevelStartIsReportedFromThePlayedLevel) {
  BootWith();
  // Names the log directly, so this test needs no save file on disk.
  game::GaAnalyticsManager::instance->EventLogFile = (dir / "analytics.log").string();
  // Both level preferences are 9, so the expected name holds whichever one is read.
  PlayerPrefs::SetInt("SelectLevel", 9);
  PlayerPrefs::SetInt("CurrentLevel", 9);
  Open("LevelFailed");
  auto lines = Events();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(R"("status":"fail","name":"Level9")"), std::string::npos);
}

}  // namespace

namespace {

class AnalyticsSetting : public ServicesFixture {};

TEST_F(AnalyticsSetting, TheSettingsPageSwitchesAnalyticsOffAndOn) {
  BootWith();
  Open("MenuManager");
  game::MenuNew::instance->settings();
  Frames(2);
  // Looks the label up afresh on each call, so it gives the text as it stands after the press.
  auto label = [] { return GameObject::Find("AnalyticsBtnLabel")->GetComponent<UiText>()->text; };
  EXPECT_EQ(label(), "STATS ON");
  Click("AnalyticsBtn");
  EXPECT_EQ(label(), "STATS OFF");
  EXPECT_FALSE(game::GaAnalyticsManager::Enabled());
  game::GaAnalyticsManager::instance->LevelStart(2);
  EXPECT_EQ(LogCount("GaAnalyticsManager: start Levelstart2"), 0);
  Click("AnalyticsBtn");
  EXPECT_EQ(label(), "STATS ON");
  EXPECT_EQ(PlayerPrefs::GetString("AnalyticsOff"), "false");
}

}  // namespace

namespace {

// A leaderboard client that only records how it was asked to sign in.
class RecordingClient : public game::LocalLeaderboard {
 public:
  // Not owned. It must be set before the first sign-in, and the vector must outlive the calls.
  std::vector<bool>* silentCalls = nullptr;
  // Notes the kind of request, then passes it on so that the sign-in really completes.
  void Authenticate(bool silent, std::function<void(bool)> done) override {
    silentCalls->push_back(silent);
    LocalLeaderboard::Authenticate(silent, std::move(done));
  }
};

class SignInKind : public ServicesFixture {};

TEST_F(SignInKind, InteractiveUntilThePlayerHasSignedInOnceSilentAfterwards) {
  for (bool before : {false, true}) {
    SCOPED_TRACE(before ? "signed in before" : "first run");
    if (before) {
      Engine::Reset();
      SetUp();
      // Stored after the reset and before the boot, as a returning player's preference would be.
      PlayerPrefs::SetString("IsGoogleAuthenticate", "true");
    }
    BootWith();
    std::vector<bool> silent;
    auto client = std::make_unique<RecordingClient>();
    client->silentCalls = &silent;
    // The client is swapped before the first menu action, or that sign-in would go unrecorded.
    game::PlayServicesController::instance->SetClient(std::move(client));
    Ads().RunActions(Page::Menu, 1, 0);
    Ads().RunActions(Page::Menu, 1, 0);
    // Two menu visits, one request: the list is {false} on the first pass and {true} on the
    // second.
    EXPECT_EQ(silent, std::vector<bool>{before});
    EXPECT_TRUE(game::PlayServicesController::instance->signedIn());
  }
}

}  // namespace
