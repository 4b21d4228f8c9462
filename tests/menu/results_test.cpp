// The level-complete and level-failed screens: rewards, unlocks, score, stars, the failure reason,
// and where their buttons lead.
#include <limits>
#include <set>

#include "MenuFixture.h"
#include "engine/core/Random.h"
#include "game/core/Loading.h"
#include "game/ui/LevelcompleteNew.h"
#include "game/ui/MenuNew.h"
#include "game/ui/levelfailNew.h"

using namespace engine;
using game::AdManager;
using game::LevelcompleteNew;
using game::levelfailNew;
using game::MenuNew;

namespace {

// Fixture for the level-complete screen. A test writes PlayerPrefs, opens the scene, then reads
// back the saved values, the text lines and the scene that a button leads to. The screen does its
// scoring and paying while it opens, so the prefs must be set before Open.
class LevelComplete : public MenuFixture {
 protected:
  // Menunumber is static and outlives a scene or a test, so each test starts from 1 and doesn't
  // inherit the page an earlier one left.
  void SetUp() override {
    MenuFixture::SetUp();
    MenuNew::Menunumber = 1;
  }
  // Looked up anew on each call, because each Open brings in a new screen and a kept pointer would
  // refer to the old one.
  LevelcompleteNew* Screen() { return GameObject::FindObjectOfType<LevelcompleteNew>(); }
  // An absent object gives "<missing>", so the comparison fails with a readable text instead of
  // crashing on null. An object that is found must carry a UiText.
  std::string Line(const std::string& name) {
    GameObject* g = GameObject::Find(name);
    return g ? g->GetComponent<UiText>()->text : "<missing>";
  }
};

// The bonus rises as less time is left: 500 above 50 s, 1000 above 30 s, 1500 from 30 s down.
// Stars go the other way: three above 10 s, two above 5 s, otherwise one. The cases sit on both
// sides of each limit, and the limit itself belongs to the lower band: 50.5 gives 500, 50 gives
// 1000.
TEST_F(LevelComplete, BonusStarsAndLinesFollowTheTimeLeft) {
  struct Case {
    float time;
    int bonus;
    int stars;
  } cases[] = {
      {80.f, 500, 3},  {50.5f, 500, 3},  {50.f, 1000, 3}, {30.5f, 1000, 3}, {30.f, 1500, 3},
      {10.5f, 1500, 3}, {10.f, 1500, 2}, {5.5f, 1500, 2},  {5.f, 1500, 1},   {0.f, 1500, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("time left " + std::to_string(c.time));
    PlayerPrefs::SetFloat("Time", c.time);
    // A large old total makes a sum visible: adding would give 101499 for a 1500 bonus, where 2500
    // is expected.
    PlayerPrefs::SetInt("Total_Score", 99999);
    Open("LevelComplete");
    ASSERT_NE(Screen(), nullptr);
    EXPECT_EQ(Screen()->score_Bonus, c.bonus);
    EXPECT_EQ(PlayerPrefs::GetInt("Total_Score"), c.bonus + 1000);  // replaced, not added
    EXPECT_EQ(Shown("star_1"), c.stars >= 1);
    EXPECT_EQ(Shown("star_2"), c.stars >= 2);
    EXPECT_EQ(Shown("star_3"), c.stars >= 3);
    EXPECT_EQ(Line("scoreBonus"), "Score Bonus:\t\t" + std::to_string(c.bonus));
    EXPECT_EQ(Line("levelScore"), "Level Score:\t\t1000");
    EXPECT_EQ(Line("totalScore"), "Total Score:\t\t" + std::to_string(c.bonus + 1000));
  }
}

// A win counts as new when CurrentLevel equals Unlock_Levels: it raises the mark by one and pays
// 10000. A level below the mark pays 5000 and leaves the mark alone, so level 7 of 7 with 250
// coins ends at mark 8 and 10250 coins, while level 3 of 9 just earns 5000.
TEST_F(LevelComplete, WinningTheHighestLevelUnlocksTheNextAndPaysTenThousand) {
  struct Case {
    int current, unlocked, coinsBefore;
    int unlockedAfter, coinsAfter;
  } cases[] = {
      {1, 1, 0, 2, 10000},       // first win of an installation
      {1, 2, 10000, 2, 15000},   // a replay of an earlier level
      {7, 7, 250, 8, 10250},
      {3, 9, 0, 9, 5000},
      {30, 30, 0, 31, 10000},    // the last level still raises the mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.current) + " of " + std::to_string(c.unlocked));
    PlayerPrefs::SetInt("CurrentLevel", c.current);
    PlayerPrefs::SetInt("Unlock_Levels", c.unlocked);
    PlayerPrefs::SetInt("Total_Coins", c.coinsBefore);
    Open("LevelComplete");
    EXPECT_EQ(PlayerPrefs::GetInt("Unlock_Levels"), c.unlockedAfter);
    EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), c.coinsAfter);
    // total_Coins on the screen holds the reward of this visit, not the balance; the balance is in
    // the pref and in the text line.
    EXPECT_EQ(Screen()->total_Coins, c.coinsAfter - c.coinsBefore);
    EXPECT_EQ(Line("totalCoins"), "Total Cash :\t\t" + std::to_string(c.coinsAfter));
  }
}

