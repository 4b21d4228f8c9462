// The level session: timer, tutorial, HUD buttons and their keys, health bars, time-up, pause state.
#include <cmath>

#include "SessionFixture.h"
#include "engine/core/Time.h"
#include "game/ui/older/Menu.h"

using namespace engine;
using game::InGameManager;

namespace {

// A frame is 0.05 seconds of game time, and StartLevel already runs one, so a 70-second level
// reads 69.95 when a test first looks. Storing "Started" as 1 beforehand skips the tutorial and
// gives the playing HUD at once. Mgr() has to be asked again after a scene load, because the
// earlier manager went with its scene.
class LevelSession : public SessionFixture {};

TEST_F(LevelSession, FirstLevelOfAnInstallationOpensTheTutorialWithTheHudWithheldAndTheClockRunning) {
  StartLevel();
  InGameManager* m = Mgr();
  ASSERT_NE(m, nullptr);
  for (auto* p : {m->tutBoard, m->tut_1, m->tut_2, m->tut_3, m->tut_4, m->tut_next}) EXPECT_TRUE(Shown(p));
  EXPECT_FALSE(Shown(m->tut_gotit));
  for (auto* p : {m->pauseButton, m->camSymbol, m->horn, m->hazard, m->speedoMeter, m->leftIndicator,
                  m->rightIndicator, m->wiper, m->drive, m->reverse})
    EXPECT_FALSE(Shown(p)) << p->name();
  EXPECT_FALSE(Shown(m->timer));
  EXPECT_FALSE(Shown(m->healthPop));
  EXPECT_FALSE(Shown(TestLevel::parts.mobileController));
  // The card in front has depth 8 and the ones behind it 4.
  EXPECT_FLOAT_EQ(m->tut_1->depth(), 8.f);
  EXPECT_FLOAT_EQ(m->tut_2->depth(), 4.f);
  // With the frame run by StartLevel this makes 20 frames, one second in all, so 70 becomes 69.
  Frames(19);
  EXPECT_NEAR(m->time, 69.f, 1e-3f);  // the clock runs under the tutorial
  EXPECT_EQ(Scene(), "Levels");
}

TEST_F(LevelSession, FourNextsBringEachCardToTheTopAndGotItEndsTheTutorialForGood) {
  StartLevel();
  InGameManager* m = Mgr();
  // Row press - 1 holds the depths of the four cards after that press. The first press leaves the
  // first card in front, as it opened, which is why four cards take four presses.
  const std::vector<std::array<float, 4>> depths = {{8, 4, 4, 4}, {4, 8, 4, 4}, {4, 4, 8, 4}, {4, 4, 4, 8}};
  for (int press = 1; press <= 4; ++press) {
    Tap("tut_next");
    EXPECT_EQ(m->nextTutorial, press);
    EXPECT_FLOAT_EQ(m->tut_1->depth(), depths[press - 1][0]) << press;
    EXPECT_FLOAT_EQ(m->tut_2->depth(), depths[press - 1][1]) << press;
    EXPECT_FLOAT_EQ(m->tut_3->depth(), depths[press - 1][2]) << press;
    EXPECT_FLOAT_EQ(m->tut_4->depth(), depths[press - 1][3]) << press;
    // The fourth press is left out because it takes the next button away and puts got-it in its
    // place.
    if (press < 4) {
      // A second tap inside the 0.2-second lock does nothing.
      Tap("tut_next");
      EXPECT_EQ(m->nextTutorial, press);
    }
    // Four frames are 0.2 seconds, enough to let the lock run out before the next tap.
    Frames(4);
  }
  EXPECT_FALSE(Shown(m->tut_next));
  EXPECT_TRUE(Shown(m->tut_gotit));
  EXPECT_EQ(Key("Started"), 0);
  Tap("tut_gotit");
  EXPECT_EQ(Key("Started"), 1);
  for (auto* p : {m->tutBoard, m->tut_1, m->tut_2, m->tut_3, m->tut_4, m->tut_next, m->tut_gotit})
    EXPECT_FALSE(Shown(p));
  EXPECT_TRUE(Shown(m->pauseButton));
  EXPECT_TRUE(Shown(m->drive));
  EXPECT_TRUE(Shown(m->timer));
  EXPECT_TRUE(Shown(TestLevel::parts.mobileController));

  // The next level starts without it, the cards parked below the screen.
  StartLevel();
  // The second StartLevel built a new scene, so the old pointer must not be used any more.
  m = Mgr();
  EXPECT_FALSE(Shown(m->tutBoard));
  EXPECT_TRUE(Shown(m->pauseButton));
  // Positions are fractions of the screen, so -1.5 is one and a half screen heights below its
  // bottom edge.
  EXPECT_FLOAT_EQ(m->tutBoard->transform()->position().y, -1.5f);
  EXPECT_FLOAT_EQ(m->tut_next->transform()->position().x, 0.68f);
}

// Got-it is never tapped here. If the fourth press were also taken by the button that appears
// under it, "Started" would already be 1.
TEST_F(LevelSession, TheGotItTapThatEndsTheCardsDoesNotCountUntilTheLockClears) {
  StartLevel();
  for (int i = 0; i < 4; ++i) {
    Tap("tut_next");
    Frames(4);
  }
  // The fourth next and got-it share a place; the press that swapped them does not also dismiss.
  EXPECT_EQ(Key("Started"), 0);
  EXPECT_TRUE(Shown(Mgr()->tut_gotit));
}

TEST_F(LevelSession, LevelTimeComesFromTheActiveLevelAndTheTimerShowsMinutesAndSeconds) {
  PlayerPrefs::SetInt("Started", 1);
  struct Case {
    int level;
    bool freeRide;
    float seconds;
    const char* shown;
  } cases[] = {{1, false, 70, "01:09"}, {2, false, 100, "01:39"}, {11, false, 185, "03:04"},
               {26, false, 240, "03:59"}, {29, false, 105, "01:44"}, {30, false, 200, "03:19"},
               {4, true, 500, "08:19"}, {0, false, 70, "01:09"}};
  // The level builder reads these settings while the scene loads, so they must be set before
  // StartLevel. In the free-ride case all thirty level roots are inactive and the 4 has no effect;
  // with level 0 nothing is active and the time falls back to 70 seconds.
  for (const Case& c : cases) {
    level.level = c.level;
    level.freeRide = c.freeRide;
    StartLevel();
    InGameManager* m = Mgr();
    ASSERT_NE(m, nullptr);
    // Level 11 has 185 seconds: one frame leaves 184.95, and the text drops the fraction to show
    // 03:04.
    EXPECT_NEAR(m->time, c.seconds - 0.05f, 1e-3f) << c.level << (c.freeRide ? " free ride" : "");
    EXPECT_EQ(m->timer->text, c.shown) << c.level;
    // For level 1 this second frame takes the clock to 69.90, while the key still holds 69.95.
    Frames(1);
    // The key is written before the frame's step.
    EXPECT_NEAR(PlayerPrefs::GetFloat("Time"), c.seconds - 0.05f, 1e-3f) << c.level;
  }
}

// The fraction is dropped, so 69.95 shows 01:09, yet 59.9996 shows 01:00: it is close enough to 60
// to be rounded up first. Hours are not shown, so 3600 wraps to 00:00.
TEST_F(LevelSession, TimerTextIsTheTimeSpansMinutesAndSeconds) {
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {{185.f, "03:05"}, {69.95f, "01:09"}, {59.9996f, "01:00"}, {59.4f, "00:59"},
               {0.4f, "00:00"}, {3599.f, "59:59"}, {3600.f, "00:00"}};
  for (const Case& c : cases) EXPECT_EQ(InGameManager::FormatTimer(c.seconds), c.text) << c.seconds;
}

// With 0 stored the tutorial stays open and untouched for the whole run, and the level must still
// fail at the same moment.
TEST_F(LevelSession, CareerLevelFailsWithOneSecondLeftWhetherOrNotTheTutorialIsOpen) {
  for (int started : {1, 0}) {
    PlayerPrefs::SetInt("Started", started);
    StartLevel();
    double t0 = Time::time;
    EXPECT_FALSE(Shown(Mgr()->freeRidePop));
    // The limit of 75 seconds is longer than the level's 70, so the clock can run all the way
    // down.
    ASSERT_TRUE(RunUntilScene("LevelFailed", 75.0)) << started;
    // 70 seconds less the one left: the failing frame is the one that crosses 1 second.
    EXPECT_NEAR(Time::time - t0, 69.0, 0.11) << started;
  }
}

TEST_F(LevelSession, FreeRideStopsAtOneSecondLeftUntilYesOrNo) {
  PlayerPrefs::SetInt("Started", 1);
  level.freeRide = true;
  for (const std::string answer : {"yes", "no"}) {
    StartLevel();
    InGameManager* m = Mgr();
    m->time = 1.5f;
    // Nine frames take 1.5 to 1.05, still above the limit, and two more take it to 0.95. The frame
    // between them lands on about 1.00, where float rounding could decide either way, so nothing
    // is checked there.
    Frames(9);
    EXPECT_FALSE(Shown(m->freeRidePop));
    Frames(2);
    EXPECT_TRUE(Shown(m->freeRidePop));
    EXPECT_TRUE(Shown(m->yes));
    EXPECT_TRUE(Shown(m->no));
    EXPECT_FLOAT_EQ(Time::timeScale, 0.f);
    float left = m->time;
    // Forty frames would take two seconds off a running clock.
    Frames(40);
    EXPECT_FLOAT_EQ(m->time, left);  // the clock stands still
    EXPECT_EQ(Scene(), "Levels");
    EXPECT_FALSE(Shown(m->pauseButton));
    EXPECT_FALSE(Shown(m->timer));
    game::Menu::menuNumber = 0;
    // The answer has to work with the time scale at 0, since the game is still stopped when it is
    // tapped.
    Tap(answer);
    EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
    if (answer == "yes") {
      EXPECT_EQ(Scene(), "Levels");
      // "yes" loads the scene of the same name, so the scene's name alone proves nothing; the
      // clock back at 499.95 shows that the ride started again. The old manager is gone, hence the
      // new Mgr() call.
      EXPECT_NEAR(Mgr()->time, 500.f - 0.05f, 1e-3f);  // a fresh ride
    } else {
      EXPECT_EQ(Scene(), "MenuManager");
      EXPECT_EQ(game::Menu::menuNumber, 1);
    }
  }
}

TEST_F(LevelSession, LevelStartedWithPauseStoredOpensPausedAndSilent) {
  PlayerPrefs::SetInt("Started", 1);
  // "Pause" is not among the keys that a level start resets, so a stored 1 carries over into the
  // new level.
  PlayerPrefs::SetInt("Pause", 1);
  StartLevel();
  InGameManager* m = Mgr();
  EXPECT_TRUE(Shown(m->pauseScreen));
  EXPECT_FLOAT_EQ(AudioListener::volume, 0.f);
  EXPECT_FLOAT_EQ(Time::timeScale, 0.f);
  EXPECT_FALSE(Shown(m->pauseButton));
  EXPECT_FALSE(Shown(m->timer));
  EXPECT_FALSE(Shown(TestLevel::parts.mobileController));
  Frames(1);
  // The clock is sampled only after a further frame, with the time scale already at 0, and must
  // then hold for twenty more.
  float left = m->time;
  Frames(20);
  EXPECT_FLOAT_EQ(m->time, left);
  Tap("resume");
  EXPECT_EQ(Key("Pause"), 0);
  EXPECT_FLOAT_EQ(AudioListener::volume, 1.f);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(Shown(m->pauseScreen));
  EXPECT_TRUE(Shown(m->pauseButton));
  // The clock moves again within the frames of the tap itself.
  EXPECT_LT(m->time, left);
}

TEST_F(LevelSession, PauseButtonAndBackKeyPauseAndTheBackKeyResumes) {
  PlayerPrefs::SetInt("Started", 1);
  StartLevel();
  InGameManager* m = Mgr();
  Tap("pauseButton");
  EXPECT_EQ(Key("Pause"), 1);
  EXPECT_TRUE(Shown(m->pauseScreen));
  // One key serves both ways, so a single press must be acted on once; if it also counted as a new
  // pause, the key would read 1 again here.
  Back();
  EXPECT_EQ(Key("Pause"), 0);
  EXPECT_FALSE(Shown(m->pauseScreen));
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
  Back();  // playing: the back key pauses
  EXPECT_EQ(Key("Pause"), 1);
  EXPECT_FLOAT_EQ(Time::timeScale, 0.f);
}

TEST_F(LevelSession, CameraButtonCyclesFourModesAtMostOncePerHalfSecond) {
  PlayerPrefs::SetInt("Started", 1);
  StartLevel();
  InGameManager* m = Mgr();
  EXPECT_FALSE(Shown(m->driverView));
  Tap("camSymbol");
  EXPECT_EQ(InGameManager::camSelection, 1);
  EXPECT_TRUE(Shown(m->driverView));
  Tap("camSymbol");  // 0.1 s later: locked
  EXPECT_EQ(InGameManager::camSelection, 1);
  // The selection is 1 at this point, so the list runs on through 3, wraps to 0 and ends where it
  // began. The driver's view belongs to mode 1 alone.
  const int after[] = {2, 3, 0, 1};
  for (int want : after) {
    // Ten frames are the half second that the lock lasts.
    Frames(10);
    Tap("camSymbol");
    EXPECT_EQ(InGameManager::camSelection, want);
    EXPECT_EQ(Shown(m->driverView), want == 1) << want;
  }
}

TEST_F(LevelSession, HealthBarsFollowTheCrashCountAndTheThirdCrashFails) {
  PlayerPrefs::SetInt("Started", 1);
  StartLevel();
  InGameManager* m = Mgr();
  struct Case {
    int health;
    bool b1, b2, b3;
  } cases[] = {{0, true, true, true}, {1, true, true, false}, {2, true, false, false},
               {7, true, false, false} /* left as they were */, {0, true, true, true}};
  // The order matters: 7 follows 2, so "left as they were" means one bar showing, and the closing
  // 0 shows that hidden bars come back.
  for (const Case& c : cases) {
    PlayerPrefs::SetInt("Health", c.health);
    Frames(1);
    EXPECT_EQ(Shown(m->bar_1), c.b1) << c.health;
    EXPECT_EQ(Shown(m->bar_2), c.b2) << c.health;
    EXPECT_EQ(Shown(m->bar_3), c.b3) << c.health;
  }
  // The third crash is kept out of the table because it leaves the level, and the bars go with the
  // scene.
  PlayerPrefs::SetInt("Health", 3);
  Frames(1);
  EXPECT_EQ(Scene(), "LevelFailed");
}

TEST_F(LevelSession, LevelStartResetsTheLevelSignalsOnly) {
  // Each signal is set to 1 first, so the 0 read afterwards must have been written by the level
  // start.
  for (const char* k : {"Health", "Drive", "RightIndicator", "LeftIndicator", "Hazard", "Wiper"})
    PlayerPrefs::SetInt(k, 1);
  PlayerPrefs::SetInt("Started", 1);
  PlayerPrefs::SetInt("DrivePop", 2);
  StartLevel();
  for (const char* k : {"Health", "Drive", "RightIndicator", "LeftIndicator", "Hazard", "Wiper"})
    EXPECT_EQ(Key(k), 0) << k;
  // These two record what the player has already been through, so a level start must leave them
  // alone; clearing "Started" would bring the tutorial back.
  EXPECT_EQ(Key("Started"), 1);
  EXPECT_EQ(Key("DrivePop"), 2);
  // Twenty frames a second is the 0.05-second step that the clock checks count on.
  EXPECT_EQ(Application::targetFrameRate, 20);
  // The fixture turns full screen off beforehand, so the level start has turned it on.
  EXPECT_TRUE(Screen::fullScreen);
  EXPECT_EQ(InGameManager::camSelection, 0);
}

TEST_F(LevelSession, DrivingButtonsWriteTheirKeys) {
  PlayerPrefs::SetInt("Started", 1);
  StartLevel();
  struct Case {
    const char* button;
    const char* key;
    int before;
    int after;
  } cases[] = {{"reverse", "Drive", 0, 1},         {"drive", "Drive", 1, 0},
               {"leftIndicator", "LeftIndicator", 0, 1}, {"leftIndicator", "LeftIndicator", 1, 0},
               {"rightIndicator", "RightIndicator", 0, 1}, {"rightIndicator", "RightIndicator", 1, 0},
               {"hazard", "Hazard", 0, 1},          {"hazard", "Hazard", 1, 0},
               {"hazard", "Hazard", 4, 4},          {"wiper", "Wiper", 0, 1},
               {"wiper", "Wiper", 1, 0},            {"wiper", "Wiper", 2, 2}};
  // The starting value is written before each tap, so no case depends on the one before. Drive and
  // reverse each set a fixed value, while the indicators, hazard and wiper switch between 0 and 1;
  // hazard at 4 and wiper at 2 stay as they are.
  for (const Case& c : cases) {
    PlayerPrefs::SetInt(c.key, c.before);
    Tap(c.button);
    EXPECT_EQ(Key(c.key), c.after) << c.button << " from " << c.before;
  }
}

TEST_F(LevelSession, LampButtonsShowTheLampsAndTheWiperButtonRunsItsSound) {
  PlayerPrefs::SetInt("Started", 1);
  StartLevel();
  InGameManager* m = Mgr();
  // Without this check, art that failed to load would let the comparisons below pass as null
  // against null.
  ASSERT_NE(m->right_Tex_1, nullptr);
  // The keys are written directly here, so the pictures must follow the keys and not the taps.
  PlayerPrefs::SetInt("RightIndicator", 1);
  PlayerPrefs::SetInt("Hazard", 0);
  Frames(1);
  EXPECT_EQ(m->rightIndicator->texture, m->right_Tex_2);
  EXPECT_EQ(m->leftIndicator->texture, m->left_Tex_1);
  EXPECT_EQ(m->hazard->texture, m->hazard_Tex_1);

  game::Sounds* bank = TestLevel::parts.sounds;
  Tap("wiper");
  EXPECT_EQ(m->wiper->texture, m->wiper_Tex_2);
  EXPECT_TRUE(bank->wiper->isPlaying());
  EXPECT_TRUE(bank->wiper->loop);
  Tap("wiper");
  EXPECT_EQ(m->wiper->texture, m->wiper_Tex_1);
  EXPECT_FALSE(bank->wiper->isPlaying());
  // Stopping must clear the loop flag as well as silence the source.
  EXPECT_FALSE(bank->wiper->loop);

  EXPECT_FALSE(bank->busHorn->isPlaying());
  Tap("horn");
  // The fixture's clip is 8000 samples at 8000 a second, so a horn sounded once is still playing
  // when the tap is over.
  EXPECT_TRUE(bank->busHorn->isPlaying());
  EXPECT_FALSE(bank->busHorn->loop);
}

TEST_F(LevelSession, WiperBladeSweepsBetweenFiftyAndOneHundredTenWhileTheWipersRun) {
  PlayerPrefs::SetInt("Started", 1);
  StartLevel();
  // The blade on the bus is "Wiper" with a capital; the HUD button is "wiper".
  Transform* blade = GameObject::Find("Wiper")->transform();
  EXPECT_NEAR(blade->localEulerAngles().z, 50.f, 1e-3f);
  PlayerPrefs::SetInt("Wiper", 1);
  Frames(10);
  // Ten frames move it 20 degrees, which is 2 a frame.
  EXPECT_NEAR(blade->localEulerAngles().z, 70.f, 1e-2f);
  float lo = 1000, hi = -1000;
  // At 2 degrees a frame the 60-degree sweep takes 30 frames one way, so 120 frames cover two full
  // round trips and must meet both ends.
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    float z = blade->localEulerAngles().z;
    lo = std::min(lo, z);
    hi = std::max(hi, z);
  }
  EXPECT_NEAR(hi, 110.f, 0.05f);  // turns on reaching either end
  EXPECT_NEAR(lo, 50.f, 0.05f);
  PlayerPrefs::SetInt("Wiper", 0);
  Frames(1);
  // The blade goes back to rest within one frame, not by finishing its sweep: 130 frames of wiping
  // leave it near 70, ten steps away.
  EXPECT_NEAR(blade->localEulerAngles().z, 50.f, 1e-3f);
}

