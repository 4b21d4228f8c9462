// The live menu: first run, the level grid, pages and their keys, the bus page, back key and exit.
#include "MenuFixture.h"
#include "game/services/HouseAdView.h"
#include "game/services/bannerAd.h"
#include "engine/ui/Font.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Renderer.h"
#include "game/core/GraphicsSettings.h"
#include "game/core/Loading.h"
#include "engine/audio/SoundBank.h"
#include "game/ui/ExitPopUp.h"
#include "game/ui/InterfaceSounds.h"
#include "game/ui/LevelButton.h"
#include "game/ui/MenuNew.h"
#include "game/ui/WatchToUnlockWeapon.h"
#include "game/ui/busselection.h"
#include "game/ui/freeMode.h"
#include "engine/core/Operations.h"
#include "game/ui/settingPage.h"

using namespace engine;
using game::AdManager;
using game::busselection;
using game::MenuNew;

namespace {

// The pages that Page() looks for. The exit question and the loading cover are left out because
// they lie over a page without replacing it. A new page must be added here or Page() will not see
// it.
const char* kPages[] = {"MenuPage",         "SettingPage",    "CareerModePage",       "FreeRidePage",
                        "BusSelectionPage", "ModeSelectPage", "EnvironmentSelectPage"};

class MenuTest : public MenuFixture {
 protected:
  // The menu number and the listener's volume are static and outlive a scene load, so each test
  // begins with the plain menu page and full volume, whatever ran before it.
  void SetUp() override {
    MenuFixture::SetUp();
    MenuNew::Menunumber = 1;
    AudioListener::volume = 1.f;
  }
  // Some tests end muted; without this the silence would pass on to tests of other fixtures in the
  // same process.
  void TearDown() override {
    AudioListener::volume = 1.f;
    MenuFixture::TearDown();
  }
  // Reads the current instance at every call, so it stays right after Open has loaded the scene
  // again. A pointer kept from before a load would not.
  MenuNew* Menu() { return MenuNew::instance; }
  // Finds the page only once it has been opened in this visit; before that the result is null.
  busselection* Bus() { return GameObject::FindObjectOfType<busselection>(); }
  // The one page on show (the loading cover aside); "" for none, "several" for more than one.
  std::string Page() {
    // The first page found gives its name, and a second one turns the answer into "several", so
    // comparing with one name also proves that no other page is showing.
    std::string shown;
    for (const char* p : kPages)
      if (Shown(p)) shown = shown.empty() ? p : "several";
    return shown;
  }
  // 35 frames of 0.05 s make 1.75 s, a quarter of a second more than that. Tests that go on to
  // click on a page opened under a cover call this first.
  void SettleCover() { Frames(35); }  // the longest cover is 1.5 s
};

// The unlock mark is the highest open level. A save without the key gets mark 1, while a stored
// mark is kept as it is.
TEST_F(MenuTest, FirstRunCreatesTheUnlockMarkAndLocksEveryLevelAboveIt) {
  struct Case {
    int stored;  // -1: no key
    int mark;
  } cases[] = {{-1, 1}, {7, 7}, {30, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // Opens the in-memory store anew, so the mark written by the case before does not reach this
    // one.
    store.OpenInMemory();
    if (c.stored >= 0) PlayerPrefs::SetInt("Unlock_Levels", c.stored);
    Open("MenuManager");
    EXPECT_EQ(PlayerPrefs::GetInt("Unlock_Levels"), c.mark);
    EXPECT_EQ(Page(), "MenuPage");
    Menu()->CareerMode();
    for (int n = 1; n <= 30; ++n) {
      std::string name = "Level" + std::to_string(n);
      // With mark 7, Level7 has no lock and Level8 has one; with mark 30 no lock shows at all.
      EXPECT_EQ(Shown(name + "Lock"), n > c.mark) << name;
      EXPECT_EQ(GameObject::Find(name + "Text")->GetComponent<UiText>()->text, std::to_string(n));
    }
  }
}

// The ownership key goes back to 0 before both visits, so the second pass proves that the menu
// grants the bus each time and not just on the first run.
TEST_F(MenuTest, TheFirstBusIsOwnedAfterEveryVisit) {
  for (int visit = 0; visit < 2; ++visit) {
    PlayerPrefs::SetInt("BusStatus1", 0);
    Open("MenuManager");
    EXPECT_EQ(PlayerPrefs::GetInt("BusStatus1"), 1);
  }
  Menu()->Busselection();
  EXPECT_FALSE(Shown("BuyBtn"));
  EXPECT_FALSE(Shown("LockImage"));
}

// Level6 lies just above the mark of 5 and Level5 right on it, so both sides of the limit are
// tried.
TEST_F(MenuTest, AGridButtonStartsOnlyAnUnlockedLevel) {
  PlayerPrefs::SetInt("Unlock_Levels", 5);
  Open("MenuManager");
  Menu()->CareerMode();
  SettleCover();
  Click("Level6");
  // Gives a scene change two frames to happen, so staying in the menu is a real result and not
  // merely a change still waiting.
  Frames(2);
  EXPECT_EQ(Scene(), "MenuManager");
  EXPECT_FALSE(PlayerPrefs::HasKey("SelectLevel"));
  EXPECT_EQ(LogCount("gotoBussel"), 0);
  // The name is static and may hold a value from earlier, so it is emptied to prove that the click
  // below sets it.
  game::Loading::levelName = "";
  Click("Level5");
  EXPECT_EQ(PlayerPrefs::GetInt("SelectLevel"), 5);
  EXPECT_EQ(game::Loading::levelName, "Levels");
  EXPECT_EQ(LogCount("gotoBussel"), 1);
  // The level is reached in two steps: the click opens the loading scene, which reads the stored
  // name and then goes on to "Levels".
  EXPECT_EQ(Scene(), "Loading");
  EXPECT_TRUE(RunUntilScene("Levels", 1.0));
}

// The operations run one after another on the same menu, so each starts from the page the one
// before left open and must also put that page away.
TEST_F(MenuTest, EachPageOperationShowsItsPageWritesItsKeyAndRunsItsActions) {
  struct Case {
    const char* what;
    std::function<void(MenuNew*)> op;
    const char* page;
    float cover;       // 0: no cover
    int freeRide;      // -1: not written
    const char* actions;  // "" for none
  } cases[] = {
      {"ModeSelect", [](MenuNew* m) { m->ModeSelect(); }, "ModeSelectPage", 1.f, -1, ""},
      {"CareerMode", [](MenuNew* m) { m->CareerMode(); }, "CareerModePage", 1.5f, 0, "LvlSelection"},
      {"FreeMode", [](MenuNew* m) { m->FreeMode(); }, "FreeRidePage", 0.f, 1, ""},
      {"EnviSelect(true)", [](MenuNew* m) { m->EnviSelect(true); }, "EnvironmentSelectPage", 1.f, 1, "AdRequest"},
      {"EnviSelect(false)", [](MenuNew* m) { m->EnviSelect(false); }, "EnvironmentSelectPage", 1.f, 0, "AdRequest"},
      {"Busselection", [](MenuNew* m) { m->Busselection(); }, "BusSelectionPage", 1.5f, -1, "Upgrade"},
      {"settings", [](MenuNew* m) { m->settings(); }, "SettingPage", 0.f, -1, ""},
      {"BackToMenu", [](MenuNew* m) { m->BackToMenu(); }, "MenuPage", 0.f, -1, ""},
  };
  // The page actions come from the services, so without them the expected action lines would be
  // missing, as the next test shows.
  BootServices();
  Open("MenuManager");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No operation writes 7, so finding it afterwards means the key was left alone. A plain 0 or 1
    // could not tell that apart from a write of the same value.
    PlayerPrefs::SetInt("FreeRide", 7);
    // Drops the lines of earlier cases, so PageActions() returns just what this operation ran.
    Log::Clear();
    c.op(Menu());
    EXPECT_EQ(Page(), c.page);
    EXPECT_EQ(PlayerPrefs::GetInt("FreeRide"), c.freeRide < 0 ? 7 : c.freeRide);
    std::vector<std::string> expected;
    if (*c.actions) expected.push_back(c.actions);
    EXPECT_EQ(PageActions(), expected);
    EXPECT_EQ(Shown("LoadingPageNew"), c.cover > 0.f);
    if (c.cover > 0.f) {
      // Checks the cover from both sides of its end. For 1.5 s this runs 30 - 2 = 28 frames, 1.4
      // s, with the cover still up; three more make 1.55 s and it must be gone. For 1 s the two
      // points are 0.9 s and 1.05 s.
      Frames(static_cast<int>(c.cover / 0.05f) - 2);
      EXPECT_TRUE(Shown("LoadingPageNew"));
      Frames(3);
    }
    EXPECT_FALSE(Shown("LoadingPageNew"));
    // The page was already in place beneath the cover, and the cover's going must not change it.
    EXPECT_EQ(Page(), c.page);
  }
}

// Without the services root the operations must still switch pages and leave out the actions,
// rather than fail on a missing instance.
TEST_F(MenuTest, WithoutTheServicesPagesStillChange) {
  Open("MenuManager");
  Menu()->CareerMode();
  Menu()->Busselection();
  Menu()->EnviSelect(true);
  EXPECT_EQ(Page(), "EnvironmentSelectPage");
  EXPECT_TRUE(PageActions().empty());
}

// Themes 0 and 1 store their own number; anything else, such as 5 or -1, ends up as road set 2.
TEST_F(MenuTest, ThemeChoiceStoresTheRoadSetAndOpensTheBusPage) {
  struct Case {
    int value, road;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}, {-1, 2}};
  Open("MenuManager");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Cleared so that the 1 expected below must come from this round, where FreeMode() writes it
    // and the theme choice must leave it standing.
    PlayerPrefs::SetInt("FreeRide", 0);
    Menu()->FreeMode();
    // The weather page holds the theme choice; after FreeMode it is hidden, so look it up there.
    ASSERT_NE(Menu()->EnvironmentSelectPage, nullptr);
    auto* free = Menu()->EnvironmentSelectPage->GetComponent<game::freeMode>();
    ASSERT_NE(free, nullptr);
    free->SelectTheme(c.value);
    EXPECT_EQ(PlayerPrefs::GetInt("Road"), c.road);
    EXPECT_EQ(PlayerPrefs::GetInt("FreeRide"), 1);
    EXPECT_EQ(Page(), "BusSelectionPage");
  }
}

