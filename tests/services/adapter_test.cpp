// The advertising adapter: each network's fall-back chain, what it reports back, and the house
// network's loads, failures and fill.
#include "ServicesFixture.h"

using namespace engine;
using game::AdController;
using game::AdFormat;

namespace {

// One row of a fall-back table: the state to prepare, the call to make and the network expected to
// open. Rows are filled by position, so the order of the fields has to match both tables below.
struct Chain {
  const char* name;
  bool ready1, ready2, ready3;  // which networks have an advert ready
  bool vexaFlag;                // the page actions switched network 3 on
  void (AdController::*show)();
  // Compared with the text that Opened() cuts from the log between "house ads " and the colon, so
  // it has to be spelled as the network logs itself. The tests also read its first character, so
  // it is never null.
  const char* shown;  // network whose advert opens, "" for none
};
// Googletest finds this through the namespace of Chain, so it has to stay beside the struct; a
// failing case is then printed by its name.
void PrintTo(const Chain& c, std::ostream* os) { *os << c.name; }

class Adapter : public ServicesFixture, public ::testing::WithParamInterface<Chain> {
 protected:
  // Readies the networks the case asks for; the others never fill.
  void Prepare(const Chain& c, AdFormat f) {
    // Runs after the scene has booted but before the services' first frame, so the first loads
    // already use these settings. A fill of 1 or 0 leaves nothing to chance.
    BootWith([&](AdController& a) {
      Instant(a);
      a.KelvaneHouse.fill = c.ready1 ? 1.f : 0.f;
      a.OstrelHouse.fill = c.ready2 ? 1.f : 0.f;
      a.VexaHouse.fill = c.ready3 ? 1.f : 0.f;
    });
    // Network 2 loads only on request, while 1 and 3 load by themselves. Interstitials and videos
    // have separate requests and separate switches for network 3, so only those of the tested
    // format are touched.
    if (f == AdFormat::Interstitial) {
      Ctl().RequestOstrelInterstitial();
      Ctl().IsEnableVexaInterstital = c.vexaFlag;
    } else {
      Ctl().RequestOstrelRewardBasedVideo();
      Ctl().IsEnableVexaReward = c.vexaFlag;
    }
    // Checks the starting state before anything is shown, so a load that went wrong isn't mistaken
    // for a wrong fall-back order.
    ASSERT_EQ(Net(1).IsReady(f), c.ready1);
    ASSERT_EQ(Net(2).IsReady(f), c.ready2);
    ASSERT_EQ(Net(3).IsReady(f), c.ready3);
    // Opened() and LogCount read the log, which from here on holds only what the show call writes.
    Log::Clear();
  }
};

// Each kind of advert has its own suite because a parameter table belongs to a suite: the show
// calls of one format never reach the checks of the other.
class InterstitialChain : public Adapter {};
class VideoChain : public Adapter {};

TEST_P(InterstitialChain, FallsBackInItsOrder) {
  const Chain& c = GetParam();
  Prepare(c, AdFormat::Interstitial);
  (Ctl().*c.show)();
  EXPECT_EQ(Opened(), c.shown);
  EXPECT_EQ(View().showing(), *c.shown != 0);
  if (!*c.shown) {
    EXPECT_FALSE(Log::Contains("interstitial opened"));
  }
}

// The rows pin these orders: Kelvane, Ostrel, Vexa; Ostrel, Kelvane, Vexa; and Vexa, Ostrel,
// Kelvane. The switch counts only when network 3 stands in for another: Kelvane_Vexa_off opens
// nothing although Vexa is ready, while Vexa_own opens with the switch off. Row names become test
// names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Networks, InterstitialChain,
    ::testing::Values(
        Chain{"Kelvane_own", true, true, true, true, &AdController::ShowKelvaneInterstitial, "Kelvane"},
        Chain{"Kelvane_to_Ostrel", false, true, true, true, &AdController::ShowKelvaneInterstitial, "Ostrel"},
        Chain{"Kelvane_to_Vexa", false, false, true, true, &AdController::ShowKelvaneInterstitial, "Vexa"},
        Chain{"Kelvane_Vexa_off", false, false, true, false, &AdController::ShowKelvaneInterstitial, ""},
        Chain{"Kelvane_none", false, false, false, true, &AdController::ShowKelvaneInterstitial, ""},
        Chain{"Ostrel_own", true, true, true, true, &AdController::ShowOstrelInterstitial, "Ostrel"},
        Chain{"Ostrel_to_Kelvane", true, false, true, true, &AdController::ShowOstrelInterstitial, "Kelvane"},
        Chain{"Ostrel_to_Vexa", false, false, true, true, &AdController::ShowOstrelInterstitial, "Vexa"},
        Chain{"Ostrel_none", false, false, true, false, &AdController::ShowOstrelInterstitial, ""},
        Chain{"Vexa_own", true, true, true, false, &AdController::ShowVexaAd, "Vexa"},
        Chain{"Vexa_to_Ostrel", true, true, false, false, &AdController::ShowVexaAd, "Ostrel"},
        Chain{"Vexa_to_Kelvane", true, false, false, false, &AdController::ShowVexaAd, "Kelvane"},
        Chain{"Vexa_none", false, false, false, false, &AdController::ShowVexaAd, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(VideoChain, FallsBackInItsOrderOrSaysNoVideoIsReady) {
  const Chain& c = GetParam();
  Prepare(c, AdFormat::RewardedVideo);
  int calls = 0;
  Ads().RewardSuccessEvent = [&](bool) { ++calls; };
  (Ctl().*c.show)();
  EXPECT_EQ(Opened(), c.shown);
  if (*c.shown) {
    EXPECT_TRUE(View().showingVideo());
    // The flag stays up while the clip runs and is down again once it has closed, or when no
    // network had a clip.
    EXPECT_TRUE(Ctl().IsRewardVideoRequested);
    WatchToTheEnd();
    EXPECT_EQ(calls, 1);
  } else {
    EXPECT_FALSE(View().showing());
    EXPECT_FALSE(Ctl().IsRewardVideoRequested);
    EXPECT_EQ(LogCount("toast: Video not ready to display"), 1);
    ASSERT_NE(game::Toast::instance, nullptr);
    EXPECT_EQ(game::Toast::instance->current(), "Video not ready to display");
    EXPECT_EQ(calls, 0);  // no video, no outcome
  }
}

// Same orders as for interstitials except from Vexa, which here tries Kelvane before Ostrel: with
// both ready, Vexa_to_Kelvane expects Kelvane.
INSTANTIATE_TEST_SUITE_P(
    Networks, VideoChain,
    ::testing::Values(
        Chain{"Kelvane_own", true, true, true, true, &AdController::ShowKelvaneRewardVideo, "Kelvane"},
        Chain{"Kelvane_to_Ostrel", false, true, true, true, &AdController::ShowKelvaneRewardVideo, "Ostrel"},
        Chain{"Kelvane_to_Vexa", false, false, true, true, &AdController::ShowKelvaneRewardVideo, "Vexa"},
        Chain{"Kelvane_Vexa_off", false, false, true, false, &AdController::ShowKelvaneRewardVideo, ""},
        Chain{"Ostrel_own", true, true, true, true, &AdController::ShowOstrelRewardBasedVideo, "Ostrel"},
        Chain{"Ostrel_to_Kelvane", true, false, true, true, &AdController::ShowOstrelRewardBasedVideo, "Kelvane"},
        Chain{"Ostrel_to_Vexa", false, false, true, true, &AdController::ShowOstrelRewardBasedVideo, "Vexa"},
        Chain{"Ostrel_none", false, false, false, true, &AdController::ShowOstrelRewardBasedVideo, ""},
        Chain{"Vexa_own", true, true, true, false, &AdController::ShowVexaRewardedVideoAd, "Vexa"},
        Chain{"Vexa_to_Kelvane", true, true, false, false, &AdController::ShowVexaRewardedVideoAd, "Kelvane"},
        Chain{"Vexa_to_Ostrel", false, true, false, false, &AdController::ShowVexaRewardedVideoAd, "Ostrel"},
        Chain{"Vexa_none", false, false, false, false, &AdController::ShowVexaRewardedVideoAd, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class Outcomes : public ServicesFixture {};

TEST_F(Outcomes, EveryNetworkReportsAWatchedClipAsRewardedAndASkippedOneAsNot) {
  BootWith(Instant);
  Ctl().RequestOstrelRewardBasedVideo();
  Ctl().IsEnableVexaReward = true;
  // Runs parallel to the names below; one index picks both the call and the network expected to
  // open.
  void (AdController::*shows[3])() = {&AdController::ShowKelvaneRewardVideo, &AdController::ShowOstrelRewardBasedVideo,
                                      &AdController::ShowVexaRewardedVideoAd};
  const char* names[3] = {"Kelvane", "Ostrel", "Vexa"};
  for (int net = 0; net < 3; ++net) {
    for (bool watch : {true, false}) {
      SCOPED_TRACE(std::string(names[net]) + (watch ? " watched" : " skipped"));
      std::vector<bool> outcomes;
      Ads().RewardSuccessEvent = [&](bool r) { outcomes.push_back(r); };
      (Ctl().*shows[net])();
      ASSERT_EQ(Opened(), names[net]);
      if (watch) WatchToTheEnd();
      else SkipClip();
      // Comparing with a one-element list catches a missing report, a doubled one and a wrong
      // value at once.
      EXPECT_EQ(outcomes, std::vector<bool>{watch});
      EXPECT_FALSE(Ctl().IsRewardVideoRequested);
      Frames(1);  // the network caches its next clip
      // Without this, the skipped pass could find the opening line of the watched pass and succeed
      // with nothing opened.
      Log::Clear();
    }
  }
}

TEST_F(Outcomes, AVideoOnScreenIgnoresAnotherRequest) {
  BootWith(Instant);
  int calls = 0;
  Ads().RewardSuccessEvent = [&](bool) { ++calls; };
  Ctl().ShowKelvaneRewardVideo();
  // The repeat comes once from the same network and once from another; neither may open a second
  // clip or add a second outcome.
  Ctl().ShowKelvaneRewardVideo();
  Ctl().ShowVexaRewardedVideoAd();
  EXPECT_EQ(LogCount("rewarded video opened"), 1);
  WatchToTheEnd();
  EXPECT_EQ(calls, 1);
}

TEST_F(Outcomes, AShowThatFailsFallsToTheNextNetwork) {
  BootWith([](AdController& a) {
    Instant(a);
    a.VexaHouse.failShows = true;
  });
  Ctl().ShowVexaAd();
  // Ostrel comes before Kelvane in this chain, but it was never asked to load and so has nothing
  // ready.
  EXPECT_EQ(Opened(), "Kelvane");
  EXPECT_EQ(LogCount("Vexa interstitial failed to show"), 1);
}

class HouseNetwork : public ServicesFixture {};

TEST_F(HouseNetwork, LoadsTakeGameTimeAndCacheItselfAgainAfterAShow) {
  BootWith();
  EXPECT_FALSE(Net(1).IsReady(AdFormat::RewardedVideo));
  // Seconds rounds to frames of 0.05 s: 18 frames here and 4 more below, so the default load has
  // to end between the 18th and the 22nd.
  Seconds(0.9f);
  EXPECT_FALSE(Net(1).IsReady(AdFormat::RewardedVideo));
  Seconds(0.2f);
  EXPECT_TRUE(Net(1).IsReady(AdFormat::RewardedVideo));
  EXPECT_TRUE(Net(3).IsReady(AdFormat::Interstitial));
  EXPECT_FALSE(Net(2).IsReady(AdFormat::RewardedVideo));  // network 2 loads only when asked
  Ctl().ShowKelvaneRewardVideo();
  EXPECT_FALSE(Net(1).IsReady(AdFormat::RewardedVideo));
  SkipClip();
  // One load from the start and one for the clip just used up.
  EXPECT_EQ(Net(1).loadsStarted(AdFormat::RewardedVideo), 2);
  Seconds(1.1f);
  EXPECT_TRUE(Net(1).IsReady(AdFormat::RewardedVideo));
}

TEST_F(HouseNetwork, Network2RetriesAFailedVideoLoadOnceAndLoadsAnewAfterAClip) {
  // One failure costs a second load, which fills. With 2 or 5 failures the retry fails too and no
  // third load starts, so both stop at 2.
  struct Case {
    int failures;
    bool readyAfter;
    int loads;
  } cases[] = {{0, true, 1}, {1, true, 2}, {2, false, 2}, {5, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("failures " + std::to_string(c.failures));
    // The fixture was set up once for the whole test, so each case rebuilds the engine and scene
    // to start its load count from zero.
    Engine::Reset();
    SetUp();
    BootWith([&](AdController& a) {
      Instant(a);
      a.OstrelHouse.failNextLoads = c.failures;
    });
    Ctl().RequestOstrelRewardBasedVideo();
    EXPECT_EQ(Net(2).IsReady(AdFormat::RewardedVideo), c.readyAfter);
    EXPECT_EQ(Net(2).loadsStarted(AdFormat::RewardedVideo), c.loads);
    EXPECT_EQ(Ctl().IsRequestedOstrelRewardBasedVideo, c.readyAfter);
  }
  // After a clip of network 2 it asks for the next one itself.
  Ctl().OstrelHouse.failNextLoads = 0;
  // This part goes on in the engine of the last case, whose load and retry both failed, so the
  // counts are cleared before asking again.
  Ctl().RequestCount = 0;
  Ctl().RequestOstrelRewardBasedVideo();
  ASSERT_TRUE(Net(2).IsReady(AdFormat::RewardedVideo));
  const int before = Net(2).loadsStarted(AdFormat::RewardedVideo);
  Ctl().ShowOstrelRewardBasedVideo();
  SkipClip();
  EXPECT_EQ(Net(2).loadsStarted(AdFormat::RewardedVideo), before + 1);
  EXPECT_TRUE(Net(2).IsReady(AdFormat::RewardedVideo));
}

TEST_F(HouseNetwork, Network2InterstitialIsDroppedOnAFailedLoadAndOnClose) {
  BootWith([](AdController& a) {
    Instant(a);
    a.OstrelHouse.failNextLoads = 1;
  });
  Ctl().RequestOstrelInterstitial();
  EXPECT_FALSE(Ctl().ostrelInterstitialExists());
  Ctl().RequestOstrelInterstitial();
  EXPECT_TRUE(Ctl().ostrelInterstitialExists());
  Ctl().RequestOstrelInterstitial();  // one at most
  // The first request failed without a retry, the second filled and the third started nothing,
  // which makes 2.
  EXPECT_EQ(Net(2).loadsStarted(AdFormat::Interstitial), 2);
  Ctl().ShowOstrelInterstitial();
  EXPECT_EQ(Opened(), "Ostrel");
  CloseInterstitial();
  EXPECT_FALSE(Ctl().ostrelInterstitialExists());
}

TEST_F(HouseNetwork, FillIsSpreadEvenlyOverTheLoads) {
  BootWith([](AdController& a) {
    Instant(a);
    a.OstrelHouse.fill = 0.5f;
  });
  std::vector<bool> filled;
  for (int i = 0; i < 4; ++i) {
    Ctl().RequestOstrelInterstitial();
    filled.push_back(Net(2).IsReady(AdFormat::Interstitial));
    // A held interstitial blocks the next request, so a filled one has to be shown and closed
    // before the next pass can start a load.
    if (filled.back()) {
      Ctl().ShowOstrelInterstitial();
      CloseInterstitial();
    }
  }
  EXPECT_EQ(filled, (std::vector<bool>{false, true, false, true}));
}

TEST_F(HouseNetwork, AnUnavailableNetworkNeverFillsAndTheOthersStandIn) {
  BootWith([](AdController& a) {
    Instant(a);
    a.KelvaneHouse.available = false;
  });
  EXPECT_FALSE(Net(1).initialised());
  // Network 2 was not asked to load, so the chain runs on to network 3, which may stand in only
  // while this is on.
  Ctl().IsEnableVexaReward = true;
  Ctl().ShowKelvaneRewardVideo();
  EXPECT_EQ(Opened(), "Vexa");
}

TEST_F(HouseNetwork, BannersShowAtTheTopAndTheMediumOneInstead) {
  BootWith(Instant);
  ASSERT_NE(game::bannerAd::instance, nullptr);
  game::bannerAd& b = *game::bannerAd::instance;
  b.showBanner();
  EXPECT_FALSE(b.bannerShown());  // 0.2 s later
  Seconds(0.25f);
  EXPECT_TRUE(b.bannerShown());
  EXPECT_TRUE(Shown("HouseBanner"));
  b.showMediumBanner();
  EXPECT_FALSE(Shown("HouseBanner"));
  EXPECT_TRUE(Shown("HouseMediumBanner"));
  b.showBanner();
  b.showMediumBanner();  // the standard one on its way does not come after all
  // Waits past the 0.2 s delay of the standard banner, so one that was still pending would have
  // appeared by now.
  Seconds(0.3f);
  EXPECT_FALSE(b.bannerShown());
  EXPECT_TRUE(b.mediumBannerShown());
  b.DestroyMediumBanner();
  // Once destroyed, the medium banner does not come back through a show call alone.
  b.showMediumBanner();
  EXPECT_FALSE(Shown("HouseMediumBanner"));
}

}  // namespace