TEST_F(LevelSession, TrafficAndMusicStartOneSecondIn) {
  PlayerPrefs::SetInt("Started", 1);
  StartLevel();
  game::Sounds* bank = TestLevel::parts.sounds;
  // With the first frame this is 18 frames, or 0.9 seconds; three more make 1.05 and pass the
  // one-second start.
  Frames(17);
  EXPECT_FALSE(bank->cityTraffic->isPlaying());
  Frames(3);
  EXPECT_TRUE(bank->cityTraffic->isPlaying());
  EXPECT_TRUE(bank->cityTraffic->loop);
  EXPECT_TRUE(bank->playBG->isPlaying());
  EXPECT_TRUE(bank->playBG->loop);
}

TEST_F(LevelSession, DriveHintStopsTheGameOnceAndTheHudComesBackOnTheNextFrame) {
  PlayerPrefs::SetInt("Started", 1);
  StartLevel();
  InGameManager* m = Mgr();
  // A 1 asks for the hint, and the session turns it into 2, which marks it as shown.
  PlayerPrefs::SetInt("DrivePop", 1);
  Frames(1);
  EXPECT_EQ(Key("DrivePop"), 2);
  EXPECT_TRUE(Shown(m->drive_popUp));
  EXPECT_TRUE(Shown(m->drive_close));
  EXPECT_TRUE(Shown(m->drive_arrow));
  EXPECT_FALSE(Shown(m->drive));
  EXPECT_FLOAT_EQ(Time::timeScale, 0.f);
  // The stop lasts a single frame: time and the HUD return on the next one, while the hint stays
  // until it is closed.
  Frames(1);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
  EXPECT_TRUE(Shown(m->drive));
  EXPECT_TRUE(Shown(m->drive_popUp));
  Tap("drive_close");
  EXPECT_FALSE(Shown(m->drive_popUp));
  EXPECT_FALSE(Shown(m->drive_arrow));
  // Further frames with the key at 2 must not open the hint again.
  Frames(5);
  EXPECT_EQ(Key("DrivePop"), 2);
  EXPECT_FALSE(Shown(m->drive_popUp));
}