// The way back hangs on the FreeRide key: the free ride leaves it at 1, so back leads to the roads
// page, while CareerMode() sets it to 0, so back leads to the level grid.
TEST_F(MenuTest, BackFromTheBusPageReturnsToTheModeItCameFrom) {
  Open("MenuManager");
  Menu()->EnviSelect(true);
  SettleCover();
  Click("WeatherNextBtn");  // to the roads page
  Click("ThemeSNOW");
  SettleCover();
  Click("BackBtn");  // the bus page's
  EXPECT_EQ(Page(), "FreeRidePage");
  Menu()->CareerMode();
  Menu()->Busselection();
  Menu()->BackFromBus();
  EXPECT_EQ(Page(), "CareerModePage");
}

// The stored values 2 and 1 differ from the first entry on purpose. The frames still start on
// entry 0 at each visit, and only a click moves them, writing the clicked entry's index to the
// key.
TEST_F(MenuTest, WeatherAndControlFramesFollowTheChoiceNotTheSave) {
  PlayerPrefs::SetInt("SkyBox", 2);
  PlayerPrefs::SetInt("Steering", 1);
  Open("MenuManager");
  Menu()->EnviSelect(true);
  const char* weather[] = {"WeatherRAINFrame", "WeatherSNOWFrame", "WeatherSUNNYFrame", "WeatherEVENINGFrame"};
  // The array follows the index that is stored, so EVENING, the last entry, is the 3 expected
  // after the click.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Shown(weather[i]), i == 0) << i;
  SettleCover();
  Click("WeatherEVENING");
  EXPECT_EQ(PlayerPrefs::GetInt("SkyBox"), 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Shown(weather[i]), i == 3) << i;

  Menu()->settings();
  const char* controls[] = {"ControlWHEELFrame", "ControlARROWSFrame", "ControlTILTFrame"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Shown(controls[i]), i == 0) << i;
  Click("ControlTILT");
  EXPECT_EQ(PlayerPrefs::GetInt("Steering"), 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Shown(controls[i]), i == 2) << i;
}

