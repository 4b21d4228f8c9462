// The older menu's start, its bus, free-ride and settings pages, the quit pop-up and the
// watch-to-unlock buses.
#include "OlderFixture.h"
#include "engine/audio/AudioSource.h"
#include "game/services/AdController.h"
#include "game/services/HouseAdView.h"
#include "game/core/Loading.h"
#include "game/ui/WatchToUnlockWeapon.h"
#include "game/world/Sounds.h"

using namespace engine;
using game::Menu;

namespace {

class OlderPages : public OlderFixture {
 protected:
  // From the main page through the career grid to the bus page of `bus` (index).
  Menu* BusPage(int bus) {
    PlayerPrefs::SetInt("SelectBus", bus);
    Menu* m = OpenMenu(2);
    Click("Level0");
    Frames(45);
    EXPECT_TRUE(m->busSelectionTrue);
    return m;
  }
  Menu* SettingsPage() {
    Menu* m = OpenMenu(1);
    Click("start_Settings");
    Frames(50);
    EXPECT_TRUE(m->settingsActive);
    EXPECT_NEAR(At("settings_Board").y, 0.1f, 1e-4f);
    return m;
  }
};

TEST_F(OlderPages, TheOlderMenuClearsPauseAndHealthAndOwnsTheFirstBus) {
  PlayerPrefs::SetInt("Pause", 1);
  PlayerPrefs::SetInt("Health", 2);
  PlayerPrefs::SetInt("BusStatus1", 0);
  OpenMenu(1);
  EXPECT_EQ(Int("Pause"), 0);
  EXPECT_EQ(Int("Health"), 0);
  EXPECT_EQ(Int("BusStatus1"), 1);
  // The live menu leaves "Pause" as it is.
  game::ChooseOlderInterface(false);
  PlayerPrefs::SetInt("Pause", 1);
  Open("MenuManager");
  EXPECT_EQ(Int("Pause"), 1);
}

TEST_F(OlderPages, BusArrowsWrapAroundTheTenBuses) {
  Menu* m = BusPage(0);
  Click("bus_Selection_Left");
  EXPECT_EQ(m->busSelector, 9);
  EXPECT_TRUE(m->bus_[9]->activeSelf());
  EXPECT_FALSE(m->bus_[0]->activeSelf());
  EXPECT_EQ(TextOf("bus_Selection_Cost"), "250000");
  Click("bus_Selection_Right");
  EXPECT_EQ(m->busSelector, 0);
  // Bus 1 is owned: no price, no buy button, the owned badge; its speed card is on top.
  EXPECT_FALSE(Shown("bus_Selection_Buy"));
  EXPECT_TRUE(Shown("bus_Selection_UnLocked"));
  EXPECT_EQ(At("bus_Selection_speed1").z, 9.f);
  EXPECT_EQ(At("bus_Selection_speed10").z, 7.f);
}

TEST_F(OlderPages, BuyingNeedsTheCoinsAndSelectStartsTheLevelWithThatBus) {
  PlayerPrefs::SetInt("Total_Coins", 29999);
  Menu* m = BusPage(1);
  // A locked bus cannot be driven, and too few coins buy nothing.
  Click("bus_Selection_Select");
  EXPECT_EQ(Scene(), "MenuManager");
  Click("bus_Selection_Buy");
  EXPECT_EQ(Int("BusStatus2"), 0);
  EXPECT_EQ(Int("Total_Coins"), 29999);
  PlayerPrefs::SetInt("Total_Coins", 60000);
  Click("bus_Selection_Buy");
  EXPECT_EQ(Int("BusStatus2"), 1);
  EXPECT_EQ(Int("Total_Coins"), 30000);
  EXPECT_EQ(m->remainingCost, 30000);
  EXPECT_EQ(TextOf("start_TotalCoins"), "30000");
  EXPECT_FALSE(Shown("bus_Selection_Buy")) << "an owned bus has nothing to buy";
  Click("bus_Selection_Select");
  EXPECT_EQ(Int("SelectBus"), 1);
  EXPECT_EQ(game::Loading::levelName, "Levels");
  EXPECT_EQ(Scene(), "Loading");
}

TEST_F(OlderPages, WatchedVideosUnlockTheirBusWithinOneVisit) {
  BootServices();
  Menu* m = BusPage(1);
  // Only the shown locked bus with a video offer shows its panel, and only while the page is in.
  EXPECT_TRUE(Shown("Bus2Vid"));
  EXPECT_FALSE(Shown("Bus3Vid"));
  Click("bus_Selection_Right");
  EXPECT_TRUE(Shown("Bus3Vid"));
  EXPECT_TRUE(Shown("Bus3VidText"));
  EXPECT_FALSE(Shown("Bus2Vid"));
  EXPECT_EQ(TextOf("Bus3VidText"), "Watch 3 videos\nto unlock");

  // The offer plays the house network's clip: watched to its end it pays, skipped it does not.
  auto watch = [&](bool rewarded) {
    Click("Bus3Vid");
    ASSERT_TRUE(game::AdManager::instance->RewardSuccessEvent);
    ASSERT_NE(game::HouseAdView::instance, nullptr);
    Frames(1);
    ASSERT_TRUE(game::HouseAdView::instance->showingVideo());
    if (rewarded) {
      Frames(static_cast<int>((game::AdController::instance->KelvaneHouse.clipSeconds + 0.2f) / 0.05f));
      Click("HouseVideoCloseBtn");
    } else {
      Frames(20);
      Click("HouseSkipBtn");
    }
    EXPECT_FALSE(game::HouseAdView::instance->showing());
    // The network loads its next clip before the offer can play again.
    Frames(static_cast<int>((game::AdController::instance->KelvaneHouse.loadSeconds + 0.2f) / 0.05f));
  };
  watch(false);
  EXPECT_EQ(TextOf("Bus3VidText"), "Watch 3 videos\nto unlock");
  watch(true);
  watch(true);
  EXPECT_EQ(TextOf("Bus3VidText"), "Watch 1 videos\nto unlock");
  EXPECT_EQ(Int("BusStatus3"), 0);
  EXPECT_TRUE(Shown("bus_Selection_Locked"));
  watch(true);
  EXPECT_EQ(Int("BusStatus3"), 1);
  // The page shows the bus as owned at once and the offer goes away.
  EXPECT_TRUE(Shown("bus_Selection_UnLocked"));
  EXPECT_FALSE(Shown("bus_Selection_Locked"));
  EXPECT_FALSE(Shown("Bus3Vid"));
  Click("bus_Selection_Select");
  EXPECT_EQ(Int("SelectBus"), 2);
  (void)m;
}

TEST_F(OlderPages, VideoPanelsLeaveWithTheBusPage) {
  Menu* m = BusPage(3);
  EXPECT_TRUE(Shown("Bus4Vid"));
  Key(KeyCode::Escape);
  EXPECT_FALSE(m->busSelectionTrue);
  EXPECT_FALSE(Shown("Bus4Vid"));
  EXPECT_TRUE(m->selectMenu);
  Frames(50);
  EXPECT_TRUE(m->levelSelActive) << "back from the bus page in career returns to the level page";
}

TEST_F(OlderPages, FreeRideStoresWeatherAndRoadsAndGoesToTheBusPage) {
  PlayerPrefs::SetInt("SkyBox", 3);
  Menu* m = OpenMenu(1);
  Click("start_FreeRide");
  EXPECT_EQ(Int("FreeRide"), 1);
  Frames(50);
  EXPECT_NEAR(At("freeRide_Board").y, 0.05f, 1e-4f);
  auto tint = [](const char* n) { return GameObject::Find(n)->GetComponent<ScreenPicture>()->color; };
  EXPECT_GT(tint("freeRide_Evening").g, tint("freeRide_Evening").r) << "the page opens on the weather chosen last";
  Click("freeRide_Snow");
  EXPECT_EQ(Int("SkyBox"), 1);
  EXPECT_EQ(tint("freeRide_Evening").r, tint("freeRide_Evening").g);
  EXPECT_GT(tint("freeRide_Snow").g, tint("freeRide_Snow").r) << "the chosen weather is tinted green";
  EXPECT_EQ(tint("freeRide_Rain").r, tint("freeRide_Rain").g);
  const std::pair<const char*, int> roads[] = {{"freeRide_Oakland", 2}};
  for (auto [button, road] : roads) {
    Click(button);
    EXPECT_EQ(Int("Road"), road);
  }
  // Free ride needs a valid level for the set-up; a fresh save gets level 1.
  EXPECT_EQ(Int("SelectLevel"), 1);
  EXPECT_TRUE(m->selectBus);
  Frames(45);
  EXPECT_TRUE(m->busSelectionTrue);
  Key(KeyCode::Escape);
  Frames(50);
  EXPECT_NEAR(At("freeRide_Board").y, 0.05f, 1e-4f) << "back from the bus page in free ride";
}

TEST_F(OlderPages, SteeringCursorWrapsAndIsStored) {
  SettingsPage();
  EXPECT_EQ(Int("Steering"), 0);
  EXPECT_EQ(At("settings_Steering").z, 8.f);
  Click("settings_Left");
  EXPECT_EQ(Int("Steering"), 2);
  EXPECT_EQ(At("settings_Tilt").z, 8.f);
  EXPECT_EQ(At("settings_Steering").z, 0.f);
  Click("settings_Right");
  EXPECT_EQ(Int("Steering"), 0);
  Click("settings_Right");
  EXPECT_EQ(Int("Steering"), 1);
  EXPECT_EQ(At("settings_LeftRightButtons").z, 8.f);
}

TEST_F(OlderPages, MusicSilencesOnlyTheMenuMusicAndSoundTheWholeGame) {
  SettingsPage();
  AudioSource* music = game::Sounds::soundsNew->menuBG;
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->isPlaying());
  Click("settings_OnOff_Music_Btn");
  EXPECT_EQ(Int("Music"), 1);
  EXPECT_EQ(music->volume, 0.f);
  EXPECT_EQ(AudioListener::volume, 1.f);
  EXPECT_NEAR(At("settings_OnOff_Music_Btn").x, 0.62f, 1e-5f);
  // The track takes the tap as well as the knob.
  Click("settings_OnOff_Sound");
  EXPECT_EQ(Int("Sound"), 1);
  EXPECT_EQ(AudioListener::volume, 0.f);
  // Both are kept: the next start applies them again.
  Menu* again = OpenMenu(1);
  EXPECT_EQ(game::Sounds::soundsNew->menuBG->volume, 0.f);
  EXPECT_EQ(AudioListener::volume, 0.f);
  EXPECT_NEAR(again->settings_OnOff_Sound_Btn->transform()->position().x, 0.62f, 1e-5f);
}