// A balance near the top of the int range stops there instead of wrapping to a large debt.
TEST_F(LevelComplete, TheCoinSumSaturates) {
  const int top = std::numeric_limits<int>::max();
  // With the 10000 reward, the first balance would pass the limit by 9900, the second lands
  // exactly on it, and the third has no room at all.
  for (int before : {top - 100, top - 10000, top}) {
    SCOPED_TRACE(before);
    PlayerPrefs::SetInt("CurrentLevel", 4);
    PlayerPrefs::SetInt("Unlock_Levels", 4);
    PlayerPrefs::SetInt("Total_Coins", before);
    Open("LevelComplete");
    EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), top);
    EXPECT_EQ(Line("totalCoins"), "Total Cash :\t\t" + std::to_string(top));
  }
  // The unlock mark has the same limit: one more than the largest int would wrap to a negative
  // level and lock everything.
  PlayerPrefs::SetInt("CurrentLevel", top);
  PlayerPrefs::SetInt("Unlock_Levels", top);
  Open("LevelComplete");
  EXPECT_EQ(PlayerPrefs::GetInt("Unlock_Levels"), top);
}

// Nothing remembers that a win was already paid. Two visits to a level below the mark give 5000
// each, and the failed screen between them pays nothing.
TEST_F(LevelComplete, EveryEntryToTheScreenGrantsAgain) {
  PlayerPrefs::SetInt("CurrentLevel", 2);
  PlayerPrefs::SetInt("Unlock_Levels", 5);
  Open("LevelComplete");
  Open("LevelFailed");
  Open("LevelComplete");
  EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), 10000);
}

TEST_F(LevelComplete, WatchedVideoAddsFiveHundredButTheLineWaitsForTheNextScreen) {
  BootServices();
  PlayerPrefs::SetInt("CurrentLevel", 4);
  PlayerPrefs::SetInt("Unlock_Levels", 9);
  PlayerPrefs::SetInt("Total_Coins", 100);
  Open("LevelComplete");
  ASSERT_EQ(PlayerPrefs::GetInt("Total_Coins"), 5100);
  Click("WatchVideoBtn");
  EXPECT_EQ(LogCount("ShowRewardVideoWithCallback"), 1);
  // The click only installs the callback and asks for the video. The test then plays the ad
  // service's part by calling it with the outcome.
  ASSERT_TRUE(AdManager::instance->RewardSuccessEvent);
  AdManager::instance->RewardSuccessEvent(false);  // closed early
  EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), 5100);
  AdManager::instance->RewardSuccessEvent(true);
  EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), 5600);
  // The line was written when the screen opened, and the reward changes only the pref, so it still
  // shows 100 + 5000.
  EXPECT_EQ(Line("totalCoins"), "Total Cash :\t\t5100");
}