TEST_F(LevelSession, HudIsSizedAndPlacedForTheRealScreen) {
  PlayerPrefs::SetInt("Started", 1);
  // The size is changed before the level loads so that the HUD is laid out for it.
  Screen::width = 1600;
  Screen::height = 900;
  StartLevel();
  InGameManager* m = Mgr();
  struct Case {
    game::InGameManager::Picture* p;
    float w, h, x, y;
  } cases[] = {{m->pauseButton, 80, 80, 0.05f, 0.845f}, {m->speedoMeter, 448, 160, 0.325f, 0.f},
               {m->healthBG, 240, 50, 0.65f, 0.8f},     {m->bar_3, 48, 26, 0.79f, 0.815f},
               {m->reverse, 90, 90, 0.88f, 0.3f}};
  // Sizes are given for a 1280 by 800 screen and scale separately on each axis, while positions
  // are fractions. The pause button of 80 by 80 becomes 100 by 90, placed at x 80 and y 760.5.
  for (const Case& c : cases) {
    Rect r = c.p->ScreenRect();
    EXPECT_NEAR(r.width, c.w / 1280.f * 1600.f, 1e-3f) << c.p->name();
    EXPECT_NEAR(r.height, c.h / 800.f * 900.f, 1e-3f) << c.p->name();
    EXPECT_NEAR(r.x, c.x * 1600.f, 1e-2f) << c.p->name();
    EXPECT_NEAR(r.y, c.y * 900.f, 1e-2f) << c.p->name();
  }
  // Whole-number division: 1600 / 46 gives 34.
  EXPECT_EQ(m->timer->fontSize, 1600 / 46);
  EXPECT_FLOAT_EQ(m->timer->depth(), 8.f);
  // Every picture of the HUD was collected and has art.
  EXPECT_GE(m->allTextures.size(), 27u);
  for (auto* p : m->allTextures) EXPECT_NE(p->texture, nullptr) << p->name();
}

