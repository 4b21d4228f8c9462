// The older level-complete and level-failed screens: rewards, unlocks, the count-up, stars, the
// rating prompt, the failure texts and where each button leads.
#include <set>

#include "OlderFixture.h"
#include "game/core/Loading.h"
#include "game/ui/levelfailNew.h"
#include "game/ui/older/LevelComplete.h"
#include "game/ui/older/LevelFailed.h"
#include "game/ui/older/GameWin.h"
#include "game/scenes/OlderKit.h"

using namespace engine;
using game::LevelComplete;
using game::LevelFailed;

namespace {

// Each test seeds PlayerPrefs, opens a screen by scene name through Complete or Failed, lets
// frames pass so the count-ups and slides can run, and then reads pictures and texts by object
// name. The prefs carry data both ways: level, time and health go in, while coins, score, unlocks
// and the rating answer are read back afterwards. Leaving a screen is checked through the current
// scene, Menu::menuNumber for the page to open, and Loading::levelName for what follows the
// loading scene. The positions are screen fractions, so 1.5 or -1.5 means out of view.
class OlderResults : public OlderFixture {
 protected:
  // The prefs must be written before Open, because the screen settles its rewards while opening:
  // callers read the new totals straight afterwards with no frame in between.
  LevelComplete* Complete(int level, float timeLeft) {
    PlayerPrefs::SetInt("CurrentLevel", level);
    PlayerPrefs::SetFloat("Time", timeLeft);
    Open("LevelComplete");
    return GameObject::FindObjectOfType<LevelComplete>();
  }
  // Reads nothing from the caller: Health, Time and, for a missed pick-up, LevelFailed::newText
  // have to be set before this call.
  LevelFailed* Failed() {
    Open("LevelFailed");
    return GameObject::FindObjectOfType<LevelFailed>();
  }
  // The object must exist and carry a ScreenPicture, as neither lookup is checked for null.
  static float Alpha(const std::string& n) { return GameObject::Find(n)->GetComponent<ScreenPicture>()->color.a; }
};

TEST_F(OlderResults, TheHighestStartableLevelUnlocksTheNextAndPaysDouble) {
  struct Case {
    // A win at or above the unlock mark moves it to level + 1 and pays 10000; an earlier level
    // leaves it alone and pays 5000. The case {4, 6} shows that the mark follows the level played:
    // it becomes 7, not 4 + 1 = 5.
    int unlock, level, unlockAfter, coins;
  } cases[] = {{5, 5, 6, 10000}, {5, 4, 5, 5000}, {1, 1, 2, 10000}, {30, 30, 31, 10000}, {4, 6, 7, 10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // The store is reopened before anything is seeded, and the interface choice and both prefs are
    // written again after it, so a case does not lean on what the one before it left.
    store.OpenInMemory();
    game::ChooseOlderInterface(true);
    PlayerPrefs::SetInt("Unlock_Levels", c.unlock);
    PlayerPrefs::SetInt("Total_Coins", 1000);
    ASSERT_NE(Complete(c.level, 40.f), nullptr);
    EXPECT_EQ(Int("Unlock_Levels"), c.unlockAfter);
    EXPECT_EQ(Int("Total_Coins"), 1000 + c.coins);
  }
}

TEST_F(OlderResults, ScoreAccumulatesAndTheLinesCountUpToTheirValues) {
  PlayerPrefs::SetInt("Unlock_Levels", 3);
  PlayerPrefs::SetInt("Total_Coins", 2000);
  PlayerPrefs::SetInt("Total_Score", 4000);
  // Level 3 would otherwise stop at the rating prompt and hold the results back.
  PlayerPrefs::SetInt("Rate", 1);
  LevelComplete* lc = Complete(3, 35.f);
  ASSERT_NE(lc, nullptr);
  EXPECT_EQ(lc->score_Bonus, 1000);
  // 4000 from before, plus 1000 for the level and the bonus of 1000.
  EXPECT_EQ(Int("Total_Score"), 6000);
  // The coin line climbs by 200 a frame from the old balance and stops at the new one.
  Frames(1);
  EXPECT_EQ(TextOf("totalCoins"), "2200");
  int before = std::stoi(TextOf("totalCoins"));
  Frames(1);
  EXPECT_EQ(std::stoi(TextOf("totalCoins")), before + 200);
  // Level 3 is the highest unlocked, so 10000 is added to the 2000. At 200 a frame that takes 50
  // frames; two have run, and 80 more leave room to prove the line stops at 12000 and does not
  // overshoot.
  Frames(80);
  EXPECT_EQ(TextOf("totalCoins"), "12000");
  EXPECT_EQ(TextOf("totalScore"), "6000");
  EXPECT_EQ(TextOf("scoreBonus"), "1000");
  EXPECT_EQ(TextOf("levelScore"), "1000");
  EXPECT_NEAR(At("totalCoins").x, 0.53f, 1e-4f);
}

TEST_F(OlderResults, StarsByTheTimeLeft) {
  PlayerPrefs::SetInt("Rate", 1);
  struct Case {
    float t;
    // The limits themselves fall to the lower count: three stars need more than 10 seconds, two
    // need more than 5, and anything from 5 down to the 1 second tried here still earns one.
    int stars;
  } cases[] = {{20.f, 3}, {10.5f, 3}, {10.f, 2}, {5.5f, 2}, {5.f, 1}, {1.f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    Complete(7, c.t);
    Frames(30);
    for (int s = 1; s <= 3; ++s) {
      const std::string n = "star_" + std::to_string(s);
      const bool earned = s <= c.stars;
      // Checked for all three stars, so a star that was not earned has to stay hidden as well.
      EXPECT_EQ(Shown(n), earned) << n;
      if (earned) {
        EXPECT_FLOAT_EQ(Alpha(n), 1.f) << n;
        // Popped in: back to its own size at its place.
        auto* p = GameObject::Find(n)->GetComponent<ScreenPicture>();
        EXPECT_NEAR(p->pixelInset.width, 120.f, 0.5f);
        EXPECT_NEAR(p->pixelInset.x, 0.f, 0.5f);
      }
    }
  }
}

TEST_F(OlderResults, LevelThreeAsksForARatingOnceAndTheStarsWait) {
  LevelComplete* lc = Complete(3, 30.f);
  Frames(20);
  // With Rate not yet set, the prompt comes first, and neither the stars nor their shadows may
  // show, even after 20 frames.
  EXPECT_TRUE(Shown("ratePop"));
  EXPECT_FALSE(Shown("star_1"));
  EXPECT_FALSE(Shown("star_Shdw1"));
  EXPECT_NEAR(At("board").x, 1.5f, 1e-4f) << "the board waits for the answer";
  Click("yes");
  // The answer is stored by the click itself, which also opens the store page, closes the prompt
  // and lets the first star in.
  EXPECT_EQ(Int("Rate"), 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], LevelComplete::kStorePage);
  EXPECT_FALSE(Shown("ratePop"));
  EXPECT_TRUE(Shown("star_1"));
  Frames(50);
  EXPECT_NEAR(At("board").x, 0.15f, 1e-4f);
  // 30 seconds left earns all three stars, so the last one must be fully opaque once the delayed
  // sequence has run.
  EXPECT_FLOAT_EQ(Alpha("star_3"), 1.f);
  // Answered: the next win of level 3 goes straight to the results.
  Complete(3, 30.f);
  EXPECT_FALSE(Shown("ratePop"));
  (void)lc;
}

TEST_F(OlderResults, LaterAlsoCountsAsAnAnswer) {
  Complete(3, 30.f);
  Click("no");
  // Declining is remembered just like accepting, but no page is opened, and the board then slides
  // in from 1.5 to 0.15.
  EXPECT_EQ(Int("Rate"), 1);
  EXPECT_TRUE(opened.empty());
  Frames(30);
  EXPECT_NEAR(At("board").x, 0.15f, 1e-4f);
}

TEST_F(OlderResults, ButtonsLeadBackToTheOlderMenuPages) {
  PlayerPrefs::SetInt("Rate", 1);
  Complete(2, 30.f);
  Frames(30);
  Click("next");
  // Page 2 is the level selection, as levelSelActive confirms below. Next goes to the menu
  // directly, while home asks for page 1 and passes through the loading scene.
  EXPECT_EQ(game::Menu::menuNumber, 2);
  EXPECT_EQ(Scene(), "MenuManager");
  Frames(40);
  auto* menu = GameObject::FindObjectOfType<game::Menu>();
  ASSERT_NE(menu, nullptr) << "the older menu, as chosen";
  EXPECT_TRUE(menu->levelSelActive);

  Complete(2, 30.f);
  Frames(30);
  Click("home");
  EXPECT_EQ(game::Menu::menuNumber, 1);
  EXPECT_EQ(game::Loading::levelName, "MenuManager");
  EXPECT_EQ(Scene(), "Loading");
  ASSERT_TRUE(RunUntilScene("MenuManager", 5.0));

  Complete(2, 30.f);
  // The back key does the same as next, here without first giving the board its 30 frames to
  // arrive.
  Key(KeyCode::Escape);
  EXPECT_EQ(game::Menu::menuNumber, 2);
  EXPECT_EQ(Scene(), "MenuManager");

  // Retry: the loading screen again, on to the level of the last start.
  game::Loading::levelName = "Levels";
  Complete(2, 30.f);
  Frames(30);
  Click("retry");
  EXPECT_EQ(Scene(), "Loading");
  // The home click above had left MenuManager in levelName, hence the reset before this screen was
  // opened. Retry must leave the value alone, since it names where the loading scene goes.
  EXPECT_EQ(game::Loading::levelName, "Levels");
}

TEST_F(OlderResults, FailureTextsAndWhereTheyStand) {
  struct Case {
    // Time is looked at before health: with 1.5 seconds left the title is Time Over even at health
    // 0. The pick-up title needs time on the clock and one of the two handed-over texts.
    int health;
    float time;
    std::string handedOver;
    std::string title;
    float titleX;
  } cases[] = {
      {3, 1.f, "", "Time Over", 0.42f},
      {0, 1.5f, "", "Time Over", 0.42f},
      {0, 40.f, game::levelfailNew::kMissedPickUp1, "Pick up Missed", 0.385f},
      {0, 40.f, game::levelfailNew::kMissedPickUp2, "Pick up Missed", 0.385f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + " " + c.handedOver);
    PlayerPrefs::SetInt("Health", c.health);
    PlayerPrefs::SetFloat("Time", c.time);
    // newText is static and outlives a screen, so it is set for every case, to an empty string
    // too, and before the screen opens.
    LevelFailed::newText = c.handedOver;
    Failed();
    EXPECT_EQ(TextOf("text_2"), c.title);
    EXPECT_NEAR(At("text_2").x, c.titleX, 1e-5f);
    EXPECT_NEAR(At("text_2").y, 0.67f, 1e-5f);
    if (!c.handedOver.empty()) {
      EXPECT_EQ(TextOf("text"), c.handedOver);
      EXPECT_NEAR(At("text").y, 0.55f, 1e-5f);
    }
    // Every line stays on the board, however long.
    for (const char* n : {"text", "text_2"}) {
      // The rectangle is in pixels, so the limit is scaled by the screen width: on a 1280-pixel
      // screen a line must end by 1088.
      Rect r = GameObject::Find(n)->GetComponent<ScreenText>()->ScreenRect();
      EXPECT_LE(r.x + r.width, 0.85f * static_cast<float>(Screen::width)) << n;
    }
  }
}

TEST_F(OlderResults, EveryCrashPairShowsOverManyFailures) {
  std::set<std::string> titles, hints;
  PlayerPrefs::SetInt("Health", 3);
  // Two seconds is already outside the Time Over range, which the cases above show at 1 and 1.5,
  // so with health left the crash texts are used.
  PlayerPrefs::SetFloat("Time", 2.f);
  // The text pair is drawn at random on each opening. If the six are equally likely, 60 openings
  // miss at least one about once in ten thousand runs.
  for (int i = 0; i < 60; ++i) {
    Failed();
    titles.insert(TextOf("text_2"));
    hints.insert(TextOf("text"));
    auto* lf = GameObject::FindObjectOfType<LevelFailed>();
    // Indexed by the screen's own draw, so randomNumber has to stay within 0 to 5. Each hint has
    // its own left edge, while the titles share two: 0.43 for draws 0 to 3 and 0.445 for 4 and 5.
    const float hintX[6] = {0.31f, 0.245f, 0.245f, 0.315f, 0.28f, 0.28f};
    EXPECT_NEAR(At("text").x, hintX[lf->randomNumber], 1e-5f);
    EXPECT_NEAR(At("text_2").x, lf->randomNumber < 4 ? 0.43f : 0.445f, 1e-5f);
  }
  // Three titles are spread over six hints, so some pairs share a title and differ only in the
  // hint.
  EXPECT_EQ(titles, (std::set<std::string>{"Crashed", "Damaged", "Repair"}));
  EXPECT_EQ(hints.size(), 6u);
}

TEST_F(OlderResults, FailedButtonsAndTheBackKey) {
  PlayerPrefs::SetInt("Health", 3);
  Failed();
  Click("moreGames");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "market://search?q=pub:quillon");
  EXPECT_EQ(LogCount("moregames"), 1);
  // Opening the store page leaves the failed screen in place, so its home button can still be
  // clicked.
  Click("home");
  EXPECT_EQ(game::Menu::menuNumber, 1);
  EXPECT_EQ(game::Loading::levelName, "MenuManager");
  EXPECT_EQ(Scene(), "Loading");
  ASSERT_TRUE(RunUntilScene("MenuManager", 5.0));
  Failed();
  Key(KeyCode::Escape);
  EXPECT_EQ(game::Menu::menuNumber, 2);
  EXPECT_EQ(Scene(), "MenuManager");
  Failed();
  Click("retry");
  EXPECT_EQ(Scene(), "Loading");
}

}  // namespace