// The mute lives in the listener's static volume alone; the "Sound" key stays absent.
TEST_F(MenuTest, SoundButtonMutesAndRestoresWithoutSavingIt) {
  Open("MenuManager");
  Menu()->settings();
  UiImage* img = GameObject::Find("SoundBtn")->GetComponent<UiImage>();
  Click("SoundBtn");
  EXPECT_EQ(AudioListener::volume, 0.f);
  EXPECT_EQ(img->sprite, Texture::Art("soundOff"));
  Click("SoundBtn");
  EXPECT_EQ(AudioListener::volume, 1.f);
  EXPECT_EQ(img->sprite, Texture::Art("soundOn"));
  // The third press leaves the game muted, which sets up the visit below.
  Click("SoundBtn");
  EXPECT_FALSE(PlayerPrefs::HasKey("Sound"));
  // Back in the menu later: the button starts "on" again while the volume stays where it was.
  Open("MenuManager");
  Menu()->settings();
  // The page's own switch is made anew with the scene and starts at 1, while the static volume is
  // still 0 from the last press.
  EXPECT_EQ(GameObject::FindObjectOfType<game::settingPage>()->soundvalue, 1);
  EXPECT_EQ(AudioListener::volume, 0.f);
  // The switch stands at 1, so this press goes to "off" and sets the volume to 0, where it already
  // was.
  Click("SoundBtn");
  EXPECT_EQ(AudioListener::volume, 0.f);  // the first press after a visit mutes
}

// The exact count of two proves that opening the settings page between the clicks opens no address
// by itself. For the second address only the scheme is checked.
TEST_F(MenuTest, OutsideLinksOpenOnlyTheirAddresses) {
  Open("MenuManager");
  Click("MoreGamesBtn");
  Menu()->settings();
  Click("PrivacyBtn");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "market://search?q=pub:quillon");
  EXPECT_EQ(opened[1].rfind("https://", 0), 0u);
}

// Menunumber 2 asks the menu to open on the bus page. Being static, it holds for every later visit
// until something sets it back to 1.
TEST_F(MenuTest, NextFromLevelCompleteOpensTheBusPageEveryVisitUntilHome) {
  BootServices();
  MenuNew::Menunumber = 2;
  Open("MenuManager");
  EXPECT_EQ(Page(), "BusSelectionPage");
  EXPECT_EQ(LogCount("careermode"), 1);
  // The order counts: the bus page's own action is written before the menu's.
  EXPECT_EQ(PageActions(), (std::vector<std::string>{"Upgrade", "Menu"}));
  Open("MenuManager");
  EXPECT_EQ(Page(), "BusSelectionPage");
  MenuNew::Menunumber = 1;
  Open("MenuManager");
  EXPECT_EQ(Page(), "MenuPage");
  // One line after three visits means that the two visits which went to the bus page did not log
  // the menu page.
  EXPECT_EQ(LogCount("menupage"), 1);
}

// Ownership keys count buses from 1 and SelectBus counts from 0, so the bus at index 1 is owned
// through BusStatus2 and chosen as SelectBus 1.
TEST_F(MenuTest, BuyingWithExactlyThePriceLeavesNothingAndDoesNotSelect) {
  Open("MenuManager");
  Menu()->Busselection();
  busselection* bs = Bus();
  ASSERT_EQ(bs->bus_Actual_Costs.size(), 10u);
  bs->NextBtn();
  const int price = bs->bus_Actual_Costs[1];
  ASSERT_GT(price, 0);
  EXPECT_TRUE(Shown("BuyBtn"));
  EXPECT_TRUE(Shown("LockImage"));
  EXPECT_EQ(GameObject::Find("Buscost")->GetComponent<UiText>()->text, std::to_string(price));

  // One coin short: the purchase must leave the coins, the ownership and the log as they were.
  PlayerPrefs::SetInt("Total_Coins", price - 1);
  SettleCover();
  Click("BuyBtn");
  EXPECT_EQ(PlayerPrefs::GetInt("BusStatus2"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), price - 1);
  EXPECT_EQ(LogCount("buy"), 0);

  PlayerPrefs::SetInt("Total_Coins", price);
  // Sets the choice to the first bus, so a purchase that also selected the new one would show up
  // as 1.
  PlayerPrefs::SetInt("SelectBus", 0);
  Click("BuyBtn");
  EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("BusStatus2"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("SelectBus"), 0);
  EXPECT_FALSE(Shown("BuyBtn"));
  EXPECT_FALSE(Shown("LockImage"));
  EXPECT_EQ(GameObject::Find("totalCash")->GetComponent<UiText>()->text, "0");
  // Choosing is a step of its own, and works now that the bus is owned.
  Click("SelectBtn");
  EXPECT_EQ(PlayerPrefs::GetInt("SelectBus"), 1);
}