TEST_F(LevelComplete, AnalyticsHearsTheChosenLevelAndShareAsksForNoReward) {
  BootServices();
  PlayerPrefs::SetInt("SelectLevel", 12);
  PlayerPrefs::SetInt("CurrentLevel", 11);  // what was placed may differ from what was chosen
  Open("LevelComplete");
  EXPECT_EQ(LogCount("GaAnalyticsManager: complete Level12"), 1);
  Click("ShareBtn");
  EXPECT_EQ(LogCount("AdManager.FacebookShare coins=0"), 1);
}

TEST_F(LevelComplete, RetryGoesStraightToTheLoadingScreenAndLoadsOnce) {
  BootServices();
  game::Loading::levelName = "Levels";
  Open("LevelComplete");
  // The log already holds the loads made so far, so only the difference belongs to the retry.
  int loadsBefore = LogCount("Scene loaded");
  Click("RetryBtn");
  EXPECT_EQ(PageActions(), std::vector<std::string>{"LC"});
  EXPECT_TRUE(RunUntilScene("Levels", 1.0));
  Frames(60);  // well past the 1.4 s follow-up
  // A delayed follow-up still pending from the click would show up here as another scene or a
  // third load.
  EXPECT_EQ(Scene(), "Levels");
  EXPECT_EQ(LogCount("Scene loaded") - loadsBefore, 2);  // "Loading", then "Levels"
  EXPECT_EQ(MenuNew::Menunumber, 1);
}

TEST_F(LevelComplete, NextOpensTheMenuOnTheBusPageAfterTheCover) {
  BootServices();
  Open("LevelComplete");
  Click("NextBtn");
  EXPECT_TRUE(Shown("LoadingPanelNew"));
  EXPECT_EQ(MenuNew::Menunumber, 1);  // set only when the menu is about to load
  EXPECT_FALSE(RunUntilScene("MenuManager", 1.1));
  EXPECT_TRUE(RunUntilScene("MenuManager", 0.4));
  EXPECT_EQ(MenuNew::Menunumber, 2);
  EXPECT_EQ(LogCount("Scene loaded, mode"), 3);  // start, complete, menu: never through "Loading"
  Frames(1);
  EXPECT_TRUE(Shown("BusSelectionPage"));
  EXPECT_FALSE(Shown("MenuPage"));
  EXPECT_EQ(PageActions(), (std::vector<std::string>{"LC", "Upgrade", "Menu"}));
}

TEST_F(LevelComplete, HomeSetsTheMenuPageAtOnceAndGoesThroughTheLoadingScreen) {
  BootServices();
  // Replaces the 1 from SetUp, so that the 1 expected after the click can only have been written
  // since.
  MenuNew::Menunumber = 2;
  game::Loading::levelName = "Levels";
  Open("LevelComplete");
  Click("HomeBtn");
  EXPECT_EQ(MenuNew::Menunumber, 1);
  EXPECT_EQ(game::Loading::levelName, "Levels");  // the target changes with the follow-up
  EXPECT_FALSE(RunUntilScene("Loading", 1.1));
  EXPECT_TRUE(RunUntilScene("Loading", 0.4));
  EXPECT_EQ(game::Loading::levelName, "MenuManager");
  EXPECT_TRUE(RunUntilScene("MenuManager", 1.0));
  Frames(1);
  EXPECT_TRUE(Shown("MenuPage"));
}

// BootServices is left out on purpose: leaving the screen must not depend on the ad and analytics
// objects, and no page action is recorded without them.
TEST_F(LevelComplete, WithoutTheServicesTheButtonsStillLeave) {
  Open("LevelComplete");
  Click("NextBtn");
  EXPECT_TRUE(RunUntilScene("MenuManager", 1.5));
  EXPECT_TRUE(PageActions().empty());
}

