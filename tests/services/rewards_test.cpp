// Rewards from the button to the store: a clip watched to the end pays, a skipped one does not;
// the coin pop-up, its extra video, the delayed grants and the pending reward of ShowRewardVideo.
#include "ServicesFixture.h"
#include "engine/ui/ScreenElements.h"
#include "game/services/CoinsAddedPopUp.h"
#include "game/services/FullScreenController.h"
#include "game/ui/MenuNew.h"
#include "game/ui/WatchToUnlockWeapon.h"

using namespace engine;
using game::AdManager;
using Desc = AdManager::RewardDescType;
using Kind = AdManager::RewardType;

namespace {

// These tests follow a reward from its button or call to the stored coins, the pop-up and the
// toasts. A clip is opened, then either watched to the end or skipped, and the coins are compared
// before and after. The services must be booted before the helpers are used, as they go through
// the pop-up's instance. After a clip closes, a frame is run before the next press or check. The
// last fixture covers the full-screen switch and needs no services.
class Rewards : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    BootWith(Instant);
  }
  static int Coins() { return PlayerPrefs::GetInt("Total_Coins"); }
  static game::CoinsAddedPopUp& PopUp() { return *game::CoinsAddedPopUp::instance; }
  static bool PopUpShown() { return game::CoinsAddedPopUp::instance->gameObject()->activeSelf(); }
};

TEST_F(Rewards, LevelCompleteVideoPaysFiveHundredOnlyWhenWatched) {
  PlayerPrefs::SetInt("CurrentLevel", 4);
  PlayerPrefs::SetInt("Unlock_Levels", 9);
  Open("LevelComplete");
  // Opening the screen has already paid for the level, so 5000 is the base for the video's 500.
  ASSERT_EQ(Coins(), 5000);
  Click("WatchVideoBtn");
  SkipClip();
  EXPECT_EQ(Coins(), 5000);
  Frames(1);
  Click("WatchVideoBtn");
  WatchToTheEnd();
  EXPECT_EQ(Coins(), 5500);
}

TEST_F(Rewards, MenuVideoPaysOneHundred) {
  Open("MenuManager");
  Frames(35);
  // Set after the menu has opened, so coins granted on the way in cannot blur the sum: 20 + 100 =
  // 120.
  PlayerPrefs::SetInt("Total_Coins", 20);
  Click("VideoCoins");
  Click("VideoCoins");  // under the clip's page: the press does not reach it
  EXPECT_EQ(LogCount("ShowRewardVideoWithCallback"), 1);
  WatchToTheEnd();
  EXPECT_EQ(Coins(), 120);
  Frames(1);
  Click("VideoCoins");
  SkipClip();
  EXPECT_EQ(Coins(), 120);
}

TEST_F(Rewards, WatchedVideosUnlockABusAndSkippedOnesDoNotCount) {
  Open("MenuManager");
  game::MenuNew::instance->Busselection();
  Frames(35);
  Click("NextBtn");
  ASSERT_TRUE(Shown("WatchToUnlock2"));
  const int views = GameObject::Find("WatchToUnlock2")->GetComponent<game::WatchToUnlockWeapon>()->TotalViews;
  Click("WatchToUnlock2");
  // The skip comes first on purpose. Had it counted, the bus would unlock one clip early and the
  // check before the last clip would fail.
  SkipClip();
  for (int i = 0; i < views; ++i) {
    EXPECT_EQ(PlayerPrefs::GetInt("BusStatus2"), 0);
    Frames(1);
    Click("WatchToUnlock2");
    WatchToTheEnd();
  }
  EXPECT_EQ(PlayerPrefs::GetInt("BusStatus2"), 1);
}

TEST_F(Rewards, PendingVideoRewardPaysByItsKind) {
  // Only the Coins kind pays here; the double and resume kinds just write their line. A null line
  // means the log is not checked.
  struct Case {
    Kind kind;
    bool watched;
    int added;
    const char* line;
  } cases[] = {
      {Kind::Coins, true, 50, "------ Give coins as reward"},
      {Kind::Coins, false, 0, nullptr},
      {Kind::DoubleCoins, true, 0, "----- Give Double coins as reward"},
      {Kind::Resume, true, 0, "----- Resume Game play"},
      {Kind::WelcomeGift, true, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + (c.watched ? " watched" : " skipped"));
    PlayerPrefs::SetInt("Total_Coins", 0);
    // The pop-up of a paying row stays open, so it is closed before the next row checks whether
    // one appeared.
    PopUp().Close();
    Log::Clear();
    Ads().ShowRewardVideo(50, c.kind);
    if (c.watched) WatchToTheEnd();
    else SkipClip();
    EXPECT_EQ(Coins(), c.added);
    EXPECT_EQ(PopUpShown(), c.added > 0);
    if (c.line) {
      EXPECT_EQ(LogCount(c.line), 1);
    }
    Frames(1);
  }
  // The coin pop-up thanked for the video.
  Ads().ShowRewardVideo(50, Kind::Coins);
  WatchToTheEnd();
  EXPECT_EQ(PopUp().Desc->text, "Thank you for Watching!");
  EXPECT_EQ(PopUp().RewardDesc->text, "Your reward 50 Coins");
}