// Starts at index 2, so the first comparison is the third bus against the second. The first bus is
// owned from the start and its price is not compared.
TEST_F(MenuTest, PricesRiseWithEveryBus) {
  Open("MenuManager");
  Menu()->Busselection();
  const auto& costs = Bus()->bus_Actual_Costs;
  for (size_t i = 2; i < costs.size(); ++i) EXPECT_GT(costs[i], costs[i - 1]) << i;
}

TEST_F(MenuTest, ArrowsStopAtBothEndsAndShowOneBusAndItsPanel) {
  Open("MenuManager");
  Menu()->Busselection();
  SettleCover();
  busselection* bs = Bus();
  Click("PrevBtn");
  EXPECT_EQ(bs->index, 0);
  // Twelve presses with only nine steps to go. If the index ran on past the end to 12, the four
  // presses back would give 8 and not the expected 5.
  for (int i = 0; i < 12; ++i) Click("NextBtn");
  EXPECT_EQ(bs->index, 9);
  for (int i = 0; i < 4; ++i) Click("PrevBtn");
  EXPECT_EQ(bs->index, 5);
  // The bus and its panel with the same index must switch together, and all the others must be
  // off.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(bs->Buses[static_cast<size_t>(i)]->activeSelf(), i == 5) << i;
    EXPECT_EQ(bs->Specs[static_cast<size_t>(i)]->activeSelf(), i == 5) << i;
  }
  // Selecting a locked bus keeps the old choice.
  PlayerPrefs::SetInt("SelectBus", 0);
  // Index 5 is owned through BusStatus6, which was never set, so the press is ignored and no badge
  // appears.
  Click("SelectBtn");
  EXPECT_EQ(PlayerPrefs::GetInt("SelectBus"), 0);
  EXPECT_FALSE(Shown("SelectedBadge"));
}

// While its page is open the turntable follows the page's index; once the page is closed it
// follows the SelectBus key.
TEST_F(MenuTest, AwayFromTheBusPageTheTurntableShowsTheChosenBus) {
  PlayerPrefs::SetInt("SelectBus", 3);
  Open("MenuManager");
  Frames(1);
  auto* bs = Bus();
  EXPECT_EQ(bs, nullptr);  // the page has not been opened in this visit
  Menu()->Busselection();
  bs = Bus();
  ASSERT_NE(bs, nullptr);
  Frames(1);
  EXPECT_TRUE(bs->Buses[0]->activeSelf());  // the page starts on the first bus
  EXPECT_FALSE(bs->Buses[3]->activeSelf());
  // Hiding the page does not destroy it, so the pointer stays good and its buses can still be
  // looked at after the next frame.
  Menu()->BackToMenu();
  Frames(1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bs->Buses[static_cast<size_t>(i)]->activeSelf(), i == 3) << i;
}

// Two steps from index 0 reach index 2, owned through BusStatus3. With FreeRide at 0, DRIVE takes
// the unlock mark itself, 6, as the level, without a visit to the grid.
TEST_F(MenuTest, DriveTakesTheShownBusIfOwnedAndTheFurthestCareerLevel) {
  PlayerPrefs::SetInt("Unlock_Levels", 6);
  PlayerPrefs::SetInt("FreeRide", 0);
  PlayerPrefs::SetInt("BusStatus3", 1);
  Open("MenuManager");
  Menu()->Busselection();
  SettleCover();
  Click("NextBtn");
  Click("NextBtn");
  Click("DriveBtn");
  EXPECT_EQ(PlayerPrefs::GetInt("SelectBus"), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("SelectLevel"), 6);
  EXPECT_EQ(Scene(), "Loading");
}

// DRIVE on a locked bus must change neither the scene nor the chosen bus, and must tell the player
// why.
TEST_F(MenuTest, DriveOnALockedBusSaysSoAndStartsNothing) {
  PlayerPrefs::SetInt("Unlock_Levels", 3);
  PlayerPrefs::SetInt("FreeRide", 0);
  Open("MenuManager");
  Menu()->Busselection();
  SettleCover();
  EXPECT_FALSE(Shown("LockedNotice"));
  Click("NextBtn");  // bus 2, not owned
  Click("DriveBtn");
  EXPECT_EQ(Scene(), "MenuManager");
  EXPECT_TRUE(Shown("LockedNotice"));
  EXPECT_EQ(PlayerPrefs::GetInt("SelectBus"), 0);
  ASSERT_NE(GameObject::Find("LockedTitle"), nullptr);
  EXPECT_EQ(GameObject::Find("LockedTitle")->GetComponent<UiText>()->text, "THIS BUS IS LOCKED");
  // Browsing on takes the notice away; DRIVE on an owned bus drives.
  Click("PrevBtn");
  EXPECT_FALSE(Shown("LockedNotice"));
  Click("DriveBtn");
  EXPECT_EQ(Scene(), "Loading");
  EXPECT_EQ(PlayerPrefs::GetInt("SelectBus"), 0);
}

// Nothing is pressed after DRIVE, so time alone has to take the notice away, unlike the browsing
// in the test before.
TEST_F(MenuTest, LockedNoticeGoesAfterAFewSeconds) {
  Open("MenuManager");
  Menu()->Busselection();
  SettleCover();
  Click("NextBtn");
  Click("DriveBtn");
  ASSERT_TRUE(Shown("LockedNotice"));
  Frames(80);  // four seconds
  EXPECT_FALSE(Shown("LockedNotice"));
}

