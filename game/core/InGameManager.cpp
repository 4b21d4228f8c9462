/*
 * Runs the screen of a level: Start clears the level's keys, picks the time limit and lays the
 * pictures out, and Update then polls the buttons and redraws the HUD every frame. Most state
 * lives in PlayerPrefs keys such as "Pause", "Started" and "Health"; a button writes its key and a
 * step of Update turns the key into pictures, sound or a scene load. The steps therefore depend on
 * their order, some acting in the same frame and some in the next. Short locks against repeated
 * presses are lifted by operations invoked by name.
 */
#include "game/core/InGameManager.h"

#include <cstdio>
#include <cstdlib>

#include "engine/anim/Tween.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Loading.h"
#include "game/services/AdController.h"
#include "game/services/GaAnalyticsManager.h"
#include "game/services/AdManager.h"
#include "game/ui/older/Menu.h"
#include "game/world/Sounds.h"

namespace game {
using namespace engine;

// ---- services, by name ----

namespace services {
// Each call only when its services object exists, as every screen does.
void RunPageActions(int pageType, int levelNo, int score) {
  // The page arrives as a plain int and is cast, so constants such as kPageInGame must keep the
  // values of AdManager's PageType.
  if (AdManager::instance) AdManager::instance->RunActions(static_cast<AdManager::PageType>(pageType), levelNo, score);
}

void ShowBanner() {
  if (AdController::instance) AdController::instance->ShowBanner();
}

void ShowMediumBanner() {
  if (AdController::instance) AdController::instance->ShowMediumBanner();
}

void ReportLevelStart(int level) {
  if (GaAnalyticsManager::instance) GaAnalyticsManager::instance->LevelStart(level);
}
}  // namespace services

// ---- helpers ----

namespace {
// Must stay far below the wiper's step of 2 degrees, or the blade would turn back a step early.
constexpr float kAngleSlack = 0.01f;
// Null is skipped here and in the helpers below, so a scene that lacks a picture or a sound needs
// no checks at the calls.
void Show(Component* c, bool on) {
  if (c) c->gameObject()->SetActive(on);
}
void Show(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
void Place(Component* c, float x, float y, float depth) {
  if (c) c->transform()->set_position({x, y, depth});
}
void SetDepth(Component* c, float depth) {
  if (!c) return;
  Vector3 p = c->transform()->position();
  c->transform()->set_position({p.x, p.y, depth});
}
void Play(AudioSource* s, bool loop) {
  if (!s) return;
  s->loop = loop;
  s->Play();
}
// 0 becomes 1, 1 becomes 0, anything else stays.
void ToggleKey(const char* key) {
  int v = PlayerPrefs::GetInt(key);
  if (v == 0)
    PlayerPrefs::SetInt(key, 1);
  else if (v == 1)
    PlayerPrefs::SetInt(key, 0);
}
}  // namespace

std::string InGameManager::FormatTimer(float seconds) {
  // A time span of whole milliseconds; its minutes and seconds components truncate toward zero.
  long long ms = std::llround(static_cast<double>(seconds) * 1000.0);
  // Hours are dropped: 95.5 s is 95500 ms and gives 01:35, while 3661 s is 61 minutes, wraps to 1
  // and gives 01:01.
  long long minutes = (ms / 60000) % 60;
  long long secs = (ms / 1000) % 60;
  // The sign is printed apart from the padded digits, so -1 becomes "-01"; padding the signed
  // number to two places would give "-1".
  auto d2 = [](long long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, v < 0 ? "-%02lld" : "%02lld", std::llabs(v));
    return std::string(buf);
  };
  return d2(minutes) + ":" + d2(secs);
}

// A press also starts the spring animation, so this is more than a query: ask once per button and
// frame. Where a caller tests a lock after it, the button still springs although the press is
// ignored.
bool InGameManager::Pressed(Picture* p) {
  if (!p || !ScreenButtonPressed(*p)) return false;
  // The button springs back from nothing to its size.
  Tween::ScaleFrom(p->gameObject(), Tween::Hash("scale", Vector3(-0.01f, -0.01f, 1.f), "time", 0.4f));
  return true;
}

void InGameManager::ShowDriving(bool show) {
  for (Picture* p : {camSymbol, horn, hazard, speedoMeter, leftIndicator, rightIndicator, wiper, drive, reverse})
    Show(p, show);
}

void InGameManager::ShowPlayHud(bool show) {
  Show(pauseButton, show);
  ShowDriving(show);
  Show(timer, show);
  Show(healthPop, show);
  Show(mobileController, show);
}

// Both layouts give a picture the same depth and differ only in place. tut_1 starts at 8, above
// the board's 7, and the other pages at 4, below it; TutorialNext later swaps these depths.
void InGameManager::LayoutTutorial(bool running) {
  if (running) {
    Place(tutBoard, 0.25f, 0.2f, 7);
    Place(tut_1, 0.3f, 0.4f, 8);
    Place(tut_2, 0.3f, 0.42f, 4);
    Place(tut_3, 0.27f, 0.4f, 4);
    Place(tut_4, 0.29f, 0.43f, 4);
    Place(tut_next, 0.45f, 0.275f, 9);
    Place(tut_gotit, 0.45f, 0.275f, 9);
  } else {
    Place(tutBoard, 0.2f, -1.5f, 7);
    Place(tut_1, 0.3f, -1.5f, 8);
    Place(tut_2, 0.3f, -1.5f, 4);
    Place(tut_3, 0.27f, -1.5f, 4);
    Place(tut_4, 0.29f, -1.5f, 4);
    Place(tut_next, 0.68f, -1.5f, 9);
    Place(tut_gotit, 0.45f, -1.5f, 9);
  }
}

// Start calls this even when the tutorial hides the HUD, so the controls are already in place when
// Update first shows them.
void InGameManager::LayoutHud() {
  Place(pauseButton, 0.05f, 0.845f, 0);
  Place(camSymbol, 0.88f, 0.86f, 0);
  Place(horn, 0.88f, 0.58f, 0);
  Place(hazard, 0.05f, 0.695f, 0);
  Place(speedoMeter, 0.325f, 0.f, 5);
  Place(leftIndicator, 0.01f, 0.545f, 0);
  Place(rightIndicator, 0.11f, 0.545f, 0);
  Place(wiper, 0.88f, 0.72f, 0);
  Place(drive, 0.88f, 0.44f, 0);
  Place(reverse, 0.88f, 0.3f, 0);
  Place(timer, 0.607f, 0.065f, 8);
  Place(healthBG, 0.65f, 0.8f, 4);
  Place(bar_1, 0.699f, 0.815f, 8);
  Place(bar_2, 0.746f, 0.815f, 8);
  Place(bar_3, 0.79f, 0.815f, 8);
}

// ---- lifecycle ----

void InGameManager::Awake() {
  Application::targetFrameRate = 20;
  Show(pauseScreen, false);
  // The value is static and outlives the scene; without the reset a new level would start with the
  // last level's camera choice while Start hides driverView.
  camSelection = 0;
}

void InGameManager::Start() {
  services::ShowBanner();
  services::RunPageActions(services::kPageInGame, 1, 0);
  services::ReportLevelStart(PlayerPrefs::GetInt("SelectLevel"));
  Screen::fullScreen = true;
  wiper_2 = GameObject::Find("Wiper");
  // These keys outlive the scene. A "Health" of 3 left from a lost level would load "LevelFailed"
  // again in the first Update.
  for (const char* key : {"Health", "Drive", "RightIndicator", "LeftIndicator", "Hazard", "Wiper"})
    PlayerPrefs::SetInt(key, 0);

  // The first active level decides, its index picking the entry of kLevelTime. An active free ride
  // is tested afterwards and so overrides the level's time.
  for (size_t i = 0; i < levels.size() && i < 30; ++i)
    if (levels[i] && levels[i]->activeInHierarchy()) {
      time = kLevelTime[i];
      break;
    }
  if (freeRide && freeRide->activeInHierarchy()) time = kFreeRideTime;

  allTextures = gameObject()->GetComponentsInChildren<Picture>(true);
  // The authored rectangle scaled by width ÷ 1280 and height ÷ 800; the picture keeps its design
  // size, so it keeps the rule when the screen changes shape later (the switch to full screen).
  for (Picture* p : allTextures)
    DesignLayout::Apply(*p, p->pixelInset.width * DesignLayout::kWidth / buildTexPageWidth,
                        p->pixelInset.height * DesignLayout::kHeight / buildTexPageHeight);

  Show(drive_close, false);
  Show(drive_popUp, false);
  Show(drive_arrow, false);

  // The tutorial runs until its last button stores 1 in "Started"; later levels go straight to the
  // HUD.
  if (PlayerPrefs::GetInt("Started") != 0) {
    ShowPlayHud(true);
    for (Picture* p : {tutBoard, tut_1, tut_2, tut_3, tut_4, tut_next, tut_gotit}) Show(p, false);
    LayoutTutorial(false);
  } else {
    ShowPlayHud(false);
    LayoutTutorial(true);
    for (Picture* p : {tutBoard, tut_1, tut_2, tut_3, tut_4, tut_next}) Show(p, true);
    // tut_gotit lies on the same spot and depth as tut_next, so one of them has to be hidden;
    // TutorialNext swaps them on the last page.
    Show(tut_gotit, false);
  }

  LayoutHud();
  if (timer) timer->fontSize = Screen::width / 46;
  Show(driverView, false);
  Invoke("SoundsOn", 1.f);
}

void InGameManager::Update() {
  // 1. The wiper blade sweeps between 50 and 110 degrees while the wipers run.
  if (wiper_2) {
    Transform* t = wiper_2->transform();
    Vector3 e = t->localEulerAngles();
    // With the wipers off the blade is parked at 50, which is also the end that sets rot1_true, so
    // the next run starts with an upward sweep.
    if (PlayerPrefs::GetInt("Wiper") != 1) {
      e.z = 50.f;
    } else {
      // Angles read back carry rounding (50 comes back as 50.00001): turn within a hair of the ends.
      if (e.z <= 50.f + kAngleSlack) {
        rot1_true = true;
        rot2_true = false;
      } else if (e.z >= 110.f - kAngleSlack) {
        rot1_true = false;
        rot2_true = true;
      }
      // Between the ends the two flags keep the direction. The step is per frame, not per second:
      // 60 degrees take 30 frames, 1.5 s at the 20 frames a second set in Awake.
      if (rot1_true) e.z += 2.f;
      if (rot2_true) e.z -= 2.f;
    }
    t->set_localEulerAngles(e);
  }

  // 2. Lamp buttons show what the bus's lamps do.
  if (rightIndicator) rightIndicator->texture = PlayerPrefs::GetInt("RightIndicator") == 1 ? right_Tex_2 : right_Tex_1;
  if (leftIndicator) leftIndicator->texture = PlayerPrefs::GetInt("LeftIndicator") == 1 ? left_Tex_2 : left_Tex_1;
  if (hazard) hazard->texture = PlayerPrefs::GetInt("Hazard") == 1 ? hazard_Tex_2 : hazard_Tex_1;

  // 3, 4. The clock.
  PlayerPrefs::SetFloat("Time", time);
  if (time > 0.f) DisplayTimer();

  // 5. Gear.
  if (Pressed(drive)) PlayerPrefs::SetInt("Drive", 0);
  if (Pressed(reverse)) PlayerPrefs::SetInt("Drive", 1);

  // 6. Pause.
  bool backKey = Input::GetKeyDown(KeyCode::Escape);
  // Escape counts only while the pause button is showing, so it does nothing on the pause screen,
  // in the tutorial or under the free-ride panel, where step 7 hides that button.
  bool pauseActive = pauseButton && pauseButton->gameObject()->activeInHierarchy();
  if (Pressed(pauseButton) || (backKey && pauseActive)) {
    PlayerPrefs::SetInt("Pause", 1);
    services::ShowMediumBanner();
  }

  // 7. Playing, paused, or the HUD withheld (free-ride panel, tutorial).
  int P = PlayerPrefs::GetInt("Pause");
  // The panel is switched in step 16, further down, so this sees its state from the frame before.
  // "Pause" was written just above and takes effect at once.
  bool F = freeRidePop && freeRidePop->gameObject()->activeSelf();
  int S = PlayerPrefs::GetInt("Started");
  // Repeated every frame, so the HUD and the time scale come back by themselves once "Pause" is 0
  // again. The test of F matters: without it this branch would restart the time that step 16 stops
  // for the free-ride panel.
  if (P == 0 && !F && S >= 1) {
    ShowPlayHud(true);
    Show(pauseScreen, false);
    Time::timeScale = 1.f;
  } else if (P == 1 && !F) {
    Show(pauseButton, false);
    ShowDriving(false);
    Show(pauseScreen, true);
    AudioListener::volume = 0.f;
    Time::timeScale = 0.f;
    Show(healthPop, false);
    Show(mobileController, false);
    Show(timer, false);
  } else if (P == 0 && (F || S == 0)) {
    ShowPlayHud(false);
  }

  // 8. The one-time drive hint after the first pick-up.
  if (P == 0 && PlayerPrefs::GetInt("DrivePop") == 1) {
    Show(pauseButton, false);
    ShowDriving(false);
    Show(healthPop, false);
    Show(mobileController, false);
    Show(drive_close, true);
    Show(drive_popUp, true);
    Show(drive_arrow, true);
    // Moving the key from 1 to 2 keeps this block from running again in the next frame.
    PlayerPrefs::SetInt("DrivePop", 2);
    Time::timeScale = 0.f;
  }

  // 9.
  if (Pressed(drive_close)) {
    Time::timeScale = 1.f;
    Show(pauseButton, true);
    ShowDriving(true);
    Show(healthPop, true);
    Show(mobileController, true);
    Show(drive_close, false);
    Show(drive_popUp, false);
    Show(drive_arrow, false);
  }

  // 10 to 14. Lamps, wipers, horn, camera.
  if (Pressed(leftIndicator)) ToggleKey("LeftIndicator");
  if (Pressed(rightIndicator)) ToggleKey("RightIndicator");
  if (Pressed(wiper)) {
    Sounds* bank = Sounds::soundsNew;
    // The wiper does not use ToggleKey because its picture and its looping sound have to change
    // together with the key.
    int w = PlayerPrefs::GetInt("Wiper");
    if (w == 0) {
      wiper->texture = wiper_Tex_2;
      if (bank) Play(bank->wiper, true);
      PlayerPrefs::SetInt("Wiper", 1);
    } else if (w == 1) {
      if (bank && bank->wiper) {
        bank->wiper->Stop();
        bank->wiper->loop = false;
      }
      PlayerPrefs::SetInt("Wiper", 0);
      wiper->texture = wiper_Tex_1;
    }
  }
  if (Pressed(hazard)) ToggleKey("Hazard");
  if (Pressed(horn) && Sounds::soundsNew && Sounds::soundsNew->busHorn) Sounds::soundsNew->busHorn->Play();
  if (Pressed(camSymbol)) CameraCycle();

  // 15. Health bars: one goes with each counted crash; the third ends the level.
  switch (PlayerPrefs::GetInt("Health")) {
    case 0:
      Show(bar_1, true);
      Show(bar_2, true);
      Show(bar_3, true);
      break;
    case 1:
      Show(bar_1, true);
      Show(bar_2, true);
      Show(bar_3, false);
      break;
    case 2:
      Show(bar_1, true);
      Show(bar_2, false);
      Show(bar_3, false);
      break;
    case 3:
      Show(bar_1, false);
      Show(bar_2, false);
      Show(bar_3, false);
      SceneManager::LoadScene("LevelFailed");
      break;
    default:
      break;
  }

  // 16. Time up.
  if (freeRide && freeRide->activeInHierarchy()) {
    // The limit is 1 s, not 0, because the clock drops fractions: going from 1.04 to 0.99 it
    // changes from 00:01 to 00:00, and the drive ends in that same frame.
    bool up = time <= 1.f;
    Show(freeRidePop, up);
    Show(yes, up);
    Show(no, up);
    if (up) Time::timeScale = 0.f;
  } else {
    Show(freeRidePop, false);
    Show(yes, false);
    Show(no, false);
    if (time <= 1.f) SceneManager::LoadScene("LevelFailed");
  }

  // 17, 18. The free-ride panel's answers.
  if (Pressed(yes)) {
    Time::timeScale = 1.f;
    // A level scene started without the loading screen has no name stored: play this scene again.
    std::string again = Loading::levelName.empty() ? SceneManager::GetActiveScene().name() : Loading::levelName;
    SceneManager::LoadScene(again);
  }
  if (Pressed(no)) {
    // Step 16 has set the time scale to 0, so it is put back before the next scene is asked for.
    Time::timeScale = 1.f;
    Menu::menuNumber = 1;
    SceneManager::LoadScene("MenuManager");
  }

  // 19, 20. Tutorial.
  if (Pressed(tut_next) && !isClicked) {
    ++nextTutorial;
    TutorialNext();
    isClicked = true;
    Invoke("ClickedTrue", 0.2f);
  }
  if (Pressed(tut_gotit) && !isClicked) {
    // Step 7 has already read "Started" in this frame, so the HUD appears in the next one.
    PlayerPrefs::SetInt("Started", 1);
    for (Picture* p : {tutBoard, tut_1, tut_2, tut_3, tut_4, tut_next, tut_gotit}) Show(p, false);
  }
}

// ---- operations ----

void InGameManager::SoundsOn() {
  Sounds* bank = Sounds::soundsNew;
  if (!bank) return;
  Play(bank->cityTraffic, true);
  Play(bank->playBG, true);
}

void InGameManager::CamMode() { isCamMode = false; }

// The time runs down even when there is no timer text to write to. Update calls this only while
// time is above 0.
void InGameManager::DisplayTimer() {
  time -= Time::deltaTime;
  timeSpan = std::chrono::milliseconds(std::llround(static_cast<double>(time) * 1000.0));
  timerString = FormatTimer(time);
  if (timer) timer->text = timerString;
}

void InGameManager::TutorialNext() {
  // A row is a tutorial page and a column one of the four pictures: the page's own picture gets 8
  // and the rest 4, which puts them below the board's 7.
  float depths[4][4] = {{8, 4, 4, 4}, {4, 8, 4, 4}, {4, 4, 8, 4}, {4, 4, 4, 8}};
  // Keeps the row index within 0 to 3; a count outside 1 to 4 changes nothing.
  if (nextTutorial < 1 || nextTutorial > 4) return;
  const float* d = depths[nextTutorial - 1];
  SetDepth(tut_1, d[0]);
  SetDepth(tut_2, d[1]);
  SetDepth(tut_3, d[2]);
  SetDepth(tut_4, d[3]);
  if (nextTutorial == 4) {
    Show(tut_next, false);
    Show(tut_gotit, true);
  }
}

// Ends the lock by setting isClicked to false, despite the name.
void InGameManager::ClickedTrue() { isClicked = false; }

// Steps camSelection through 0, 1, 2, 3 and back to 0, with driverView shown only at 1. After a
// change isCamMode ignores further presses for half a second, until CamMode clears it.
void InGameManager::CameraCycle() {
  if (isCamMode) return;
  switch (camSelection) {
    case 0:
      Show(driverView, true);
      camSelection = 1;
      break;
    case 1:
      Show(driverView, false);
      camSelection = 2;
      break;
    case 2:
      Show(driverView, false);
      camSelection = 3;
      break;
    case 3:
      Show(driverView, false);
      camSelection = 0;
      break;
    default:
      return;  // a mode outside the button's four is left alone
  }
  isCamMode = true;
  Invoke("CamMode", 0.5f);
}

// The strings must match those given to Invoke above, so renaming an operation means changing
// both.
void InGameManager::RegisterOperations(OperationTable<InGameManager>& t) {
  t.Add("SoundsOn", &InGameManager::SoundsOn);
  t.Add("CamMode", &InGameManager::CamMode);
  t.Add("DisplayTimer", &InGameManager::DisplayTimer);
  t.Add("TutorialNext", &InGameManager::TutorialNext);
  t.Add("ClickedTrue", &InGameManager::ClickedTrue);
}

}  // namespace game