TEST_F(OlderPages, TabsSwapTheControlsForTheHelpAndAboutTexts) {
  SettingsPage();
  Click("settings_QuestionMark");
  EXPECT_FALSE(Shown("settings_Left"));
  EXPECT_EQ(At("settings_HelpText").z, 9.f);
  Click("settings_Info");
  EXPECT_EQ(At("settings_HelpText").z, 0.f);
  EXPECT_EQ(At("settings_AboutText").z, 9.f);
  Click("settings_Home");
  EXPECT_TRUE(Shown("settings_Left"));
  EXPECT_EQ(At("settings_AboutText").z, 0.f);
  Key(KeyCode::Escape);
  Frames(50);
  EXPECT_NEAR(At("start_Career").y, 0.17f, 1e-4f);
}

TEST_F(OlderPages, BackOnTheMainPageAsksBeforeLeaving) {
  OpenMenu(1);
  Key(KeyCode::Escape);
  EXPECT_TRUE(Shown("quitPopUp"));
  EXPECT_FALSE(Shown("start_Career"));
  Click("no");
  EXPECT_FALSE(Shown("quitPopUp"));
  EXPECT_TRUE(Shown("start_Career"));
  Key(KeyCode::Escape);
  Key(KeyCode::Escape);  // back again closes it after a moment
  Frames(12);
  EXPECT_FALSE(Shown("quitPopUp"));
  Key(KeyCode::Escape);
  Click("yes");
  EXPECT_TRUE(Application::quitRequested);
  Application::quitRequested = false;
}

}  // namespace