// Tries wide and narrow screens, from 4:3 at 1024 x 768 to 20:9 at 2400 x 1080, because the boxes
// and the letters depend on the screen's size.
TEST_F(MenuTest, EveryBusNameFitsOnItsOwnLine) {
  for (int w : {1280, 1920, 2400, 1024}) {
    SCOPED_TRACE(w);
    // The size has to be set before the scene is opened, so that the page is built for it.
    Screen::width = w;
    Screen::height = w == 1024 ? 768 : w == 1280 ? 800 : 1080;
    Open("MenuManager");
    Menu()->Busselection();
    SettleCover();
    auto* page = GameObject::FindObjectOfType<game::busselection>();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Specs.size(), 10u);
    for (GameObject* card : page->Specs) {
      // Only the shown bus has its card switched on, so each card is turned on to be measured and
      // off again before the next.
      card->SetActive(true);
      UiText* name = nullptr;
      UiText* number = nullptr;
      for (UiText* t : card->GetComponentsInChildren<UiText>(true)) {
        if (t->gameObject()->name == "BusName") name = t;
        if (t->gameObject()->name == "BusNumber") number = t;
      }
      ASSERT_TRUE(name && number);
      Rect box, numberBox;
      ASSERT_TRUE(name->GetScreenRect(box));
      ASSERT_TRUE(number->GetScreenRect(numberBox));
      // The box's width is passed as the limit only for text that wraps. A name that needs a
      // second line then measures taller, and the check further down catches it.
      Vector2 size = Font::Measure(name->text, name->pixelFontSize(), name->bold, name->wrap ? static_cast<int>(box.width) : 0);
      EXPECT_LE(size.x, box.width + 1.f) << name->text;
      // One line, so its letters end above the letters of the "BUS N OF 10" line.
      Vector2 numberSize = Font::Measure(number->text, number->pixelFontSize(), number->bold);
      // Screen y grows upwards and both texts are taken as centred in their boxes. A box at y 100,
      // 40 high, with letters 20 high has their lower edge at 100 + 20 - 10 = 110. One pixel is
      // allowed for rounding.
      float nameBottom = box.y + box.height / 2.f - size.y / 2.f;
      float numberTop = numberBox.y + numberBox.height / 2.f + numberSize.y / 2.f;
      EXPECT_GE(nameBottom, numberTop - 1.f) << name->text << " runs into the line below";
      card->SetActive(false);
    }
  }
  // The screen's size is static, so it goes back to 1280 x 800 for the tests that follow.
  Screen::width = 1280;
  Screen::height = 800;
}

// Each bus not yet owned offers its own video button, numbered from 1 like its ownership key, so
// the second bus has WatchToUnlock2.
TEST_F(MenuTest, VideoUnlockCountsWatchedVideosOnly) {
  BootServices();
  Open("MenuManager");
  Menu()->Busselection();
  SettleCover();
  EXPECT_FALSE(Shown("WatchToUnlock2"));
  Click("NextBtn");
  ASSERT_TRUE(Shown("WatchToUnlock2"));
  auto* unlock = GameObject::Find("WatchToUnlock2")->GetComponent<game::WatchToUnlockWeapon>();
  const int views = unlock->TotalViews;
  ASSERT_GT(views, 0);
  auto* text = GameObject::Find("WatchText2")->GetComponent<ScreenText>();
  EXPECT_EQ(text->text, "Watch " + std::to_string(views) + " videos\nto unlock");
  // A whole-number division: a screen 1280 wide gives letters of size 21.
  EXPECT_EQ(text->fontSize, Screen::width / 60);
  // Each round plays one skipped and one watched video, so if skipped ones counted too, the bus
  // would be unlocked before the last round.
  for (int i = 0; i < views; ++i) {
    Click("WatchToUnlock2");
    // The click leaves a callback with the services, and the test calls it in place of the advert
    // to choose the outcome. Calling it while empty would throw, hence the check.
    ASSERT_TRUE(AdManager::instance->RewardSuccessEvent);
    AdManager::instance->RewardSuccessEvent(false);  // skipped: no count
    Click("WatchToUnlock2");
    AdManager::instance->RewardSuccessEvent(true);
    // The last round is left out because its watched video is the one that unlocks the bus.
    if (i < views - 1) {
      EXPECT_EQ(PlayerPrefs::GetInt("BusStatus2"), 0);
    }
  }
  EXPECT_EQ(text->text, "Watch 0 videos\nto unlock");
  EXPECT_EQ(PlayerPrefs::GetInt("BusStatus2"), 1);
  // The button looks at the ownership on the next frame, so one has to pass before it hides.
  Frames(1);
  EXPECT_FALSE(Shown("WatchToUnlock2"));  // owned now
}

// Runs without the fixture, so it sets up the engine, the log and the store by itself and must put
// them back at the end.
TEST(WatchToUnlock, ThreeViewsUnlockAndFurtherViewsCountBelowZero) {
  Engine::Reset();
  Log::SetEcho(false);
  PersistentStore store;
  store.OpenInMemory();
  PlayerPrefs::Use(&store);
  // Inactive while its fields are filled, as a scene builder would leave it, then woken.
  GameObject* g = GameObject::Create("unlock");
  auto* pic = g->AddComponent<ScreenPicture>();
  pic->pixelInset = {0, 0, 640, 400};
  auto* text = GameObject::Create("text")->AddComponent<ScreenText>();
  // A component added to an inactive object does not wake until the object is switched on. Its
  // count, bus number and text can therefore be set before it first reads them.
  g->SetActive(false);
  auto* w = g->AddComponent<game::WatchToUnlockWeapon>();
  w->TotalViews = 3;
  w->GunNum = 7;
  w->WatchText = text;
  g->SetActive(true);
  EXPECT_EQ(text->text, "Watch 3 videos\nto unlock");
  // The picture's width is given for a screen 1280 wide and scaled on waking: 640 becomes half of
  // the real width.
  EXPECT_FLOAT_EQ(pic->pixelInset.width, 640.f / 1280.f * Screen::width);
  for (int i = 0; i < 3; ++i) w->CheckCount();
  EXPECT_EQ(text->text, "Watch 0 videos\nto unlock");
  EXPECT_EQ(PlayerPrefs::GetInt("BusStatus7"), 1);
  // Ownership is taken away to show that a further view past zero writes it again, while the count
  // goes on to -1.
  PlayerPrefs::SetInt("BusStatus7", 0);
  w->CheckCount();
  EXPECT_EQ(text->text, "Watch -1 videos\nto unlock");
  EXPECT_EQ(PlayerPrefs::GetInt("BusStatus7"), 1);
  // The objects go first and the store is let go after them. The store is a local variable, so the
  // preferences must not keep pointing at it once the test returns.
  Engine::Reset();
  PlayerPrefs::Use(nullptr);
  Log::SetEcho(true);
}

