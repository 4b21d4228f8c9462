// The pause screen: resume, retry, home after their delay, and the control-scheme choice.
#include "SessionFixture.h"
#include "engine/core/Time.h"
#include "game/ui/older/Menu.h"

using namespace engine;
using game::PausePage;

namespace {

// Every test here enters through OpenPaused, so each works on a page that a tap opened in a
// running level.
class PauseScreen : public SessionFixture {
 protected:
  // "Started" must be stored before the level loads; otherwise the tutorial opens with the pause
  // button withheld, and the tap has nothing to hit.
  void OpenPaused() {
    PlayerPrefs::SetInt("Started", 1);
    StartLevel();
    Tap("pauseButton");
    Frames(1);
    ASSERT_NE(Pause(), nullptr);
    ASSERT_TRUE(Shown(Pause()));
  }
};

TEST_F(PauseScreen, RetryAndHomeLeaveThroughTheLoadingScreenAfterTheirDelay) {
  struct Case {
    const char* button;
    const char* target;
    int menuNumber;
  } cases[] = {{"retry", "Levels", 0}, {"home", "MenuManager", 1}};
  for (const Case& c : cases) {
    // Both are statics that outlive a scene, so they are set again for each case; a menuNumber of
    // 1 left by home would otherwise spoil a retry run after it.
    game::Loading::levelName = "Levels";
    game::Menu::menuNumber = 0;
    OpenPaused();
    double t0 = Time::time;
    Tap(c.button);
    // The key, time scale and volume are put back by the tap itself, before the delay has run out.
    EXPECT_EQ(Key("Pause"), 0) << c.button;
    EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
    EXPECT_FLOAT_EQ(AudioListener::volume, 1.f);
    EXPECT_EQ(game::Menu::menuNumber, c.menuNumber) << c.button;
    GameObject* cover = GameObject::Find("LoadingPanelNew");
    ASSERT_NE(cover, nullptr) << c.button;
    EXPECT_FALSE(Shown(Pause()));  // the session hid the screen; the cover stays
    ASSERT_TRUE(RunUntilScene("Loading", 2.0)) << c.button;
    // 1.35 seconds give or take 0.06, slightly more than one 0.05-second frame either way.
    EXPECT_NEAR(Time::time - t0, 1.3 + 0.05, 0.06) << c.button;
    ASSERT_TRUE(RunUntilScene(c.target, 1.0)) << c.button;
    EXPECT_EQ(game::Loading::levelName, c.target);
  }
}

TEST_F(PauseScreen, ControlsOpenTheSchemesAndBackOrTheBackKeyReturn) {
  OpenPaused();
  PausePage* p = Pause();
  Tap("controls");
  for (auto* b : {p->home, p->retry, p->resume, p->controls}) EXPECT_FALSE(Shown(b)) << b->name();
  for (auto* b : {p->steer, p->tilt, p->buttons, p->controlsBack}) EXPECT_TRUE(Shown(b)) << b->name();
  Back();  // while the schemes are shown the back key returns, it does not resume
  EXPECT_EQ(Key("Pause"), 1);
  EXPECT_TRUE(Shown(p->resume));
  EXPECT_FALSE(Shown(p->steer));
  // The second visit leaves by the on-screen button, since the first left by the key.
  Tap("controls");
  Tap("controlsBack");
  EXPECT_TRUE(Shown(p->resume));
  EXPECT_FALSE(Shown(p->controlsBack));
  EXPECT_EQ(Key("Pause"), 1);
  Back();  // now it resumes
  EXPECT_EQ(Key("Pause"), 0);
}

TEST_F(PauseScreen, SchemeButtonsStoreTheSchemeAndTheCurrentOneStandsOut) {
  OpenPaused();
  PausePage* p = Pause();
  Tap("controls");
  struct Case {
    const char* button;
    int steering;
  } cases[] = {{"buttons", 1}, {"tilt", 2}, {"steer", 0}};
  // "steer" comes last so that its 0 has to replace the 2 stored by "tilt"; a button that stored
  // nothing would fail.
  for (const Case& c : cases) {
    Tap(c.button);
    EXPECT_EQ(Key("Steering"), c.steering);
    for (auto* b : {p->steer, p->buttons, p->tilt}) {
      bool current = b->name() == c.button;
      EXPECT_FLOAT_EQ(b->color.a, current ? 1.f : 0.5f) << c.button << " " << b->name();
      EXPECT_FLOAT_EQ(b->color.r, current ? 1.f : 0.5f) << c.button << " " << b->name();
    }
  }
  // A value outside the three leaves the tints as they were.
  PlayerPrefs::SetInt("Steering", 9);
  // The last tap was "steer", so it must still be the bright one although 9 matches no button.
  Frames(1);
  EXPECT_FLOAT_EQ(p->steer->color.a, 1.f);
  EXPECT_FLOAT_EQ(p->tilt->color.a, 0.5f);
}

TEST_F(PauseScreen, StoredSchemeIsHighlightedWhenTheScreenOpens) {
  PlayerPrefs::SetInt("Steering", 1);
  OpenPaused();
  PausePage* p = Pause();
  // No scheme has been tapped, so the tint can only come from the stored 1.
  EXPECT_FLOAT_EQ(p->buttons->color.a, 1.f);
  EXPECT_FLOAT_EQ(p->steer->color.a, 0.5f);
  EXPECT_FLOAT_EQ(p->tilt->color.a, 0.5f);
}

TEST_F(PauseScreen, ButtonsSitWhereTheLayoutPutsThemWithoutOverlapping) {
  OpenPaused();
  PausePage* p = Pause();
  // Positions are fractions of the screen: 0.44 of 1280 is 563.2 pixels, and 0.4 of 800 is 320.
  EXPECT_NEAR(p->resume->ScreenRect().x, 0.44f * 1280, 1e-2f);
  EXPECT_NEAR(p->steer->ScreenRect().y, 0.4f * 800, 1e-2f);
  // controls (0.38) and resume (0.44) share the row: one tap must reach one button.
  std::vector<game::PausePage::Picture*> row = {p->home, p->controls, p->resume, p->retry};
  // The row must be listed from left to right, as only neighbours are compared. Controls starts at
  // 486.4 and resume at 563.2, so controls may be at most 76.8 pixels wide; touching edges pass.
  for (size_t i = 0; i + 1 < row.size(); ++i) {
    Rect a = row[i]->ScreenRect(), b = row[i + 1]->ScreenRect();
    EXPECT_LE(a.x + a.width, b.x) << row[i]->name() << " / " << row[i + 1]->name();
  }
}

}  // namespace