// The second press falls while the first is still waiting to leave, and must neither report a page
// again nor stop the way home.
TEST_F(LevelComplete, BackKeyGoesHomeOnce) {
  BootServices();
  Open("LevelComplete");
  Key(KeyCode::Escape);
  Key(KeyCode::Escape);
  EXPECT_EQ(PageActions(), std::vector<std::string>{"LC"});
  EXPECT_TRUE(RunUntilScene("MenuManager", 3.0));
}

// Fixture for the failed screen. newText and newText_2 are static slots for the hint and the
// title; they survive scene loads, so they are emptied before each test. A level hands its hint
// over in newText, and the screen writes its own choice back.
class LevelFailedScreen : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    levelfailNew::newText.clear();
    levelfailNew::newText_2.clear();
  }
  std::string Title() { return GameObject::Find("Text1")->GetComponent<UiText>()->text; }
  std::string Hint() { return GameObject::Find("Text2")->GetComponent<UiText>()->text; }
};

const std::vector<std::pair<std::string, std::string>> kCrashPairs = {
    {"Crashed", "Drive smart and avoid crashing!"},
    {"Crashed", "Your destination is reward for safe driving!"},
    {"Damaged", "Careful driving will help you reach on time!"},
    {"Damaged", "Drive safe and avoid crashing!"},
    {"Repair", "Drive carefully and drop passengers safe!"},
    {"Repair", "Avoid crashing and be the safe driver!"},
};
const std::set<std::string> kTimeHints = {
    "Hurry Up. Drive as fast as you can!",
    "Is it a great feeling to be a slow driver?",
    "You need to hurry up before time up!",
};
const char* kMissed1 = "You missed a pick up!";
const char* kMissed2 = "Children are waiting, never miss your pick-up.";

// Title and hint must come from the same row: "Repair" with "Drive safe and avoid crashing!" is
// refused, though both texts occur in the table.
bool IsCrashPair(const std::string& title, const std::string& hint) {
  for (auto& p : kCrashPairs)
    if (p.first == title && p.second == hint) return true;
  return false;
}

// Causes are tried in order: under 2 s left is a time-out, then Health 3 is a wreck, then a
// handed-over pick-up text. So Health 3 with 1.5 s shows "Time Over", but with exactly 2 s it
// shows a crash pair.
TEST_F(LevelFailedScreen, TitleAndHintNameTheCauseWithTimeFirst) {
  enum Expect { Crash, TimeOver, Missed1, Missed2 };
  struct Case {
    const char* what;
    int health;
    float time;
    const char* handedOver;
    Expect expect;
  } cases[] = {
      {"wrecked", 3, 40.f, "", Crash},
      {"time over", 1, 1.5f, "", TimeOver},
      {"wrecked as the clock ran out", 3, 1.5f, "", TimeOver},
      {"wrecked with exactly 2 s left", 3, 2.f, "", Crash},
      {"missed pick-up", 0, 40.f, kMissed1, Missed1},
      {"missed pick-up, other hint", 2, 40.f, kMissed2, Missed2},
      {"missed pick-up while wrecked", 3, 40.f, kMissed1, Crash},
      {"missed pick-up as time ran out", 0, 1.f, kMissed2, TimeOver},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerPrefs::SetInt("Health", c.health);
    PlayerPrefs::SetFloat("Time", c.time);
    // Set in each round, since the previous screen left its own hint in this slot.
    levelfailNew::newText = c.handedOver;
    Open("LevelFailed");
    switch (c.expect) {
      case Crash: EXPECT_TRUE(IsCrashPair(Title(), Hint())) << Title() << " / " << Hint(); break;
      case TimeOver:
        EXPECT_EQ(Title(), "Time Over");
        EXPECT_TRUE(kTimeHints.count(Hint())) << Hint();
        break;
      case Missed1:
        EXPECT_EQ(Title(), "Pick up Missed");
        EXPECT_EQ(Hint(), kMissed1);
        break;
      case Missed2:
        EXPECT_EQ(Title(), "Pick up Missed");
        EXPECT_EQ(Hint(), kMissed2);
        break;
    }
    EXPECT_EQ(levelfailNew::newText_2, Title());
    EXPECT_EQ(levelfailNew::newText, Hint());
  }
}