// A skipped video leaves the 40 coins alone; a watched one makes them 40 + 100 = 140.
TEST_F(MenuTest, FreeCoinsVideoPaysAHundredOnlyWhenWatched) {
  BootServices();
  PlayerPrefs::SetInt("Total_Coins", 40);
  Open("MenuManager");
  Click("VideoCoins");
  ASSERT_TRUE(AdManager::instance->RewardSuccessEvent);
  AdManager::instance->RewardSuccessEvent(false);
  EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), 40);
  Click("VideoCoins");
  AdManager::instance->RewardSuccessEvent(true);
  EXPECT_EQ(PlayerPrefs::GetInt("Total_Coins"), 140);
}

// Each row opens a page directly and names the page that the back key must lead to. The way back
// is fixed for each page and does not follow the order in which pages were visited.
TEST_F(MenuTest, BackKeyWalksBackAndAsksBeforeLeaving) {
  Open("MenuManager");
  struct Step {
    std::function<void(MenuNew*)> go;
    const char* after;
  } steps[] = {
      {[](MenuNew* m) { m->ModeSelect(); }, "MenuPage"},
      {[](MenuNew* m) { m->settings(); }, "MenuPage"},
      {[](MenuNew* m) { m->CareerMode(); }, "ModeSelectPage"},
      {[](MenuNew* m) { m->EnviSelect(true); }, "ModeSelectPage"},
      {[](MenuNew* m) { m->FreeMode(); }, "EnvironmentSelectPage"},
  };
  for (auto& s : steps) {
    s.go(Menu());
    SettleCover();
    Key(KeyCode::Escape);
    EXPECT_EQ(Page(), s.after);
  }
  // The free ride row above left this at 1, and the bus page's way back depends on it.
  PlayerPrefs::SetInt("FreeRide", 0);
  Menu()->Busselection();
  SettleCover();
  Key(KeyCode::Escape);
  EXPECT_EQ(Page(), "CareerModePage");

  Menu()->BackToMenu();
  // On the menu page the same key opens the exit question and, pressed again, closes it.
  Key(KeyCode::Escape);
  EXPECT_TRUE(Shown("Exitpage"));
  Key(KeyCode::Escape);
  EXPECT_FALSE(Shown("Exitpage"));
  // The pop-up's own flag has to follow what is on screen, since the next press of the key must
  // open the question again.
  EXPECT_FALSE(game::ExitPopUp::instance->isNativeExtiOpened);
  EXPECT_EQ(Page(), "MenuPage");
  // The quit request is static: it is cleared so that NO can be shown to leave it unset, and once
  // more at the end so that later tests do not start with a quit pending.
  Application::quitRequested = false;
  Key(KeyCode::Escape);
  Click("NoBtn");
  EXPECT_FALSE(Shown("Exitpage"));
  EXPECT_FALSE(Application::quitRequested);
  Click("ExitBtn");
  Click("YesBtn");
  EXPECT_TRUE(Application::quitRequested);
  Application::quitRequested = false;
}

// The advert opens over the exit question, so it has to be closed before NO can be pressed, and
// the question put away before the menu's other buttons are used.
TEST_F(MenuTest, ExitAsksTheAdapterForItsVideoAdvertAndServicesButtonsReachTheServices) {
  BootServices();
  Open("MenuManager");
  // 30 frames are 1.5 s, half a second more than the adverts need.
  Frames(30);  // the house networks have their adverts ready after a second
  ASSERT_NE(game::bannerAd::instance, nullptr);
  EXPECT_TRUE(game::bannerAd::instance->bannerShown());
  Click("ExitBtn");
  ASSERT_NE(game::HouseAdView::instance, nullptr);
  EXPECT_TRUE(game::HouseAdView::instance->showing());
  EXPECT_EQ(LogCount("house ads Vexa: interstitial opened"), 1);
  // 70 frames are 3.5 s; the close button is pressed only after its countdown has had that time.
  Frames(70);  // the close button counts down first
  Click("HouseAdCloseBtn");
  EXPECT_FALSE(game::HouseAdView::instance->showing());
  Click("NoBtn");
  Click("LeaderboardBtn");
  EXPECT_EQ(LogCount("ShowLeaderBoards called"), 1);
  EXPECT_TRUE(Shown("LeaderboardPage"));
  Click("LeaderboardCloseBtn");
  EXPECT_FALSE(Shown("LeaderboardPage"));
  Click("AchievementsBtn");
  EXPECT_EQ(LogCount("ShowAchievements called"), 1);
  EXPECT_TRUE(Shown("AchievementsPage"));
}

}  // namespace