namespace {

TEST_F(OlderResults, TheClosingBoardSlidesInAndOut) {
  // The board is assembled by hand inside an opened scene, since the test creates the GameWin
  // object itself.
  Open("LevelFailed");
  GameObject* root = GameObject::Create("GameWin");
  root->SetActive(false);  // it wakes once its pictures are given
  auto* win = root->AddComponent<game::GameWin>();
  // The pictures are created with zeros; the checks right after SetActive, before any frame, show
  // that GameWin puts them at their starting places as it wakes.
  win->board = game::older::Pic(root->transform(), "winBoard", "olderWinBoard", 0, 0, 0);
  win->moreGames = game::older::Pic(root->transform(), "winMore", "olderMoreGamesWide", 0, 0, 0);
  win->home = game::older::Pic(root->transform(), "winHome", "olderHome", 0, 0, 0);
  root->SetActive(true);
  EXPECT_NEAR(At("winBoard").x, 1.5f, 1e-5f);
  EXPECT_NEAR(At("winHome").y, -1.5f, 1e-5f);
  // 768 is in design pixels of a 1280-wide layout and grows with the screen: at 1920 wide it would
  // be 1152.
  EXPECT_NEAR(win->board->pixelInset.width, 768.f / 1280.f * static_cast<float>(Screen::width), 0.5f);
  Frames(25);
  EXPECT_NEAR(At("winBoard").x, 0.2f, 1e-4f);
  EXPECT_NEAR(At("winMore").y, 0.25f, 1e-4f);
  EXPECT_NEAR(At("winHome").y, 0.25f, 1e-4f);
  // Runs the entrance backwards: after 25 more frames the pieces must be back at the places they
  // started from.
  win->DeTweenLevelComplete();
  Frames(25);
  EXPECT_NEAR(At("winBoard").x, 1.5f, 1e-4f);
  EXPECT_NEAR(At("winHome").y, -1.5f, 1e-4f);
}

}  // namespace
