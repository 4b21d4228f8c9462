// The configuration at start-up: the bundled documents open the menu as soon as the picture is
// read; the 8-second fallback and the picture race with one menu load; no network fault keeps the
// menu waiting past the fallback.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "RemoteServicesFixture.h"
#include "engine/core/Time.h"
#include "game/services/MenuAdPage.h"
#include "game/services/SocialBtnsController.h"
#include "game/services/XMLReader.h"

using namespace engine;
using game::AdManager;

namespace {

class RemoteConfig : public RemoteServicesFixture {};

TEST_F(RemoteConfig, OfflineStartOpensTheMenuAsSoonAsTheBundledPictureIsRead) {
  game::ServiceSettings::networkOverride = false;  // no connection: the bundled host needs none
  PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  Boot();
  ASSERT_TRUE(RunUntilScene("MenuManager", 1.0));
  EXPECT_LT(Time::time, 0.5);
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene IsFromXml=True"), 1);
  AdManager& a = Ads();
  // Both documents were applied.
  EXPECT_EQ(a.RatingPopInLevels, (std::vector<int>{3, 8, 15}));
  EXPECT_EQ(a.SharingPopInLevels, (std::vector<int>{5, 12, 20}));
  EXPECT_EQ(a.RateCoins, 500);
  EXPECT_EQ(a.ShareCoins, 300);
  EXPECT_FLOAT_EQ(a.LcAdDelay, 0.5f);
  EXPECT_EQ(a.MenuAdLinkTo, "market://details?id=com.quillon.citycoach");
  EXPECT_EQ(a.ExitLink, "https://www.quillon-games.com/see-you-soon");
  EXPECT_TRUE(game::XMLReader::instance->commonStoppedAt().empty());
  ASSERT_NE(a.menuAdImg, nullptr);
  EXPECT_EQ(a.menuAdImg->width(), 900);
  // The more-games pictures arrive one after another and the panel gets them.
  Frames(10);
  ASSERT_EQ(a.MgImgList.size(), 3u);
  for (auto& p : a.MgImgList) EXPECT_NE(p, nullptr);
  ASSERT_NE(game::LCMoreGames::instance, nullptr);
  EXPECT_TRUE(game::LCMoreGames::instance->IsCreatedMGList);
  EXPECT_EQ(game::LCMoreGames::instance->MgListCount, 3);
  // The menu advert shows its picture once, a second after the menu opened; the fallback does
  // not load the menu a second time.
  Frames(30);
  EXPECT_TRUE(Shown("MenuAdPage"));
  EXPECT_EQ(game::MenuAdPage::instance->MenuAdImg->sprite, a.menuAdImg);
  Frames(200);
  EXPECT_EQ(menuLoads, 1);
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene"), 1);
  EXPECT_EQ(Scene(), "MenuManager");
}

TEST_F(RemoteConfig, FirstStartKeepsTheGiftUpAndOpensTheMenuAtOnceWhenItCloses) {
  Boot();
  Frames(20);
  ASSERT_NE(Ads().menuAdImg, nullptr);  // the picture came while the gift was up
  EXPECT_EQ(Scene(), "Start");
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene"), 0);
  Click("ClaimBtn");
  EXPECT_TRUE(RunUntilScene("MenuManager", 0.2));  // no 8-second wait: the picture is there
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene IsFromXml=False"), 1);
}

TEST_F(RemoteConfig, PictureFirstOrFallbackFirstTheMenuLoadsOnce) {
  // Frames here do not wait for requests, as in a window: 8 s of game time pass in a blink while
  // the host takes its time, so the fallback wins; the late picture then changes nothing.
  SceneManager::deterministicLoads = false;
  for (auto kind : {WebRequest::Kind::Text, WebRequest::Kind::Picture}) WebRequest::Limits(kind).totalTimeoutMs = 5000;
  UseHost(host.Base("slow400"));
  PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  Boot();
  ASSERT_TRUE(RunUntilScene("MenuManager", 8.2));
  EXPECT_GE(Time::time, 7.9);
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene IsFromXml=False"), 1);
  EXPECT_EQ(Ads().menuAdImg, nullptr);
  FramesUntilRequestsEnd();
  ASSERT_NE(Ads().menuAdImg, nullptr);
  Frames(40);
  EXPECT_EQ(LogCount("---------- OpenMenuScene from XML Reader is Menuloaded=True"), 1);
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene"), 1);
  EXPECT_EQ(menuLoads, 1);
  EXPECT_FALSE(Ads().IsMenuAdOpened);  // the menu was reached without a picture
}

TEST_F(RemoteConfig, PictureFirstFromARemoteHostOpensTheMenuAtOnce) {
  UseHost(host.Base("ok"));
  PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  Boot();
  ASSERT_TRUE(RunUntilScene("MenuManager", 1.0));
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene IsFromXml=True"), 1);
  Frames(200);  // past the fallback
  EXPECT_EQ(LogCount("-------- CallToOpenMenuScene"), 1);
  EXPECT_EQ(menuLoads, 1);
  EXPECT_TRUE(Ads().IsMenuAdOpened);
  EXPECT_GE(host.requests(), 2 + 1 + 3);  // two documents, the menu picture, three more-games pictures
}

TEST_F(RemoteConfig, NoConnectionToARemoteHostKeepsTheDefaults) {
  game::ServiceSettings::networkOverride = false;
  UseHost(host.Base("ok"));
  PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  Boot();
  EXPECT_EQ(LogCount("No Internet Connection to get XML data"), 2);
  EXPECT_TRUE(RunUntilScene("MenuManager", 8.2));
  EXPECT_GE(Time::time, 7.9);
  EXPECT_EQ(host.requests(), 0);
  EXPECT_TRUE(Ads().RatingPopInLevels.empty());
}

struct Fault {
  const char* name;
  std::string (*base)(const LocalHost&);
  const char* logged;  // what the reader says about it
};

const Fault kFaults[] = {
    {"host down", [](const LocalHost& h) { return h.ClosedBase(); }, "error: ---------- error DoSomething"},
    {"accepts and never answers", [](const LocalHost& h) { return h.SilentBase(); }, "error: ---------- error DoSomething"},
    {"garbage", [](const LocalHost& h) { return h.Base("broken"); }, "error: ----------------Error loading :"},
    {"100 MB bodies", [](const LocalHost& h) { return h.Base("huge"); }, "error: ---------- error DoSomething"},
    {"100 MB in chunks", [](const LocalHost& h) { return h.Base("hugechunked"); }, "error: ---------- error DoSomething"},
    {"redirect loop", [](const LocalHost& h) { return h.Base("loop"); }, "error: ---------- error DoSomething"},
    {"missing documents", [](const LocalHost& h) { return h.Base("missing"); }, "error: ---------- error DoSomething"},
};

TEST_F(RemoteConfig, NetworkFaultsNeverDelayTheMenuPastTheFallback) {
  for (bool waitInFrames : {true, false}) {
    for (const Fault& f : kFaults) {
      SCOPED_TRACE(std::string(f.name) + (waitInFrames ? ", frames wait for requests" : ", frames run on"));
      TearDown();
      SetUp();
      SceneManager::deterministicLoads = waitInFrames;
      UseHost(f.base(host));
      PlayerPrefs::SetString("IsGotWelcomeGift", "true");
      Boot();
      ASSERT_TRUE(RunUntilScene("MenuManager", 8.2));
      EXPECT_GE(Time::time, 7.9);
      EXPECT_EQ(LogCount("-------- CallToOpenMenuScene IsFromXml=False"), 1);
      FramesUntilRequestsEnd();
      EXPECT_EQ(LogCount(f.logged), 2);  // both documents
      EXPECT_EQ(Ads().menuAdImg, nullptr);
      EXPECT_TRUE(Ads().RatingPopInLevels.empty());
      EXPECT_EQ(Ads().AdDelay, 90);
      EXPECT_EQ(LogCount("-------- CallToOpenMenuScene"), 1);
      EXPECT_EQ(menuLoads, 1);
    }
  }
}

TEST_F(RemoteConfig, GoodDocumentsWithABadPictureStillOpenTheMenuByTheFallback) {
  // The category document points at a picture that is not one.
  std::string dir = ::testing::TempDir() + "/busgame-badpic";
  std::filesystem::create_directories(dir + "/Quillon/categoryxml");
  std::filesystem::create_directories(dir + "/ads2018");
  std::filesystem::copy_file(kFileHostRoot + "/ads2018/allcomman.xml", dir + "/ads2018/allcomman.xml",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(dir + "/Quillon/categoryxml/Driving.xml")
      << R"(<games><common mimg="notapicture.png" linkto="https://x.example" MgLink="" exitLink=""/></games>)";
  std::ofstream(dir + "/Quillon/categoryxml/notapicture.png") << "<html>nothing here</html>";
  setenv("BUSGAME_FILEHOST_DIR", dir.c_str(), 1);
  PlayerPrefs::SetString("IsGotWelcomeGift", "true");
  Boot();
  Frames(5);
  EXPECT_EQ(std::count(Log::Lines().begin(), Log::Lines().end(), "not found"), 1);  // no entry for the package
  EXPECT_EQ(LogCount("menuAd not loaded=not a PNG or JPEG picture"), 1);
  EXPECT_EQ(Ads().RateCoins, 500);  // the common document still applied
  EXPECT_TRUE(RunUntilScene("MenuManager", 8.2));
  EXPECT_GE(Time::time, 7.9);
}

}  // namespace

namespace {

// A file host of our own documents, served over the loopback host.
class CustomHost : public RemoteServicesFixture {
 protected:
  void Serve(const std::string& common) {
    dir = ::testing::TempDir() + "/busgame-custom-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    namespace fs = std::filesystem;
    fs::create_directories(dir + "/ads2018");
    fs::create_directories(dir + "/Quillon/categoryxml");
    fs::create_directories(dir + "/pictures");
    for (const char* p : {"mgTruck.png", "mgTaxi.png", "mgTrain.png", "menuad.png"})
      fs::copy_file(kFileHostRoot + "/pictures/" + p, dir + "/pictures/" + p, fs::copy_options::overwrite_existing);
    fs::copy_file(kFileHostRoot + "/Quillon/categoryxml/Driving.xml", dir + "/Quillon/categoryxml/Driving.xml",
                  fs::copy_options::overwrite_existing);
    std::ofstream(dir + "/ads2018/allcomman.xml") << common;
    custom = std::make_unique<LocalHost>(dir);
    UseHost(custom->Base("ok"));
    PlayerPrefs::SetString("IsGotWelcomeGift", "true");
    Boot();
    Frames(10);
  }
  static std::string Common(const std::string& moregames) {
    return R"(<GameData><PopUpLvls RateInLvls="3" ShareInLvls="5"/><Coins RateCoins="1" ShareCoins="2"/>)"
           R"(<AdType RotationType="1_2_3" RotationRewardType="1_2_3"/><Desc RateDesc="r" ShareDesc="s"/>)"
           R"(<Addelay lcaddelay="0" lfaddelay="0" prelfdelay="0" upldelay="0" Addelay="90"/>)"
           R"(<shareLink urlFB="https://s.example"/><AdIn pages="1_0_0_4_0_6"/>)" +
           moregames + "</GameData>";
  }
  std::string dir;
  std::unique_ptr<LocalHost> custom;
};

TEST_F(CustomHost, TheSamePictureTwiceIsFetchedOnce) {
  Serve(Common(R"(<moregames mgImgLink1="../pictures/mgTaxi.png" mgImgLink2="../pictures/mgTaxi.png")"
               R"( mgImgLink3="../pictures/mgTrain.png" mgLinkto1="https://a" mgLinkto2="https://b" mgLinkto3="https://c"/>)"));
  AdManager& a = Ads();
  ASSERT_EQ(a.MgImgList.size(), 3u);
  ASSERT_NE(a.MgImgList[0], nullptr);
  EXPECT_EQ(a.MgImgList[1], a.MgImgList[0]);  // the second entry took the first one's picture
  EXPECT_NE(a.MgImgList[2], nullptr);
  EXPECT_EQ(custom->requests(), 2 + 1 + 2);  // two documents, the menu picture, two distinct pictures
  EXPECT_EQ(game::LCMoreGames::instance->MgListCount, 3);
}

TEST_F(CustomHost, PicturesWithoutAnAddressAreNotOffered) {
  Serve(Common(R"(<moregames mgImgLink1="../pictures/mgTaxi.png" mgImgLink2="../pictures/mgTruck.png")"
               R"( mgImgLink3="../pictures/mgTrain.png" mgLinkto1="https://a" mgLinkto2="https://b"/>)"));
  AdManager& a = Ads();
  ASSERT_EQ(a.MgImgList.size(), 3u);
  EXPECT_NE(a.MgImgList[1], nullptr);
  EXPECT_EQ(a.MgImgList[2], nullptr);  // no address to open: not fetched
  ASSERT_TRUE(game::LCMoreGames::instance->IsCreatedMGList);
  EXPECT_EQ(game::LCMoreGames::instance->MgListCount, 2);
}

TEST_F(CustomHost, AMissingPictureIsPassedOverByThePanel) {
  Serve(Common(R"(<moregames mgImgLink1="../pictures/mgTaxi.png" mgImgLink2="../pictures/gone.png")"
               R"( mgImgLink3="../pictures/mgTrain.png" mgLinkto1="https://a" mgLinkto2="https://b" mgLinkto3="https://c"/>)"));
  AdManager& a = Ads();
  ASSERT_EQ(a.MgImgList.size(), 3u);
  EXPECT_EQ(a.MgImgList[1], nullptr);
  EXPECT_EQ(LogCount("more-games picture 1 not loaded="), 1);
  auto* mg = game::LCMoreGames::instance;
  std::vector<int> shown;
  for (int i = 0; i < 3; ++i) {
    mg->Open();
    shown.push_back(PlayerPrefs::GetInt("LastShownMGIndex"));
    mg->Close();
  }
  EXPECT_EQ(shown, (std::vector<int>{0, 2, 0}));
}

}  // namespace