// The operations are looked up by text, so the names here must match the registered spelling
// letter for letter, including "Prviacy".
TEST_F(MenuTest, SettingsPageOperationsAreReachableByName) {
  Open("MenuManager");
  Menu()->settings();
  auto* settings = GameObject::FindObjectOfType<game::settingPage>();
  ASSERT_NE(settings, nullptr);
  for (const char* op : {"settingPage.controls", "settingPage.soundBtn", "settingPage.Prviacy"})
    EXPECT_TRUE(engine::Operations::Exists(op)) << op;
  // Arguments travel as a list in the order of the operation's parameters; here the 2 picks the
  // third control, whose frame then shows alone.
  ASSERT_TRUE(engine::Operations::Call(*settings, "controls", {2}));
  EXPECT_EQ(PlayerPrefs::GetInt("Steering"), 2);
  EXPECT_TRUE(settings->selectRect[2]->activeSelf());
  EXPECT_FALSE(settings->selectRect[0]->activeSelf());
  // The sound button's picture travels by its object's name.
  UiImage* img = GameObject::Find("SoundBtn")->GetComponent<UiImage>();
  ASSERT_TRUE(engine::Operations::Call(*settings, "soundBtn", {std::string("SoundBtn")}));
  EXPECT_EQ(AudioListener::volume, 0.f);
  EXPECT_EQ(img->sprite, Texture::Art("soundOff"));
  ASSERT_TRUE(engine::Operations::Call(*settings, "Prviacy"));
  EXPECT_EQ(opened.size(), 1u);
}

// Music and clicks have a source each, so one can fall silent while the other goes on. In both
// keys 0 means on and 1 means off.
TEST_F(MenuTest, MenuPlaysItsMusicAndClicksUnderThePlayersSettings) {
  Open("MenuManager");
  Frames(1);
  auto* sounds = GameObject::FindObjectOfType<game::InterfaceSounds>();
  ASSERT_NE(sounds, nullptr);
  ASSERT_TRUE(sounds->musicSource->clip);
  EXPECT_EQ(sounds->musicSource->clip, engine::SoundBank::Get("music_menu"));
  EXPECT_TRUE(sounds->musicSource->isPlaying());
  EXPECT_TRUE(sounds->musicSource->loop);
  EXPECT_GT(sounds->musicSource->volume, 0.f);
  // A click on any page's button, shown after the screen woke, sounds.
  Menu()->settings();
  Click("ControlTILT");
  // The page was opened by a direct call, which makes no sound, so the only one counted is the
  // button's click.
  EXPECT_EQ(sounds->clickSource->oneShotCount(), 1u);

  // "Music" 1: the music falls silent, the clicks go on.
  PlayerPrefs::SetInt("Music", 1);
  Frames(1);
  EXPECT_EQ(sounds->musicSource->volume, 0.f);
  EXPECT_GT(sounds->clickSource->volume, 0.f);
  // "Sound" 1: nothing at all, not even a click.
  PlayerPrefs::SetInt("Music", 0);
  PlayerPrefs::SetInt("Sound", 1);
  // 20 frames, one second, give the music time to fall silent.
  Frames(20);
  EXPECT_EQ(sounds->musicSource->volume, 0.f);
  // Compared with the count just before the click, since the source keeps counting over the whole
  // visit.
  size_t before = sounds->clickSource->oneShotCount();
  Click("ControlWHEEL");
  EXPECT_EQ(sounds->clickSource->oneShotCount(), before);
  PlayerPrefs::SetInt("Sound", 0);
  Frames(1);
  EXPECT_GT(sounds->musicSource->volume, 0.f);
}

// The jingle plays once through the music source, so it is the "Music" key that silences it.
TEST_F(MenuTest, ResultScreensSoundTheirJingle) {
  for (auto [scene, jingle] : {std::pair{"LevelComplete", "complete"}, std::pair{"LevelFailed", "fail"}}) {
    SCOPED_TRACE(scene);
    // The round before ended with the music switched off.
    PlayerPrefs::SetInt("Music", 0);
    Open(scene);
    Frames(1);
    auto* sounds = GameObject::FindObjectOfType<game::InterfaceSounds>();
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(sounds->musicSource->clip, engine::SoundBank::Get(jingle));
    EXPECT_TRUE(sounds->musicSource->isPlaying());
    EXPECT_FALSE(sounds->musicSource->loop);
    PlayerPrefs::SetInt("Music", 1);
    Frames(1);
    EXPECT_EQ(sounds->musicSource->volume, 0.f);
  }
}