TEST_F(LevelFailedScreen, NoCauseShowsWhatTheSlotHeldOrNothing) {
  PlayerPrefs::SetFloat("Time", 40.f);
  Open("LevelFailed");
  EXPECT_EQ(Title(), "");
  EXPECT_EQ(Hint(), "");
  PlayerPrefs::SetInt("Health", 3);
  Open("LevelFailed");
  std::string title = Title(), hint = Hint();
  // With Health 1 and 40 s left no cause applies, so the screen repeats the crash texts still held
  // in the static slots.
  PlayerPrefs::SetInt("Health", 1);
  Open("LevelFailed");
  EXPECT_EQ(Title(), title);
  EXPECT_EQ(Hint(), hint);
}

TEST_F(LevelFailedScreen, EveryCrashPairAndEveryTimeHintTurnsUp) {
  // A fixed seed makes the draws repeat from run to run, so the test can't fail by chance now and
  // then.
  Random::InitState(20240611);
  std::set<std::string> crashSeen, timeSeen;
  PlayerPrefs::SetInt("Health", 3);
  PlayerPrefs::SetFloat("Time", 30.f);
  for (int i = 0; i < 120; ++i) {
    Open("LevelFailed");
    ASSERT_TRUE(IsCrashPair(Title(), Hint()));
    crashSeen.insert(Hint());
  }
  // Health stays at 3, yet the time hints appear, because time is checked first.
  PlayerPrefs::SetFloat("Time", 0.f);
  for (int i = 0; i < 60; ++i) {
    Open("LevelFailed");
    timeSeen.insert(Hint());
  }
  // No hint occurs in two pairs, so six different hints mean that all six pairs were seen.
  EXPECT_EQ(crashSeen.size(), 6u);
  EXPECT_EQ(timeSeen, kTimeHints);
}

TEST_F(LevelFailedScreen, RetryReloadsTheLevelAndHomeResetsTheMenuPage) {
  BootServices();
  PlayerPrefs::SetInt("SelectLevel", 7);
  game::Loading::levelName = "Levels";
  Open("LevelFailed");
  EXPECT_EQ(LogCount("GaAnalyticsManager: fail Level7"), 1);
  Click("RetryBtn");
  EXPECT_TRUE(RunUntilScene("Levels", 1.0));

  // Starts from 2 so that the reset shows. Here the page changes together with the delayed load,
  // between 1.2 and 1.6 s after the click, while the level-complete screen changes it at once.
  MenuNew::Menunumber = 2;
  Open("LevelFailed");
  Click("HomeBtn");
  EXPECT_TRUE(Shown("LoadingPanelNew"));
  EXPECT_EQ(MenuNew::Menunumber, 2);  // the follow-up sets it
  EXPECT_FALSE(RunUntilScene("Loading", 1.2));
  EXPECT_TRUE(RunUntilScene("Loading", 0.4));
  EXPECT_EQ(MenuNew::Menunumber, 1);
  EXPECT_EQ(game::Loading::levelName, "MenuManager");
  EXPECT_TRUE(RunUntilScene("MenuManager", 1.0));
  // The retried level reports its own page as it starts.
  EXPECT_EQ(PageActions(), (std::vector<std::string>{"LF", "InGame", "LF", "Menu"}));
}

TEST_F(LevelFailedScreen, MoreGamesOpensThePublishersStorePage) {
  Open("LevelFailed");
  Click("MoreGamesBtn");
  // Comparing the whole list also checks that one click opens one link only.
  EXPECT_EQ(opened, std::vector<std::string>{"market://search?q=pub:quillon"});
}

}  // namespace
