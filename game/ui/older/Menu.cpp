/*
 * Runs the older menu scene as a set of pages (main, levels, free ride, buses, settings) that
 * slide in and out over one camera view. Awake prepares the save and the daily bonus, Start parks
 * the pages off screen and opens the one menuNumber asks for, and Update handles taps, level-set
 * arrows and the camera. A page change slides the old page out and uses Invoke to bring the next
 * in after a delay, while flags such as menuActive, levelSelActive, busSelectionTrue and
 * settingsActive tell which page takes input. Choices pass to the other scenes through
 * PlayerPrefs, so the key names and number ranges written here are shared with them.
 */
#include "game/ui/older/Menu.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Tween.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Loading.h"
#include "game/services/AdManager.h"
#include "game/ui/MenuNew.h"
#include "game/ui/older/Interface.h"
#include "game/ui/older/OlderLook.h"
#include "game/world/Sounds.h"

namespace game {
using namespace engine;
using namespace older;

namespace {
constexpr const char* kPublisherSearch = "market://search?q=pub:quillon";
constexpr float kPage = 0.75f;  // seconds every page element takes to slide

int Key(const char* k) { return PlayerPrefs::GetInt(k); }
// Keys count buses from 1 while busSelector counts from 0: index 2 gives "BusStatus3".
std::string BusKey(int index) { return "BusStatus" + std::to_string(index + 1); }
}  // namespace

Menu::Menu() {
  // The date is taken once, here; GiveDailyBonus works from this value and does not read the clock
  // again.
  currentdate = prevdate = UtcClock::Now();
  CurLevelSet = 1;
}

// "Unlock_Levels" holds the highest open level, counted from 1, so the completed count is one
// less: a stored 5 means 4 completed. A missing key or a stored 0 gives 0.
int Menu::LevelsCompleted() {
  if (!PlayerPrefs::HasKey("Unlock_Levels")) return 0;
  return std::max(0, Key("Unlock_Levels") - 1);
}

// The position in this list is the day index 0 to 6 used by "DayBonus", ClaimDay and the highlight
// in Start, so the order matters.
std::vector<Menu::Picture*> Menu::DayPictures() const { return {day1, day2, day3, day4, day5, day6, day7}; }

// The coin and level texts are not pictures, so EnableQuit and DisableQuit switch those two
// separately.
std::vector<Menu::Picture*> Menu::MainPageElements() const {
  return {start_Achievement, start_Career,  start_Facebook, start_FreeRide, start_LeaderBoard,
          start_MoreGames,   start_Settings, start_TopBar,   googleSignIn};
}

void Menu::Click() {
  if (Sounds::soundsNew && Sounds::soundsNew->button) Sounds::soundsNew->button->Play();
}

// ---- creation ----

void Menu::Awake() {
  // The save's first start, as the live menu does it: level 1 is always open.
  if (!PlayerPrefs::HasKey("Unlock_Levels")) PlayerPrefs::SetInt("Unlock_Levels", 1);
  // Runs after the first-start default above, so that the locks are drawn from a valid count.
  CheckLevels();
  // The first bus is marked owned at each start, so there is a bus to play with even on an empty
  // save.
  PlayerPrefs::SetInt("BusStatus1", 1);
  busSelector = 0;
  // Must come before Start, which reads checktimebonus to choose between the bonus board and the
  // main page.
  GiveDailyBonus();
  busSelector = Key("SelectBus");
  if (busSelector < 0 || busSelector > 9) busSelector = 0;  // a save from elsewhere shows the first bus
}

void Menu::Start() {
  // Three levels make a set, and the page opens on the set of the next level: 4 completed gives 4
  // / 3 + 1 = 2. With 30 completed the sum is 11, so the clamp below holds it to the last existing
  // set.
  CurLevelSet = LevelsCompleted() / 3 + 1;
  if (!LevelSets.empty()) CurLevelSet = std::clamp(CurLevelSet, 1, static_cast<int>(LevelSets.size()));
  // Clears what a finished level left behind; a "Health" of 3 is what LevelFailed takes as a
  // crash.
  PlayerPrefs::SetInt("Health", 0);
  PlayerPrefs::SetInt("Pause", 0);

  allTextures = gameObject()->GetComponentsInChildren<Picture>(true);
  for (Picture* p : allTextures) GuiTextureSizer(p, p->pixelInset.width, p->pixelInset.height);
  // Switches the level sets off before any page is opened; case 2 below turns the current one on
  // again, so this has to come first.
  DeTweenLevelSelection();

  const int n = LevelsCompleted();
  // Turns completed levels into the number in the top bar: 4 to 27 give n / 4 + 1, so 4 shows 2
  // and 27 shows 7, and 28 to 30 show 8 to 10. Below 4 shown stays 0 and the text is left as it
  // is.
  int shown = 0;
  if (n >= 4 && n <= 27) shown = n / 4 + 1;
  else if (n >= 28 && n <= 30) shown = n - 20;
  if (shown && start_PresentLevel) start_PresentLevel->text = std::to_string(shown);

  // The pages go to their parked places before the switch below starts sliding one of them in;
  // done afterwards, this would move that page back off screen.
  MenuPostion();
  LevelsPosition();
  BusesPosition();
  FreeRidePosition();
  SettingsPosition();
  Invoke("CameraMovementTrue", 2.f);

  auto hideTitle = [this] {
    for (Picture* p : {title_Page, Menutitle})
      if (p) p->color = OldTint(0.5f, 0.5f, 0.5f, 0.f);
  };
  // 0 is the plain start with title and possibly the bonus board, 1 opens the main page at once,
  // and 2 opens the level page. LevelFailed sets 1 for Home and 2 for the back key.
  switch (menuNumber) {
    case 0:
      if (checktimebonus) {
        ShowBonusBoard(true);
        checktimebonus = false;  // the main page comes in when the bonus is claimed
      } else {
        ShowBonusBoard(false);
        Invoke("TweeningMenu", 1.f);
      }
      Invoke("TitlePage", 1.f);
      break;
    case 1:
      hideTitle();
      TweeningMenu();
      ShowBonusBoard(false);
      break;
    case 2:
      ShowBonusBoard(false);
      hideTitle();
      // The level page needs just the top bar with its two texts, so the main page's buttons stay
      // parked.
      MainPageIn(false);
      TweenLevelSelection();
      break;
    default:
      break;
  }
  Show(quitPopUp, false);
  Show(yes, false);
  Show(no, false);
  CheckAllLocks();

  // The day due is drawn at alpha 0.5 and the other six at 0.2. A stored index outside 0 to 6
  // leaves the colours untouched.
  const int k = Key("DayBonus");
  if (k >= 0 && k <= 6) {
    auto days = DayPictures();
    for (int d = 0; d < 7; ++d)
      if (days[static_cast<size_t>(d)]) days[static_cast<size_t>(d)]->color = OldTint(0.5f, 0.5f, 0.5f, d == k ? 0.5f : 0.2f);
  }
  // The cursor starts at the stored scheme, so a visit to the menu keeps the player's choice.
  const int scheme = Key("Steering");
  if (scheme >= 0 && scheme <= 2) steering_Number = scheme;
  // Also applies the stored music and sound settings, so the volumes are right before the settings
  // page is ever opened.
  SteeringSelection();
}

void Menu::GuiTextureSizer(Picture* element, float w, float h) {
  SizeForScreen(element, w, h, buildTexPageWidth, buildTexPageHeight);
}

void Menu::CheckLevels() {
  // Lock i goes away once i levels are completed, the same rule ButtonAction uses for tile i. With
  // 2 completed, locks 0 to 2 are hidden and lock 3 shows.
  const int n = LevelsCompleted();
  for (size_t i = 0; i < locks.size(); ++i) Show(locks[i], n < static_cast<int>(i));
}

// The seven-day board. "TotalDays" keeps the calendar day (days since 1970, UTC) of the last grant,
// "TodayDate" and "DayBonus" the day index granted, "TrueDay" the index that follows it. A grant on
// the next calendar day moves one day on the board; a missed day starts the board again at day 1;
// a clock behind the last grant gives nothing until it has caught up, so moving the clock back and
// forth earns no extra days. A bonus granted but not claimed is offered again on the same day.
void Menu::GiveDailyBonus() {
  const long long today = UtcClock::DayNumber(currentdate);
  int k = 0;
  if (PlayerPrefs::HasKey("TotalDays")) {
    const long long last = Key("TotalDays");
    // The clamp keeps the difference within int range before the cast, whatever day number the
    // save holds.
    differentDate = static_cast<int>(std::clamp<long long>(today - last, -1000000, 1000000));
    if (differentDate == 0) {
      // The two keys differ between grant and claim. A grant of day 2 stores "DayBonus" 2 and
      // "TrueDay" 3; ClaimDay then raises "DayBonus" to 3, and the match means nothing is left to
      // claim today.
      checktimebonus = Key("DayBonus") != Key("TrueDay");
      return;
    }
    if (differentDate < 0) return;
    if (differentDate == 1) {
      // Example: last grant on day number 100. On 101 the stored next index is used; on 103 the
      // difference is 3 and k stays 0, as it does with no earlier grant.
      k = Key("TrueDay");
      if (k < 0 || k > 6) k = 0;
    }
  }
  PlayerPrefs::SetInt("DayBonus", k);
  PlayerPrefs::SetInt("TodayDate", k);
  // After the seventh day the index returns to 0, and ClaimDay wraps "DayBonus" the same way so
  // that the two still match after a claim.
  PlayerPrefs::SetInt("TrueDay", k == 6 ? 0 : k + 1);
  PlayerPrefs::SetInt("TotalDays", static_cast<int>(today));
  checktimebonus = true;
}

void Menu::ShowBonusBoard(bool show) {
  Show(dayBg, show);
  for (Picture* d : DayPictures()) Show(d, show);
}

// k must be 0 to 6, as it indexes the coin table. Start held the main page back while the board
// was up, so this brings it in; moving "DayBonus" on to the next index is what marks the day as
// claimed.
void Menu::ClaimDay(int k) {
  Click();
  const int coins = Key("Total_Coins") + kDayCoins[k];
  PlayerPrefs::SetInt("Total_Coins", coins);
  if (start_TotalCoins) start_TotalCoins->text = std::to_string(coins);
  ShowBonusBoard(false);
  TweeningMenu();
  PlayerPrefs::SetInt("DayBonus", k == 6 ? 0 : k + 1);
}

// ---- main page ----

void Menu::TitlePage() {
  // Each fade reaches alpha 0 on its own time. Start calls this after 1 second, so the slower one
  // ends about 1 + 0.05 + 3 = 4.05 seconds into the scene.
  if (title_Page)
    Tween::FadeTo(title_Page->gameObject(), Tween::Hash("alpha", 0.f, "time", 2.f, "delay", 0.05f));
  if (Menutitle) Tween::FadeTo(Menutitle->gameObject(), Tween::Hash("alpha", 0.f, "time", 3.f, "delay", 0.05f));
}

// The top bar and its two texts slide in on both paths; withButtons false stops there.
void Menu::MainPageIn(bool withButtons) {
  Slide(start_TopBar, "y", 0.76f, kPage, 0.05f, "easeOutBack");
  Slide(start_TotalCoins, "y", 0.905f, kPage, 0.05f, "easeOutBack");
  Slide(start_PresentLevel, "y", 0.97f, kPage, 0.05f, "easeOutBack");
  if (!withButtons) return;
  Slide(start_Facebook, "x", 0.02f, kPage, 0.1f, "easeOutBack");
  Slide(start_Career, "y", 0.17f, kPage, 0.15f, "easeInOutBack");
  Slide(start_FreeRide, "y", 0.05f, kPage, 0.15f, "easeInOutBack");
  Slide(googleSignIn, "x", 0.02f, kPage, 0.15f, "easeInOutBack");
  Slide(start_Achievement, "x", 0.05f, kPage, 0.2f, "easeOutBack");
  Slide(start_LeaderBoard, "x", 0.15f, kPage, 0.25f, "easeOutBack");
  Slide(start_Settings, "x", 0.85f, kPage, 0.35f, "easeOutBack");
  Slide(start_MoreGames, "x", 0.75f, kPage, 0.4f, "easeOutBack");
}

void Menu::TweeningMenu() {
  MainPageIn(true);
  // The flag turns on while the last buttons are still moving (0.4 delay + 0.75 = 1.15 seconds),
  // which is why BackKey also checks that the Career button has settled.
  Invoke("activemenu", 0.7f);
}

void Menu::DeTweeningMenu() {
  // Cleared first, so Settings and the back key's quit question are refused while the page leaves.
  // The top bar, coins and level number are not moved out: they stay in view on the pages that
  // follow.
  menuActive = false;
  Slide(start_Facebook, "x", -1.f, kPage, 0.4f, "easeInBack");
  Slide(start_Career, "y", -1.5f, kPage, 0.35f, "easeInBack");
  Slide(start_FreeRide, "y", -1.5f, kPage, 0.35f, "easeInBack");
  Slide(googleSignIn, "x", -1.f, kPage, 0.15f, "easeInOutBack");
  Slide(start_Achievement, "x", -1.5f, kPage, 0.3f, "easeInBack");
  Slide(start_LeaderBoard, "x", -1.5f, kPage, 0.25f, "easeInBack");
  Slide(start_Settings, "x", 1.5f, kPage, 0.15f, "easeInBack");
  Slide(start_MoreGames, "x", 1.5f, kPage, 0.1f, "easeInBack");
}

void Menu::activemenu() {
  menuActive = true;
  // Career and Free Ride block each other from the tap until the main page is in again, so a quick
  // tap on both cannot queue two pages.
  freerideCLicked = false;
  CareerCLicked = false;
}

// Parks the main page off screen. A slide moves one axis, so the other coordinate given here is
// already the final one: Career waits at x 0.4 and later moves in y alone. Changing a button's
// resting place may therefore need an edit both here and in MainPageIn.
void Menu::MenuPostion() {
  Place(start_TopBar, 0.f, 1.5f, 5);
  Place(start_TotalCoins, 0.84f, 1.5f, 6);
  Place(start_PresentLevel, 0.28f, 1.5f, 6);
  Place(start_Facebook, -1.f, 0.75f, 6);
  Place(start_Career, 0.4f, -1.5f, 6);
  Place(start_FreeRide, 0.4f, -1.5f, 6);
  Place(googleSignIn, -1.f, 0.64f, 6);
  Place(start_Achievement, -1.5f, 0.05f, 6);
  Place(start_LeaderBoard, -1.5f, 0.05f, 6);
  Place(start_Settings, 1.5f, 0.05f, 6);
  Place(start_MoreGames, 1.5f, 0.05f, 6);
  // Text sizes follow the screen width: at 1280 these come to 28 and 38.
  if (start_TotalCoins) start_TotalCoins->fontSize = Screen::width / 45;
  if (start_PresentLevel) start_PresentLevel->fontSize = Screen::width / 33;
}

// DisableQuit is the exact reverse; an element added to one must be added to the other or it will
// stay hidden or on top of the question.
void Menu::EnableQuit() {
  for (Picture* p : MainPageElements()) Show(p, false);
  Show(start_TotalCoins, false);
  Show(start_PresentLevel, false);
  Show(quitPopUp, true);
  Show(yes, true);
  Show(no, true);
}

void Menu::DisableQuit() {
  Show(quitPopUp, false);
  Show(yes, false);
  Show(no, false);
  for (Picture* p : MainPageElements()) Show(p, true);
  Show(start_TotalCoins, true);
  Show(start_PresentLevel, true);
}

// ---- level page ----

void Menu::LevelsPosition() {
  Place(levels_selectLevelBoard, -1.5f, 0.12f, 6);
  Place(levelselTitle, 1.5f, 0.83f, 8);
  if (levelselTitle) levelselTitle->fontSize = Screen::width / 35;
}

// Serves both for opening the page and for redrawing it when an arrow changes CurLevelSet. Every
// set is first switched off and moved away, then the current one is brought back to the origin, so
// at most one set is active.
void Menu::TweenLevelSelection() {
  Show(LsObj, true);
  for (GameObject* set : LevelSets) {
    if (!set) continue;
    set->SetActive(false);
    set->transform()->set_position({0.f, 1000.f, 0.f});
  }
  // CurLevelSet counts from 1. A value of 0 would wrap to a huge index here and fail the size
  // check, leaving no set shown.
  const size_t cur = static_cast<size_t>(CurLevelSet - 1);
  if (cur < LevelSets.size() && LevelSets[cur]) {
    LevelSets[cur]->SetActive(true);
    LevelSets[cur]->transform()->set_position({0.f, 0.f, 0.f});
  }
  Slide(levels_selectLevelBoard, "x", 0.125f, kPage, 0.25f, "easeOutBack");
  Slide(levelselTitle, "x", 0.41f, kPage, 0.3f, "easeOutBack");
  // Tiles and arrows start to answer after half a second, when test sets levelSelActive.
  Invoke("test", 0.5f);
}

void Menu::DeTweenLevelSelection() {
  // Turned off at once so that a second tap cannot start another level while the page slides out.
  levelSelActive = false;
  for (GameObject* set : LevelSets) {
    if (!set) continue;
    set->SetActive(false);
    set->transform()->set_position({0.f, 1000.f, 0.f});
  }
  Show(LsObj, false);
  Slide(levels_selectLevelBoard, "x", -1.5f, kPage, 0.25f, "easeInBack");
  Slide(levelselTitle, "x", 1.5f, kPage, 0.3f, "easeInBack");
}

// Called by name through Invoke from TweenLevelSelection.
void Menu::test() { levelSelActive = true; }

void Menu::LevelSetArrows() {
  // Paging stops at both ends instead of wrapping: the first set has no previous one and the last
  // no next one.
  if (!Input::GetMouseButtonDown(0) || !levelSelActive) return;
  if (Tapped(LSNext) && CurLevelSet < static_cast<int>(LevelSets.size())) {
    ++CurLevelSet;
    TweenLevelSelection();
  } else if (Tapped(LSprev) && CurLevelSet > 1) {
    --CurLevelSet;
    TweenLevelSelection();
  }
}

// tile counts from 0 and "SelectLevel" from 1, so tile 4 stores level 5. selectBus starts the
// camera towards the buses at once, while the bus page itself waits until the level page has gone
// (0.3 delay + 0.75 = 1.05 seconds, within the 1.2).
void Menu::StartCareerLevel(int tile) {
  Click();
  selectBus = true;
  DeTweenLevelSelection();
  Invoke("TweenBusSelection", 1.2f);
  PlayerPrefs::SetInt("SelectLevel", tile + 1);
}

// ---- camera ----

void Menu::CameraMovementTrue() { cameraStartMovement = true; }
void Menu::CameraMovementFalse() { cameraStartMovement = false; }

// Moves the camera part of the remaining way to its target, so it slows down as it arrives. At
// rate 2 and 60 frames a second, t is about 0.033; the clamp keeps a long frame from overshooting.
void Menu::CameraGlide() {
  GameObject* cam = GameObject::FindWithTag("MainCamera");
  if (!cam) return;
  Transform* c = cam->transform();
  auto glide = [c](Transform* to, float rate) {
    if (!to) return;
    float t = Mathf::Clamp01(rate * Time::deltaTime);
    c->set_position(Vec::Lerp(c->position(), to->position(), t));
    c->set_rotation(Quat::Slerp(c->rotation(), to->rotation(), t));
  };
  // Tested first and clears selectMenu, so buses win if both flags are set. That is why
  // StartCareerLevel and the free-ride buttons set selectBus alone, while BackKey has to clear it
  // before asking for the menu view.
  if (selectBus) {
    cameraStartMovement = false;
    selectMenu = false;
    glide(busSelection, 2.f);
  }
  if (selectMenu) {
    cameraStartMovement = false;
    selectBus = false;
    glide(menuSelection, 2.f);
  }
  // The opening move, started 2 seconds after Start, runs at half the rate of the page changes and
  // ends when either flag above takes over.
  if (cameraStartMovement) glide(menuSelection, 1.f);
}

// ---- the frame ----

void Menu::Update() {
  // Taps come first, so the camera and the ownership check below already see this frame's choices.
  ButtonAction();
  LevelSetArrows();
  CameraGlide();
  // A bus unlocked by its videos shows as owned at once.
  if (busSelectionTrue && (Key(BusKey(busSelector).c_str()) == 1) != shownBusOwned_) CheckAllLocks();
}

void Menu::ButtonAction() {
  // Main page.
  if (Tapped(start_Career) && !freerideCLicked) {
    CareerCLicked = true;
    Click();
    // "FreeRide" is stored on the way in because BackKey reads it on the bus page to decide which
    // page to return to.
    PlayerPrefs::SetInt("FreeRide", 0);
    DeTweeningMenu();
    // The slowest button leaves in 0.4 + 0.75 = 1.15 seconds, so at 1.2 the old page is gone
    // before the next starts. The other 1.2 second waits in this class rest on the same sum.
    Invoke("TweenLevelSelection", 1.2f);
  }
  if (Tapped(start_FreeRide) && !CareerCLicked) {
    freerideCLicked = true;
    Click();
    DeTweeningMenu();
    PlayerPrefs::SetInt("FreeRide", 1);
    Invoke("TweenFreeRideSelection", 1.2f);
  }
  if (Tapped(start_Settings) && menuActive) {
    Click();
    DeTweeningMenu();
    Invoke("TweenSettings", 1.2f);
  }
  if (Tapped(start_MoreGames)) {
    Click();
    AddressOpener::Open(kPublisherSearch);
  }
  if (Tapped(start_Achievement)) {
    Log::Write("Achievement");
    if (AdManager::instance) AdManager::instance->ShowAchievements();
  }
  if (Tapped(start_LeaderBoard) || Tapped(googleSignIn)) {
    Click();
    if (AdManager::instance) AdManager::instance->ShowLeaderBoards();
  }
  if (Tapped(start_Facebook)) {
    Click();
    if (AdManager::instance) AdManager::instance->FacebookShare(0);
  }
  if (Tapped(yes)) Application::Quit();
  if (Tapped(no)) {
    Click();
    DisableQuit();
  }

  // The bonus board: only the highlighted day can be claimed, and only once.
  {
    auto days = DayPictures();
    const int due = Key("DayBonus");
    for (int k = 0; k < 7; ++k)
      if (k == due && Tapped(days[static_cast<size_t>(k)])) {
        ClaimDay(k);
        break;
      }
  }

  // Level tiles: tile i is open with i levels completed.
  if (levelSelActive) {
    // Tile i belongs to set i / 3, so tiles 3 to 5 are in the second set. A tile counts just while
    // its own set is active.
    const int done = LevelsCompleted();
    for (size_t i = 0; i < levels.size(); ++i) {
      const size_t set = i / 3;
      bool setShown = set < LevelSets.size() && LevelSets[set] && LevelSets[set]->activeSelf();
      if (setShown && done >= static_cast<int>(i) && Tapped(levels[i])) {
        StartCareerLevel(static_cast<int>(i));
        break;
      }
    }
  }

  // Bus page.
  if (Tapped(bus_Selection_Right)) {
    Click();
    // Both arrows wrap within 0 to 9: right from 9 goes to 0, left from 0 goes to 9. CheckAllLocks
    // must follow each change, as it refreshes the model, the price and the lock state.
    busSelector = busSelector >= 9 ? 0 : busSelector + 1;
    CheckAllLocks();
  }
  if (Tapped(bus_Selection_Left)) {
    Click();
    busSelector = busSelector <= 0 ? 9 : busSelector - 1;
    CheckAllLocks();
  }
  if (Tapped(bus_Selection_Buy) && Key(BusKey(busSelector).c_str()) != 1) {
    Log::Write("UnlockBUy");
    const int coins = Key("Total_Coins");
    // bus_Actual_Cost belongs to the bus on show because CheckAllLocks set it when that bus came
    // up. Coins equal to the price are enough and leave 0; with fewer, nothing is stored.
    if (coins >= bus_Actual_Cost) {
      remainingCost = coins - bus_Actual_Cost;
      PlayerPrefs::SetInt("Total_Coins", remainingCost);
      PlayerPrefs::SetInt(BusKey(busSelector), 1);
      // Redraws the coin total and swaps the locked pictures for the owned ones.
      CheckAllLocks();
    }
  }
  if (Tapped(bus_Selection_Select) && Key(BusKey(busSelector).c_str()) == 1) {
    Click();
    // Stored from 0, as Awake reads it back into busSelector, unlike the "BusStatus" keys.
    PlayerPrefs::SetInt("SelectBus", busSelector);
    Loading::levelName = "Levels";
    SceneManager::LoadScene("Loading");
  }

  // Free-ride page: weather, then the town theme.
  {
    // The index is the stored "SkyBox" value, and TintWeather uses the same order; a change to one
    // list must be made in both.
    Picture* weather[] = {freeRide_Rain, freeRide_Snow, freeRide_Sun, freeRide_Evening};
    for (int w = 0; w < 4; ++w) {
      if (!Tapped(weather[w])) continue;
      Click();
      TintWeather(w);
      PlayerPrefs::SetInt("SkyBox", w);
      break;
    }
    // The number paired with each button is the stored "Road" value and does not follow the order
    // of the buttons on screen.
    const std::pair<Picture*, int> themes[] = {{freeRide_Hudson, 0}, {freeRide_Oakland, 2}, {freeRide_Berlin, 1}};
    for (auto [button, road] : themes) {
      if (!Tapped(button)) continue;
      Click();
      PlayerPrefs::SetInt("Road", road);
      PlayerPrefs::SetInt("FreeRide", 1);
      // The level set-up places the free-ride world only for a valid level choice.
      const int level = Key("SelectLevel");
      if (level < 1 || level > 30) PlayerPrefs::SetInt("SelectLevel", 1);
      selectBus = true;
      DeTweenFreeRideSelection();
      Invoke("TweenBusSelection", 1.2f);
      break;
    }
  }

  // Settings page: tabs and switches, while the page is in.
  if (settingsActive) {
    Picture* controlPictures[] = {settings_Left,         settings_LeftRightButtons, settings_OnOff_Sound,
                                  settings_OnOff_Sound_Btn, settings_OnOff_Music,   settings_OnOff_Music_Btn,
                                  settings_SoundsText,   settings_Steering,         settings_Tilt,
                                  settings_Right,        settings_LiveMenu};
    // The tabs swap texts by layer: the board lies at 5, so a text at 9 is in front of it and one
    // at 0 is behind it. The controls are shown or hidden instead, and on their own tab
    // SteeringSelection puts the switches back to the stored state.
    auto tab = [&](bool controls, float helpLayer, float aboutLayer) {
      Click();
      for (Picture* p : controlPictures) Show(p, controls);
      Place(settings_HelpText, 0.29f, 0.19f, helpLayer);
      Place(settings_AboutText, 0.27f, 0.27f, aboutLayer);
      if (controls) SteeringSelection();
    };
    if (Tapped(settings_Home)) tab(true, 0, 0);
    else if (Tapped(settings_Info)) tab(false, 0, 9);
    else if (Tapped(settings_QuestionMark)) tab(false, 9, 0);

    if (Shown(settings_Left) && Tapped(settings_Left)) {
      Click();
      // The number may leave 0 to 2 for a moment; SteeringSelection wraps it before storing it.
      --steering_Number;
      SteeringSelection();
    } else if (Shown(settings_Right) && Tapped(settings_Right)) {
      Click();
      ++steering_Number;
      SteeringSelection();
    }
    // A switch takes a tap on its knob or on its track.
    auto toggled = [](Picture* knob, Picture* track) {
      return (Shown(knob) && Tapped(knob)) || (Shown(track) && Tapped(track));
    };
    if (toggled(settings_OnOff_Music_Btn, settings_OnOff_Music)) {
      Click();
      // For both switches 0 means on and 1 means off, so a save that holds 0 plays sound.
      PlayerPrefs::SetInt("Music", Key("Music") == 0 ? 1 : 0);
      SteeringSelection();
    }
    if (toggled(settings_OnOff_Sound_Btn, settings_OnOff_Sound)) {
      Click();
      PlayerPrefs::SetInt("Sound", Key("Sound") == 0 ? 1 : 0);
      SteeringSelection();
    }
    if (Shown(settings_LiveMenu) && Tapped(settings_LiveMenu)) {
      Click();
      // The choice of interface and the page to open on are set before the load, so that they are
      // in place when the scene comes up.
      ChooseOlderInterface(false);
      MenuNew::Menunumber = 1;
      SceneManager::LoadScene("MenuManager");
    }
  }

  BackKey();
}

// The back key acts on a page only once it has finished moving in.
void Menu::BackKey() {
  if (!Input::GetKeyDown(KeyCode::Escape)) return;
  // The bus page is reached from both levels and free ride, so the stored "FreeRide" value picks
  // the way back. The numbers given to Settled are the end points of the matching slides, with 0
  // for x and 1 for y; if a slide's target changes, its check here must change too.
  const bool busIn = Settled(bus_Selection_Title, 1, 0.8f);
  if (busIn && Key("FreeRide") == 0) {
    selectBus = false;
    selectMenu = true;
    DeTweenBusSelection();
    Invoke("TweenLevelSelection", 1.2f);
  } else if (busIn && Key("FreeRide") == 1) {
    selectBus = false;
    selectMenu = true;
    DeTweenBusSelection();
    Invoke("TweenFreeRideSelection", 1.2f);
  } else if (Settled(freeRide_Board, 1, 0.05f)) {
    DeTweenFreeRideSelection();
    Invoke("TweeningMenu", 1.2f);
  } else if (Settled(levels_selectLevelBoard, 0, 0.125f) && levelSelActive) {
    // The only way out that waits 0.6 seconds instead of 1.2, so the main page begins to come in
    // while the level page is still leaving.
    DeTweenLevelSelection();
    Invoke("TweeningMenu", 0.6f);
    Log::Write("TweenMenu");
  } else if (Settled(settings_Board, 1, 0.1f)) {
    DeTweenSettings();
    Invoke("TweeningMenu", 1.2f);
  } else if (Shown(yes)) {
    // With the question already up, the back key answers it like No, after half a second.
    Invoke("DisableQuit", 0.5f);
  } else if (menuActive && Settled(start_Career, 1, 0.17f) && !Shown(dayBg)) {
    // On the main page the back key asks before leaving.
    EnableQuit();
  }
}

// ---- bus page ----

void Menu::BusSelection() {
  // One model at most is active: the one whose index equals busSelector.
  for (size_t i = 0; i < bus_.size(); ++i)
    if (bus_[i]) bus_[i]->SetActive(static_cast<int>(i) == busSelector);
  if (busSelector == 10) busSelector = 0;
  if (busSelector == -1) busSelector = 9;
}

// While the bus page is in, all bars lie on the same spot and the selected one is raised to layer
// 9 to cover the rest. Otherwise they wait below the screen.
void Menu::BusSelection_Speed() {
  for (size_t i = 0; i < bus_Selection_speed.size(); ++i) {
    if (busSelectionTrue)
      Place(bus_Selection_speed[i], 0.01f, 0.65f, static_cast<int>(i) == busSelector ? 9 : 7);
    else
      Place(bus_Selection_speed[i], 0.01f, -1.5f, 7);
  }
}

// Brings everything that depends on busSelector or on ownership up to date. It is called after
// each step to another bus, after a purchase, when the page opens and when Update sees the
// ownership change, and it can be repeated without harm to the stored values.
void Menu::CheckAllLocks() {
  BusSelection();
  BusSelection_Speed();
  Log::Write("CUrrentBus" + std::to_string(busSelector));
  if (start_TotalCoins) start_TotalCoins->text = std::to_string(Key("Total_Coins"));
  // Bus 0 has no price looked up, and bus_Actual_Cost keeps its earlier value; that bus is owned
  // from Awake on, so its cost is not shown.
  if (busSelector >= 1 && busSelector <= 9) bus_Actual_Cost = kBusPrices[busSelector];
  if (bus_Selection_Cost) bus_Selection_Cost->text = std::to_string(bus_Actual_Cost);
  GameObject* panels[] = {Bus2Vid, Bus2VidText, Bus3Vid, Bus3VidText, Bus4Vid, Bus4VidText};
  // Remembered for Update, which compares it with the save while the bus page is in and calls this
  // method again when they differ.
  shownBusOwned_ = Key(BusKey(busSelector).c_str()) == 1;
  // Play reads as unavailable on a locked bus (it does nothing there).
  if (bus_Selection_Select) bus_Selection_Select->color = shownBusOwned_ ? Color::white() : Color{0.55f, 0.55f, 0.55f, 0.85f};
  if (shownBusOwned_) {
    Show(bus_Selection_Locked, false);
    Show(bus_Selection_patch, false);
    Show(bus_Selection_Cost, false);
    Show(bus_Selection_Buy, false);
    Show(bus_Selection_UnLocked, true);
    for (GameObject* g : panels) Show(g, false);
  } else {
    Show(bus_Selection_Locked, true);
    Show(bus_Selection_patch, true);
    Show(bus_Selection_Cost, true);
    Show(bus_Selection_Buy, true);
    Show(bus_Selection_UnLocked, false);
    ShowVideoPanel();
  }
}

void Menu::ShowVideoPanel() {
  // Before the page is in, or for an owned bus, nothing is changed here; CheckAllLocks has already
  // hidden the panels of an owned bus.
  if (!busSelectionTrue || Key(BusKey(busSelector).c_str()) == 1) return;
  GameObject* panels[] = {Bus2Vid, Bus2VidText, Bus3Vid, Bus3VidText, Bus4Vid, Bus4VidText};
  // Panels come in pairs, picture and text: p 0 and 1 go with busSelector 1, 2 and 3 with 2, 4 and
  // 5 with 3. For other buses all six are hidden.
  for (int p = 0; p < 6; ++p) Show(panels[p], busSelector == p / 2 + 1);
}

// Parks the bus page. The lock picture and its owned counterpart share one place, since
// CheckAllLocks shows one and hides the other.
void Menu::BusesPosition() {
  Place(bus_Selection_Title, 0.3f, 1.5f, 7);
  Place(bus_Selection_Left, -1.5f, 0.4f, 8);
  Place(bus_Selection_Right, 1.5f, 0.405f, 8);
  Place(bus_Selection_Locked, 1.5f, 0.6f, 8);
  Place(bus_Selection_UnLocked, 1.5f, 0.6f, 8);
  for (Picture* bar : bus_Selection_speed) Place(bar, 0.01f, -1.5f, 7);
  Place(bus_Selection_Select, 0.82f, -1.5f, 8);
  Place(bus_Selection_patch, -1.5f, 0.2f, 8);
  Place(bus_Selection_Buy, -1.5f, 0.1f, 8);
  Place(bus_Selection_Cost, -1.5f, 0.26f, 10);
  if (bus_Selection_Cost) bus_Selection_Cost->fontSize = Screen::width / 35;
}

void Menu::TweenBusSelection() {
  // Runs while busSelectionTrue is still false, so the video panels wait for the direct
  // ShowVideoPanel call after the flag is set.
  CheckAllLocks();
  Show(getcoins, true);
  busSelectionTrue = true;
  ShowVideoPanel();  // the video offer of the shown bus comes in with the page
  Slide(bus_Selection_Title, "y", 0.8f, kPage, 0.f, "easeOutBack");
  Slide(bus_Selection_Left, "x", 0.15f, kPage, 0.1f, "easeOutBack");
  Slide(bus_Selection_Right, "x", 0.77f, kPage, 0.15f, "easeOutBack");
  Slide(bus_Selection_Locked, "x", 0.75f, kPage, 0.2f, "easeOutBack");
  Slide(bus_Selection_UnLocked, "x", 0.75f, kPage, 0.2f, "easeOutBack");
  // DeTweenBusSelection sends the bars out sideways, so each is first put back at x 0.01 below the
  // screen; without that, the slide in y would bring it up out of view.
  for (size_t i = 0; i < bus_Selection_speed.size(); ++i) {
    // The shown bus's bar rides on top of the others.
    Place(bus_Selection_speed[i], 0.01f, -1.5f, static_cast<int>(i) == busSelector ? 9 : 7);
    Slide(bus_Selection_speed[i], "y", 0.65f, kPage, 0.2f, "easeOutBack");
  }
  Slide(bus_Selection_Select, "y", 0.11f, kPage, 0.3f, "easeOutBack");
  Slide(bus_Selection_patch, "x", 0.4f, kPage, 0.3f, "easeOutBack");
  Slide(bus_Selection_Buy, "x", 0.45f, kPage, 0.3f, "easeOutBack");
  Slide(bus_Selection_Cost, "x", 0.46f, kPage, 0.3f, "easeOutBack");
}

void Menu::DeTweenBusSelection() {
  Show(getcoins, false);
  for (GameObject* g : {Bus2Vid, Bus2VidText, Bus3Vid, Bus3VidText, Bus4Vid, Bus4VidText}) Show(g, false);
  // From here on Update no longer watches the ownership, and CheckAllLocks parks the bars instead
  // of showing them.
  busSelectionTrue = false;
  Slide(bus_Selection_Title, "y", 1.5f, kPage, 0.f, "easeInBack");
  Slide(bus_Selection_Left, "x", -1.5f, kPage, 0.1f, "easeInBack");
  Slide(bus_Selection_Right, "x", 1.5f, kPage, 0.15f, "easeInBack");
  Slide(bus_Selection_Locked, "x", 1.5f, kPage, 0.2f, "easeInBack");
  Slide(bus_Selection_UnLocked, "x", 1.5f, kPage, 0.2f, "easeInBack");
  for (Picture* bar : bus_Selection_speed) Slide(bar, "x", -1.5f, kPage, 0.2f, "easeInBack");
  Slide(bus_Selection_Select, "y", -1.5f, kPage, 0.3f, "easeInBack");
  Slide(bus_Selection_patch, "x", -1.5f, kPage, 0.3f, "easeInBack");
  Slide(bus_Selection_Buy, "x", -1.5f, kPage, 0.3f, "easeInBack");
  Slide(bus_Selection_Cost, "x", -1.5f, kPage, 0.3f, "easeInBack");
}

// ---- free-ride page ----

void Menu::FreeRidePosition() {
  // The weather buttons wait to the left and move in x, the town buttons wait below and move in y;
  // the other coordinate is already final.
  Place(freeRide_Board, 0.2f, 1.5f, 5);
  Place(freeRide_Evening, -1.5f, 0.38f, 7);
  Place(freeRide_Rain, -1.5f, 0.38f, 6);
  Place(freeRide_Snow, -1.5f, 0.38f, 6);
  Place(freeRide_Sun, -1.5f, 0.38f, 6);
  Place(freeRide_Hudson, 0.225f, -1.5f, 7);
  Place(freeRide_Oakland, 0.425f, -1.5f, 7);
  Place(freeRide_Berlin, 0.625f, -1.5f, 7);
}

// The chosen weather green, the others as drawn.
void Menu::TintWeather(int chosen) {
  Picture* weather[] = {freeRide_Rain, freeRide_Snow, freeRide_Sun, freeRide_Evening};
  for (int o = 0; o < 4; ++o)
    if (weather[o])
      weather[o]->color = o == chosen ? OldTint(0.235f, 0.5f, 0.047f, 0.5f) : OldTint(0.5f, 0.5f, 0.5f, 0.5f);
}

void Menu::TweenFreeRideSelection() {
  // The page opens on the weather last chosen.
  const int sky = Key("SkyBox");
  // A stored value outside 0 to 3 leaves the tints as they are.
  if (sky >= 0 && sky <= 3) TintWeather(sky);
  Slide(freeRide_Board, "y", 0.05f, kPage, 0.f, "easeOutBack");
  Slide(freeRide_Evening, "x", 0.65f, kPage, 0.05f, "easeOutBack");
  Slide(freeRide_Rain, "x", 0.28f, kPage, 0.1f, "easeOutBack");
  Slide(freeRide_Snow, "x", 0.4f, kPage, 0.15f, "easeOutBack");
  Slide(freeRide_Sun, "x", 0.525f, kPage, 0.2f, "easeOutBack");
  Slide(freeRide_Hudson, "y", 0.095f, kPage, 0.25f, "easeOutBack");
  Slide(freeRide_Oakland, "y", 0.095f, kPage, 0.3f, "easeOutBack");
  Slide(freeRide_Berlin, "y", 0.095f, kPage, 0.35f, "easeOutBack");
}

void Menu::DeTweenFreeRideSelection() {
  // The board was first parked above the screen but leaves downwards, so on later visits it rises
  // from below.
  Slide(freeRide_Board, "y", -1.5f, kPage, 0.f, "easeInBack");
  Slide(freeRide_Evening, "x", -1.5f, kPage, 0.05f, "easeInBack");
  Slide(freeRide_Rain, "x", -1.5f, kPage, 0.1f, "easeInBack");
  Slide(freeRide_Snow, "x", -1.5f, kPage, 0.15f, "easeInBack");
  Slide(freeRide_Sun, "x", -1.5f, kPage, 0.2f, "easeInBack");
  Slide(freeRide_Hudson, "y", -1.5f, kPage, 0.25f, "easeInBack");
  Slide(freeRide_Oakland, "y", -1.5f, kPage, 0.3f, "easeInBack");
  Slide(freeRide_Berlin, "y", -1.5f, kPage, 0.35f, "easeInBack");
}

// ---- settings page ----

namespace {
// The five switch pictures, shown only while the page is in.
void PlaceSwitches(Menu& m) {
  // These pictures do not slide: they stay at their resting places and are hidden or shown by the
  // settings methods. The two knobs are put at their on position, x 0.565, until SteeringSelection
  // moves them to match the save.
  Place(m.settings_Steering, 0.592f, 0.47f, 8);
  Place(m.settings_LeftRightButtons, 0.592f, 0.47f, 8);
  Place(m.settings_Tilt, 0.583f, 0.445f, 8);
  Place(m.settings_OnOff_Sound_Btn, 0.565f, 0.3625f, 9);
  Place(m.settings_OnOff_Music_Btn, 0.565f, 0.255f, 9);
}
}  // namespace

void Menu::SettingsPosition() {
  for (Picture* p : {settings_Steering, settings_LeftRightButtons, settings_Tilt, settings_OnOff_Sound_Btn,
                     settings_OnOff_Music_Btn})
    Show(p, false);
  Place(settings_Board, 0.25f, 1.5f, 5);
  Place(settings_Home, 1.5f, 0.05f, 7);
  Place(settings_Info, 1.5f, 0.05f, 7);
  Place(settings_QuestionMark, 1.5f, 0.05f, 7);
  Place(settings_SoundsText, -1.5f, 0.25f, 8);
  Place(settings_Left, 1.5f, 0.46f, 8);
  Place(settings_Right, 1.5f, 0.46f, 8);
  Place(settings_OnOff_Sound, 1.5f, 0.355f, 8);
  Place(settings_OnOff_Music, 1.5f, 0.245f, 8);
  // The two texts start on layer 0, behind the board's 5, so the page opens on its controls.
  Place(settings_HelpText, 0.29f, 1.5f, 0);
  Place(settings_AboutText, 0.27f, 1.5f, 0);
  Place(settings_LiveMenu, -1.5f, 0.195f, 8);
  PlaceSwitches(*this);
}

void Menu::TweenSettings() {
  // Lets ButtonAction handle the tabs and switches from the first frame of the slide.
  settingsActive = true;
  for (Picture* p : {settings_Steering, settings_LeftRightButtons, settings_Tilt, settings_OnOff_Sound_Btn,
                     settings_OnOff_Music_Btn})
    Show(p, true);
  Slide(settings_Board, "y", 0.1f, kPage, 0.f, "easeOutBack");
  Slide(settings_Home, "x", 0.32f, kPage, 0.05f, "easeOutBack");
  Slide(settings_Info, "x", 0.47f, kPage, 0.1f, "easeOutBack");
  Slide(settings_QuestionMark, "x", 0.61f, kPage, 0.15f, "easeOutBack");
  Slide(settings_SoundsText, "x", 0.3f, kPage, 0.2f, "easeOutBack");
  Slide(settings_Left, "x", 0.53f, kPage, 0.25f, "easeOutBack");
  Slide(settings_Right, "x", 0.67f, kPage, 0.35f, "easeOutBack");
  Slide(settings_OnOff_Sound, "x", 0.56f, kPage, 0.4f, "easeOutBack");
  Slide(settings_OnOff_Music, "x", 0.56f, kPage, 0.45f, "easeOutBack");
  Slide(settings_HelpText, "y", 0.19f, kPage, 0.05f, "easeOutBack");
  Slide(settings_AboutText, "y", 0.27f, kPage, 0.05f, "easeOutBack");
  Slide(settings_LiveMenu, "x", 0.3f, kPage, 0.45f, "easeOutBack");
  // Run last, so that the switches shown above end up at their stored positions and layers.
  SteeringSelection();
}

void Menu::DeTweenSettings() {
  // Stops the page's taps at once. The longest slide ends after 0.45 + 0.75 = 1.2 seconds, just as
  // BackKey's wait for the main page runs out.
  settingsActive = false;
  for (Picture* p : {settings_Steering, settings_LeftRightButtons, settings_Tilt, settings_OnOff_Sound_Btn,
                     settings_OnOff_Music_Btn})
    Show(p, false);
  Slide(settings_Board, "y", 1.5f, kPage, 0.f, "easeInBack");
  Slide(settings_Home, "x", 1.5f, kPage, 0.05f, "easeInBack");
  Slide(settings_Info, "x", 1.5f, kPage, 0.1f, "easeInBack");
  Slide(settings_QuestionMark, "x", 1.5f, kPage, 0.15f, "easeInBack");
  Slide(settings_SoundsText, "x", -1.5f, kPage, 0.2f, "easeInBack");
  Slide(settings_Left, "x", 1.5f, kPage, 0.25f, "easeInBack");
  Slide(settings_Right, "x", 1.5f, kPage, 0.35f, "easeInBack");
  Slide(settings_OnOff_Sound, "x", 1.5f, kPage, 0.4f, "easeInBack");
  Slide(settings_OnOff_Music, "x", 1.5f, kPage, 0.45f, "easeInBack");
  Slide(settings_HelpText, "y", 1.5f, kPage, 0.f, "easeInBack");
  Slide(settings_AboutText, "y", 1.5f, kPage, 0.f, "easeInBack");
  Slide(settings_LiveMenu, "x", -1.5f, kPage, 0.45f, "easeInBack");
}

void Menu::SteeringSelection() {
  // Wraps the cursor in both directions: 3 becomes 0 and -1 becomes 2. The value is stored
  // straight away, so calling this method is also what saves the scheme.
  if (steering_Number > 2) steering_Number = 0;
  if (steering_Number < 0) steering_Number = 2;
  PlayerPrefs::SetInt("Steering", steering_Number);

  Picture* schemes[] = {settings_Steering, settings_LeftRightButtons, settings_Tilt};
  const int s = Key("Steering");
  if (s >= 0 && s <= 2) {
    const Vector3 rest[] = {{0.592f, 0.47f, 0}, {0.592f, 0.47f, 0}, {0.583f, 0.445f, 0}};
    // All three scheme pictures stay placed; the chosen one goes to layer 8, in front of the board
    // at 5, and the others to 0, behind it.
    for (int i = 0; i < 3; ++i) Place(schemes[i], rest[i].x, rest[i].y, i == s ? 8 : 0);
  }
  // The music switch changes the volume of the menu track alone, while the sound switch below sets
  // the listener's volume. Without a Sounds object the knob still moves.
  AudioSource* music = Sounds::soundsNew ? Sounds::soundsNew->menuBG : nullptr;
  switch (Key("Music")) {
    case 0:
      Place(settings_OnOff_Music_Btn, 0.565f, 0.255f, 9);
      if (music) music->volume = 1.f;
      break;
    case 1:
      // The knob slides from x 0.565 for on to 0.62 for off; the sound switch uses the same two
      // positions.
      Place(settings_OnOff_Music_Btn, 0.62f, 0.255f, 9);
      if (music) music->volume = 0.f;
      break;
    default:
      break;
  }
  switch (Key("Sound")) {
    case 0:
      AudioListener::volume = 1.f;
      Place(settings_OnOff_Sound_Btn, 0.565f, 0.3625f, 9);
      break;
    case 1:
      AudioListener::volume = 0.f;
      Place(settings_OnOff_Sound_Btn, 0.62f, 0.3625f, 9);
      break;
    default:
      break;
  }
}

// Pairs each method with the text name that Invoke is given, such as "TweenBusSelection" or
// "test". Renaming one of these means changing the string here and in every Invoke call together,
// because the compiler does not check the strings.
void Menu::RegisterOperations(OperationTable<Menu>& t) {
  t.Add("CheckLevels", &Menu::CheckLevels);
  t.Add("GiveDailyBonus", &Menu::GiveDailyBonus);
  t.Add("TitlePage", &Menu::TitlePage);
  t.Add("TweeningMenu", &Menu::TweeningMenu);
  t.Add("DeTweeningMenu", &Menu::DeTweeningMenu);
  t.Add("activemenu", &Menu::activemenu);
  t.Add("TweenLevelSelection", &Menu::TweenLevelSelection);
  t.Add("DeTweenLevelSelection", &Menu::DeTweenLevelSelection);
  t.Add("test", &Menu::test);
  t.Add("EnableQuit", &Menu::EnableQuit);
  t.Add("DisableQuit", &Menu::DisableQuit);
  t.Add("CameraMovementTrue", &Menu::CameraMovementTrue);
  t.Add("CameraMovementFalse", &Menu::CameraMovementFalse);
  t.Add("ButtonAction", &Menu::ButtonAction);
  t.Add("MenuPostion", &Menu::MenuPostion);
  t.Add("LevelsPosition", &Menu::LevelsPosition);
  t.Add("BusSelection", &Menu::BusSelection);
  t.Add("BusSelection_Speed", &Menu::BusSelection_Speed);
  t.Add("CheckAllLocks", &Menu::CheckAllLocks);
  t.Add("TweenBusSelection", &Menu::TweenBusSelection);
  t.Add("DeTweenBusSelection", &Menu::DeTweenBusSelection);
  t.Add("BusesPosition", &Menu::BusesPosition);
  t.Add("TweenFreeRideSelection", &Menu::TweenFreeRideSelection);
  t.Add("DeTweenFreeRideSelection", &Menu::DeTweenFreeRideSelection);
  t.Add("FreeRidePosition", &Menu::FreeRidePosition);
  t.Add("TweenSettings", &Menu::TweenSettings);
  t.Add("DeTweenSettings", &Menu::DeTweenSettings);
  t.Add("SettingsPosition", &Menu::SettingsPosition);
  t.Add("SteeringSelection", &Menu::SteeringSelection);
}

}  // namespace game