// Both keys store 0 for on and 1 for off, so a save without them shows the map and the distance.
TEST_F(MenuTest, SettingsSwitchTheMinimapAndTheBayDistance) {
  Open("MenuManager");
  Menu()->settings();
  struct Case {
    const char* button;
    const char* key;
    const char* on;
    const char* off;
  } cases[] = {{"MiniMapBtn", "MiniMap", "MAP: ON", "MAP: OFF"},
               {"BayDistanceBtn", "BayDistance", "DISTANCE: ON", "DISTANCE: OFF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    UiText* label = GameObject::Find(c.button)->GetComponentInChildren<UiText>(true);
    EXPECT_EQ(label->text, c.on);
    Click(c.button);
    EXPECT_EQ(PlayerPrefs::GetInt(c.key), 1);
    EXPECT_EQ(label->text, c.off);
    Click(c.button);
    EXPECT_EQ(PlayerPrefs::GetInt(c.key), 0);
    EXPECT_EQ(label->text, c.on);
  }
  // A stored choice shows when the page is built.
  PlayerPrefs::SetInt("MiniMap", 1);
  // The label is written when the scene is built, so the stored value is set first and the menu
  // opened again.
  Open("MenuManager");
  Menu()->settings();
  EXPECT_EQ(GameObject::Find("MiniMapBtn")->GetComponentInChildren<UiText>(true)->text, "MAP: OFF");
}

// Here 1 means on and 0 means off, the reverse of the map and music keys, and a missing key counts
// as on.
TEST_F(MenuTest, SettingsSwitchTheShadowsOfTheRenderer) {
  engine::Renderer::Install(nullptr);  // headless: it keeps its settings though it draws nothing
  Open("MenuManager");
  Menu()->settings();
  engine::Renderer* renderer = engine::Renderer::instance();
  ASSERT_NE(renderer, nullptr);
  UiText* label = GameObject::Find("ShadowsBtn")->GetComponentInChildren<UiText>(true);
  // On unless the player switched them off.
  EXPECT_EQ(label->text, "SHADOWS: ON");
  EXPECT_TRUE(renderer->shadows);
  Click("ShadowsBtn");
  // The fallback of 1 differs from the expected 0, so a key that was never written fails the
  // check. The later check for 1 uses a fallback of 0 for the same reason.
  EXPECT_EQ(PlayerPrefs::GetInt("Shadows", 1), 0);
  EXPECT_EQ(label->text, "SHADOWS: OFF");
  EXPECT_FALSE(renderer->shadows);
  // The choice holds for the next scene built.
  Open("MenuManager");
  EXPECT_FALSE(engine::Renderer::instance()->shadows);
  Menu()->settings();
  Click("ShadowsBtn");
  EXPECT_TRUE(engine::Renderer::instance()->shadows);
  EXPECT_EQ(PlayerPrefs::GetInt("Shadows", 0), 1);
  // The renderer is shared by the whole process, so it is taken away again for the tests that run
  // without one.
  engine::Renderer::Uninstall();
}

TEST_F(MenuTest, SettingsStepTheRenderScaleDownAndBackToFullSize) {
  // A destructor also runs when a failed ASSERT leaves the test early, so the run's scale cannot
  // leak into other tests.
  struct EndRunScale {
    ~EndRunScale() { game::GraphicsSettings::SetRenderScaleForRun(0); }
  } endRunScale;  // the run's own choice is process-wide
  engine::Renderer::Install(nullptr);
  Open("MenuManager");
  Menu()->settings();
  UiText* label = GameObject::Find("RenderScaleBtn")->GetComponentInChildren<UiText>(true);
  // Full size unless the player chose less.
  EXPECT_EQ(label->text, "PIXELS: 100%");
  EXPECT_FLOAT_EQ(engine::Renderer::instance()->renderScale, 1.f);
  struct Step {
    int percent;
    const char* label;
  } steps[] = {{75, "PIXELS: 75%"}, {50, "PIXELS: 50%"}, {100, "PIXELS: 100%"}, {75, "PIXELS: 75%"}};
  // Each tap takes the next lower choice, and below 50 it starts again at 100. The fourth tap
  // leaves 75 stored for the check that follows.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    Click("RenderScaleBtn");
    EXPECT_EQ(PlayerPrefs::GetInt("RenderScale"), s.percent);
    EXPECT_EQ(label->text, s.label);
    EXPECT_FLOAT_EQ(engine::Renderer::instance()->renderScale, static_cast<float>(s.percent) / 100.f);
  }
  // Kept for the next scene built, with a renderer made afresh.
  engine::Renderer::Install(nullptr);
  Open("MenuManager");
  EXPECT_FLOAT_EQ(engine::Renderer::instance()->renderScale, 0.75f);
  // A saved value out of range counts as the nearest allowed one; the next tap steps on from it.
  PlayerPrefs::SetInt("RenderScale", 5);
  // The stored 5 is raised to the lowest allowed value, 25, both for the renderer and on the
  // label.
  Open("MenuManager");
  EXPECT_FLOAT_EQ(engine::Renderer::instance()->renderScale, 0.25f);
  Menu()->settings();
  // Opening the scene again destroyed the old label, so it has to be looked up anew.
  label = GameObject::Find("RenderScaleBtn")->GetComponentInChildren<UiText>(true);
  EXPECT_EQ(label->text, "PIXELS: 25%");
  // No choice lies below 25, so the tap goes round to 100.
  Click("RenderScaleBtn");
  EXPECT_EQ(PlayerPrefs::GetInt("RenderScale"), 100);

  // A run's own scale (the runner's --render-scale) wins over the saved one without changing it,
  // until the player picks one on the page.
  game::GraphicsSettings::SetRenderScaleForRun(40);
  // Takes effect on the installed renderer at once, without a scene load.
  EXPECT_FLOAT_EQ(engine::Renderer::instance()->renderScale, 0.4f);
  Open("MenuManager");
  EXPECT_FLOAT_EQ(engine::Renderer::instance()->renderScale, 0.4f);
  EXPECT_EQ(PlayerPrefs::GetInt("RenderScale"), 100);
  Menu()->settings();
  label = GameObject::Find("RenderScaleBtn")->GetComponentInChildren<UiText>(true);
  EXPECT_EQ(label->text, "PIXELS: 40%");
  Click("RenderScaleBtn");
  // The saved value was already 100, so this alone does not show that the tap did anything. The
  // renderer's scale on the next line does, by leaving 0.4.
  EXPECT_EQ(PlayerPrefs::GetInt("RenderScale"), 100) << "the first choice below 40 % is none: back to full";
  EXPECT_FLOAT_EQ(engine::Renderer::instance()->renderScale, 1.f);
  // A second tap steps from 100 to 75, which shows that the player's choice has replaced the run's
  // scale for good.
  Click("RenderScaleBtn");
  EXPECT_FLOAT_EQ(engine::Renderer::instance()->renderScale, 0.75f) << "the run's scale still held";
  engine::Renderer::Uninstall();
}
