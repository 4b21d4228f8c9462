// The services object's page actions: the page table and its switches, the two rotation lists,
// the minimum gap between interstitials, and the rate and share offers.
#include "ServicesFixture.h"

using namespace engine;
using game::AdManager;
using Page = AdManager::PageType;

namespace {

// The tests call the ad manager's page actions and read the outcome from pending invokes, log
// lines, stored preferences and the advert view. SetUp boots the services with instant adverts, so
// a test can change switches, lists and delays on the live manager before calling RunActions or
// ShowAd. Several tests depend on game time: an action only schedules its work, and frames or
// seconds must then run before the result can be seen.
class PageActions : public ServicesFixture {
 protected:
  void SetUp() override {
    ServicesFixture::SetUp();
    BootWith(Instant);
  }
};

TEST_F(PageActions, EachPageDoesWhatItsSwitchesSay) {
  // One page with its six switches and the effects expected of it. A switch counts as on only when
  // it holds its own index plus one: for LC, index 3 must hold 4, so the row with 3 there expects
  // no advert.
  struct Case {
    Page page;
    std::vector<int> switches;
    bool requestAd, showAd, videoRequest, signIn, achievements;
  } cases[] = {
      // The default switches: menu picture ad, level complete and level failed on.
      {Page::Menu, {1, 0, 0, 4, 0, 6}, false, false, true, true, false},
      {Page::Menu, {1, 2, 0, 4, 0, 6}, true, false, true, true, false},
      {Page::Menu, {1, 0, 3, 4, 0, 6}, true, false, true, true, false},
      {Page::LvlSelection, {1, 0, 0, 4, 0, 6}, false, false, true, false, false},
      {Page::LvlSelection, {1, 2, 0, 4, 0, 6}, false, true, true, false, false},
      {Page::Upgrade, {1, 0, 0, 4, 0, 6}, false, false, true, false, false},
      {Page::Upgrade, {1, 0, 3, 4, 0, 6}, false, true, true, false, false},
      {Page::Upgrade, {1, 2, 0, 4, 0, 6}, false, false, true, false, false},  // switch 1 is not its own
      {Page::InGame, {1, 0, 0, 4, 0, 6}, true, false, true, false, false},
      {Page::InGame, {1, 0, 0, 0, 5, 0}, true, false, true, false, false},
      {Page::InGame, {1, 2, 3, 0, 0, 0}, false, false, true, false, false},
      {Page::AdRequest, {0, 0, 0, 0, 0, 0}, true, false, false, false, false},
      {Page::LC, {1, 0, 0, 4, 0, 6}, false, true, false, false, true},
      {Page::LC, {1, 0, 0, 3, 0, 6}, false, false, false, false, true},  // on only with its index + 1
      {Page::LF, {1, 0, 0, 4, 0, 6}, false, true, false, false, false},
      {Page::LF, {1, 0, 0, 4, 0, 0}, false, false, false, false, false},
      {Page::PreLF, {1, 0, 0, 4, 0, 6}, false, false, false, false, false},
      {Page::PreLF, {1, 0, 0, 4, 5, 6}, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(AdManager::PageName(c.page)) + " switch " + std::to_string(c.switches[1]) +
                 std::to_string(c.switches[2]) + std::to_string(c.switches[3]) + std::to_string(c.switches[4]) +
                 std::to_string(c.switches[5]));
    // A ShowAd left pending by the previous row would still answer IsInvoking, so the invokes, the
    // two flags and the log are cleared before each row.
    Ads().CancelInvoke();
    Ctl().IsRequestedOstrelRewardBasedVideo = false;
    game::PlayServicesController::instance->IsCheckedSignIn = false;
    Log::Clear();
    Ads().AdInPages = c.switches;
    // Level 1 matches the lvlno=1 looked for below, and score 0 keeps score submission out of the
    // table.
    Ads().RunActions(c.page, 1, 0);
    EXPECT_EQ(LogCount("----- RunActions pageType=" + std::string(AdManager::PageName(c.page))), 1);
    EXPECT_EQ(LogCount("-------Gameconcontroller RequestAd") == 1, c.requestAd);
    EXPECT_EQ(Ads().IsInvoking("ShowAd"), c.showAd);
    EXPECT_EQ(Ctl().IsRequestedOstrelRewardBasedVideo, c.videoRequest);  // network 2 is in the video list
    EXPECT_EQ(game::PlayServicesController::instance->IsCheckedSignIn, c.signIn);
    EXPECT_EQ(LogCount("CheckUnlockAchievement 1111 lvlno=1") == 1, c.achievements);
  }
}

TEST_F(PageActions, RotationListsSkipSwitchedOffNetworksInAtMostThreeSteps) {
  // Positions follow from stepping on until a non-zero entry or the third step. For {0, 0, 0, 0,
  // 3} the start is entries 0, 1, 2, so 2; the next advance goes 3, 4 and stops at 4, which is on;
  // the one after wraps through 0, 1 to 2.
  struct Case {
    std::vector<int> list;
    int start;                 // position after SetInitialAdIndex
    std::vector<int> then;     // positions after each later advance
  } cases[] = {
      {{1, 2, 3}, 0, {1, 2, 0}},
      {{0, 2, 0}, 1, {1, 1}},
      {{0, 0, 0}, 2, {2, 2}},   // ends on a switched-off entry after three steps
      {{1, 0, 3}, 0, {2, 0}},
      {{0, 0, 0, 0, 3}, 2, {4, 2}},  // three steps whatever the length
      {{3}, 0, {0}},
      {{}, -1, {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list));
    Ads().RotationAdsList = c.list;
    Ads().RotationVideoAdsList = c.list;
    Ads().SetInitialAdIndex();
    EXPECT_EQ(Ads().AdIndexAtRAdsList, c.start);
    EXPECT_EQ(Ads().AdIndexAtVideoRAdsList, c.start);
    for (int next : c.then) {
      // The step count goes back to zero so that each expected position is reached from a fresh
      // count, whatever the previous advance used.
      Ads().RotationAdCheckCount = 0;
      Ads().setNextInterstitialAdIndex();
      EXPECT_EQ(Ads().AdIndexAtRAdsList, next);
    }
  }
}

TEST_F(PageActions, InterstitialsKeepTheirGapAndTakeTheNetworksInTurn) {
  // Runs up to game time 10 however long the boot took, which fixes the figures below.
  Seconds(10.f - static_cast<float>(Time::time));  // game time 10
  // The gap is 90 seconds, and the last-shown time starts one gap before zero, so the first
  // interstitial is due at once.
  ASSERT_FLOAT_EQ(Ads().LastAdShownTime, -90.f);
  Ads().RunActions(Page::LC, 1, 0);
  EXPECT_TRUE(Ads().IsInvoking("ShowAd"));
  Frames(1);
  EXPECT_EQ(Opened(), "Kelvane");  // network 1 first
  EXPECT_NEAR(Ads().LastAdShownTime, 10.f, 0.11f);
  EXPECT_EQ(Ads().AdIndexAtRAdsList, 1);
  // The game's time stands while the advert covers the screen.
  const double shownAt = Time::time;
  // These two seconds do not count towards the gap, because game time stands still until the
  // advert is closed.
  Seconds(2.f);
  EXPECT_DOUBLE_EQ(Time::time, shownAt);
  CloseInterstitial();

  Seconds(30.f);
  Log::Clear();
  // Only 30 of the 90 seconds have passed. The refused call must leave the rotation position
  // alone, or network 2 would lose its turn.
  Ads().ShowAd();
  EXPECT_EQ(LogCount("------- Wait for addelay or Ads Not Activated"), 1);
  EXPECT_EQ(Ads().AdIndexAtRAdsList, 1);
  EXPECT_FALSE(View().showing());

  // Forty seconds after it, a preload waits half the fifty seconds left.
  Seconds(10.f);
  Log::Clear();
  Ads().RequestAd();
  EXPECT_TRUE(Ads().IsInvoking("RequestAdWithDelay"));
  // Half of the 50 seconds left is 25: the preload is still pending at 24.8 and has run by 25.2.
  Seconds(24.8f);
  EXPECT_TRUE(Ads().IsInvoking("RequestAdWithDelay"));
  Seconds(0.4f);
  EXPECT_FALSE(Ads().IsInvoking("RequestAdWithDelay"));
  EXPECT_TRUE(Ctl().ostrelInterstitialExists());  // position 1 is network 2: it loads its own

  // Past the gap the next interstitial is network 2's.
  Seconds(30.f);
  // Game time since the first advert is now 40 + 24.8 + 0.4 + 30 = 95.2 seconds, just past the
  // gap.
  Ads().ShowAd();
  EXPECT_EQ(Opened(), "Ostrel");
  EXPECT_EQ(Ads().AdIndexAtRAdsList, 2);
}

TEST_F(PageActions, AListWithNoNetworkStillCountsEachShowAsShown) {
  Ads().RotationAdsList = {0, 0, 0};
  Ads().SetInitialAdIndex();
  Ads().ShowAd();
  EXPECT_EQ(LogCount("----------- Ads Not Activated"), 1);
  EXPECT_FALSE(View().showing());
  EXPECT_NEAR(Ads().LastAdShownTime, static_cast<float>(Time::time), 1e-3f);
  // Just over the 90-second gap; any sooner and the second call would end in the waiting branch
  // instead of finding no network.
  Seconds(91.f);
  Ads().ShowAd();
  EXPECT_EQ(LogCount("----------- Ads Not Activated"), 2);
}

TEST_F(PageActions, NoConnectionMeansNoPreloadAndNoOffers) {
  AdManager::deviceOnline = false;
  // Level 1 is made a rating level, so the refused offer below can only come from the missing
  // connection.
  Ads().RatingPopInLevels = {1};
  Ads().RunActions(Page::AdRequest, 1, 0);
  EXPECT_FALSE(Ads().IsInvoking("RequestAdWithDelay"));
  EXPECT_FALSE(Ctl().IsEnableVexaInterstital);
  EXPECT_FALSE(Ads().CheckAndDisplayPopUp(1));
  // The flag is static and would outlast this test, so it is put back for the ones that follow.
  AdManager::deviceOnline = true;
}

TEST_F(PageActions, AnInterstitialDueFromTheLastScreenDoesNotCoverTheDrive) {
  Ads().LfAdDelay = 5.f;
  Ads().RunActions(Page::LF, 1, 0);
  Seconds(1.f);
  // The LF advert is due 5 seconds after its page action. Entering the drive after 1 second must
  // drop it; the 6 seconds that follow run past its due time.
  Ads().RunActions(Page::InGame, 1, 0);
  Seconds(6.f);
  EXPECT_FALSE(View().showing());
  EXPECT_EQ(LogCount("Show Ad -----------"), 0);
}

// Stand-ins for the rate and share pop-ups of the engagement pages, used where the start scene
// has none: hidden until opened, like the real ones.
class RatePage : public Behaviour {
  BUSGAME_COMPONENT(RatePage)
 public:
  void Open() { gameObject()->SetActive(true); }
  // Ties the name "Open" to the method, so it can be called by name without knowing this local
  // type.
  static void RegisterOperations(OperationTable<RatePage>& t) { t.Add("Open", &RatePage::Open); }
};
class SharePage : public Behaviour {
  BUSGAME_COMPONENT(SharePage)
 public:
  void Open() { gameObject()->SetActive(true); }
  static void RegisterOperations(OperationTable<SharePage>& t) { t.Add("Open", &SharePage::Open); }
};

// Returns the first live object with the name, or null. The walk cannot be stopped early, so the
// check on found keeps later matches from replacing the first.
GameObject* AnyObjectNamed(const std::string& name) {
  GameObject* found = nullptr;
  ForEachLiveObject([&](GameObject* o) {
    if (!found && o->name == name) found = o;
  });
  return found;
}

// Prefers the scene's own pop-up, recognised by a component whose class name equals the object's
// name. Otherwise it builds a hidden one from Fake.
template <class Fake> GameObject* PopUp(const std::string& name) {
  GameObject* page = AnyObjectNamed(name);
  if (page && page->GetComponentByClassName(name)) return page;
  page = GameObject::Create(name);
  page->AddComponent<Fake>();
  page->SetActive(false);
  return page;
}

TEST_F(PageActions, RateComesBeforeShareAtTheirLevelsAfterTheDelay) {
  GameObject* rate = PopUp<RatePage>("RatePage");
  GameObject* share = PopUp<SharePage>("SharePage");
  ASSERT_FALSE(rate->activeSelf());
  ASSERT_FALSE(share->activeSelf());
  Ads().RatingPopInLevels = {5};
  Ads().SharingPopInLevels = {5, 6};
  Ads().AdInPages = {1, 0, 0, 0, 0, 6};  // no interstitial in the way

  EXPECT_FALSE(Ads().CheckAndDisplayPopUp(4));
  // True means an offer was scheduled; the page itself opens only after the delay.
  EXPECT_TRUE(Ads().CheckAndDisplayPopUp(5));
  Seconds(0.9f);
  EXPECT_FALSE(rate->activeSelf());  // PopUpDelayTime is 1 s
  Seconds(0.2f);
  EXPECT_TRUE(rate->activeSelf());
  EXPECT_FALSE(share->activeSelf());

  // Level 5 is in both lists. Once the game is marked as rated, the same level falls through to
  // the share offer.
  PlayerPrefs::SetString("IsRated", "true");
  Ads().RunActions(Page::LC, 5, 0);
  Seconds(1.1f);
  EXPECT_TRUE(share->activeSelf());
  PlayerPrefs::SetString("IsFBShared", "true");
  // Level 6 is only a sharing level, so after sharing there is nothing left to offer.
  EXPECT_FALSE(Ads().CheckAndDisplayPopUp(6));
}

TEST_F(PageActions, PopUpsThatTheScenesLackAreSkipped) {
  if (AnyObjectNamed("RatePage") || AnyObjectNamed("SharePage")) GTEST_SKIP() << "the start scene has the pop-ups";
  Ads().ShowRatePopUp();
  Ads().ShowSharePopUp();
  EXPECT_EQ(LogCount("no rate pop-up"), 1);
  EXPECT_EQ(LogCount("no share pop-up"), 1);
}

TEST_F(PageActions, PushGoesToItsScene) {
  Ads().GoToPush();
  Frames(1);
  EXPECT_EQ(Scene(), "PushController");
  // The ad manager must survive the scene change.
  EXPECT_NE(AdManager::instance, nullptr);
}

}  // namespace