TEST_F(Rewards, CoinPopUpOffersOneMoreVideoThatClosesItAndToastsTwice) {
  game::CallbacksController::instance->AddCoins(100, Desc::Sharing, Kind::Coins);
  ASSERT_TRUE(PopUpShown());
  EXPECT_EQ(PopUp().Desc->text, "Thank you for Sharing!");
  EXPECT_EQ(Coins(), 100);
  Frames(10);  // the slide-in
  Click("CoinsWatchVideoBtn");
  SkipClip();
  EXPECT_TRUE(PopUpShown());  // skipped: the offer stays
  EXPECT_EQ(Coins(), 100);
  Frames(1);
  Click("CoinsWatchVideoBtn");
  WatchToTheEnd();
  // The extra video adds its own reward to the 100 already paid.
  EXPECT_EQ(Coins(), 100 + Ads().RewardToWatchAnotherVideo);
  EXPECT_FALSE(PopUpShown());  // no new pop-up for this kind
  game::Toast& toast = *game::Toast::instance;
  // Two toasts are queued, told apart only by the capital in "Coins". Each wait of 2.6 seconds
  // outlasts one of them: the first wait brings up the second toast, the next empties the panel.
  EXPECT_EQ(toast.current(), "100 coins added successfully");
  EXPECT_EQ(toast.waiting(), 1u);
  EXPECT_TRUE(Shown("ToastPanel"));
  Seconds(2.6f);
  EXPECT_EQ(toast.current(), "100 Coins added successfully");
  Seconds(2.6f);
  EXPECT_EQ(toast.current(), "");
  EXPECT_FALSE(Shown("ToastPanel"));
}

TEST_F(Rewards, DelayedGrantsPayAfterTwoSecondsOfGameTime) {
  Ads().StartCoroutine(Ads().AddCoinsWithDelay(2.f, 200, Desc::Rating));
  Ads().StartCoroutine(Ads().AddCoinsWithDelay(2.f, 30, Desc::Sharing));
  // Just short of the two seconds nothing is paid; 0.2 seconds later both grants are in, 200 + 30.
  Seconds(1.9f);
  EXPECT_EQ(Coins(), 0);
  Seconds(0.2f);
  EXPECT_EQ(Coins(), 230);
  EXPECT_TRUE(PopUpShown());
  EXPECT_EQ(PopUp().RewardDesc->text, "Your reward 30 Coins");  // the last one's texts remain
}

TEST_F(Rewards, WelcomeGiftAndTheExtraVideoShowNoPopUp) {
  game::CallbacksController::instance->AddCoins(500, Desc::WelcomeGift, Kind::WelcomeGift);
  // The kind decides about the pop-up: the coins of both calls are added, but neither kind opens
  // it.
  game::CallbacksController::instance->AddCoins(100, Desc::WatchVideo, Kind::WatchVideoAgain);
  EXPECT_EQ(Coins(), 600);
  EXPECT_FALSE(PopUpShown());
}

TEST_F(Rewards, OnlyTheLastOfTwoPendingCallbacksHearsTheOutcomeOnce) {
  int first = 0, second = 0;
  Ads().ShowRewardVideoWithCallback([&](bool) { ++first; });
  Ads().ShowRewardVideoWithCallback([&](bool) { ++second; });
  WatchToTheEnd();
  Frames(1);
  // There is room for one pending callback, so the second request replaces the first, which is
  // never told.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(Ads().RewardSuccessEvent);
}

class NoVideo : public ServicesFixture {};

TEST_F(NoVideo, TheCallerHearsNothingAndThePlayerIsTold) {
  // With fill at 0 for the three house networks, none has a clip to offer.
  BootWith([](game::AdController& a) {
    Instant(a);
    a.KelvaneHouse.fill = a.OstrelHouse.fill = a.VexaHouse.fill = 0.f;
  });
  Ads().RotationVideoAdsList = {2};
  // The position is worked out again because the list has just been replaced.
  Ads().SetInitialAdIndex();
  bool called = false;
  Ads().ShowRewardVideoWithCallback([&](bool) { called = true; });
  EXPECT_FALSE(View().showing());
  // The callback is not even called with false, so a caller cannot count on an answer.
  EXPECT_FALSE(called);
  EXPECT_EQ(game::Toast::instance->current(), "Video not ready to display");
  EXPECT_EQ(LogCount("--------- Video not ready to display"), 1);
}

}  // namespace

namespace {

class FullScreen : public GameFixture {};

TEST_F(FullScreen, TheFirstStartLeavesAndReentersFullScreenOnce) {
  // The second pass finds EnableFullScreen already stored, so full screen must stay on from the
  // start.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    engine::Screen::fullScreen = true;
    engine::GameObject* g = engine::GameObject::Create("FullScreen");
    g->AddComponent<game::FullScreenController>();
    if (run == 0) {
      EXPECT_FALSE(engine::Screen::fullScreen);
      // The return comes between frame 19, still windowed, and frame 21.
      Frames(19);
      EXPECT_FALSE(engine::Screen::fullScreen);
      Frames(2);
    }
    EXPECT_TRUE(engine::Screen::fullScreen);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("EnableFullScreen"), 1);
    // Longer than the 21 frames the switch took, so a late change in the second pass would show.
    Frames(25);
    EXPECT_TRUE(engine::Screen::fullScreen);
  }
  // The flag is static and is left off for the tests that follow.
  engine::Screen::fullScreen = false;
}

}  // namespace