TEST_F(LevelSession, ServicesHearOfTheStartAndThePause) {
  PlayerPrefs::SetInt("Started", 1);
  // The active level is still number 1, so the 7 in the logged name can only come from this key.
  PlayerPrefs::SetInt("SelectLevel", 7);
  level.services = true;
  StartLevel();
  EXPECT_EQ(LogCount("GaAnalyticsManager: start Levelstart7"), 1);
  ASSERT_NE(game::bannerAd::instance, nullptr);
  Frames(5);  // the standard banner comes 0.2 s after it is asked for
  EXPECT_TRUE(game::bannerAd::instance->bannerShown());
  EXPECT_FALSE(game::bannerAd::instance->mediumBannerShown());
  // The larger banner is checked straight after the tap, with no extra frames; only the standard
  // one has a wait, which is why five frames follow the resume below.
  Tap("pauseButton");
  EXPECT_TRUE(game::bannerAd::instance->mediumBannerShown());
  EXPECT_FALSE(game::bannerAd::instance->bannerShown());
  Tap("resume");
  Frames(5);
  EXPECT_TRUE(game::bannerAd::instance->bannerShown());
  EXPECT_FALSE(game::bannerAd::instance->mediumBannerShown());
}

TEST_F(LevelSession, WithoutWorldOrBusesTheSessionStillRuns) {
  PlayerPrefs::SetInt("Started", 1);
  // The session is then built from empty parts: no level roots, no bus and no sound bank.
  level.world = false;
  StartLevel();
  InGameManager* m = Mgr();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->levels.empty());
  EXPECT_EQ(m->wiper_2, nullptr);
  // These buttons would normally reach the sounds, the bus or the camera. The half second after
  // each tap lets the session run on in the new state, with the wipers switched on from the first.
  for (const char* b : {"wiper", "horn", "hazard", "camSymbol", "drive"}) {
    Tap(b);
    Frames(10);
  }
  Frames(30);  // past the sounds' start
  EXPECT_EQ(Key("Wiper"), 1);
  // With no level active the clock starts at 70 seconds, far more than these frames use, so the
  // level cannot have failed on time.
  EXPECT_EQ(Scene(), "Levels");
}

}  // namespace
