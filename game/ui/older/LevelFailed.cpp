/*
 * Fills in and runs the screen shown after a failed level. Awake picks a title and hint from the
 * stored "Health" and "Time" values and from the message left in newText, places both lines and
 * then shrinks them to fit the board. Update waits for a button or the back key, and leaving_
 * stops further input once a scene load has begun.
 */
#include "game/ui/older/LevelFailed.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Font.h"
#include "game/core/Loading.h"
#include "game/ui/levelfailNew.h"
#include "game/ui/older/Menu.h"
#include "game/ui/older/OlderLook.h"

namespace game {
using namespace engine;
using namespace older;

namespace {
constexpr const char* kPublisherSearch = "market://search?q=pub:quillon";
// The board's right edge, as a screen fraction: a line longer than the room left of it is drawn
// smaller so that it stays on the board.
constexpr float kBoardRight = 0.84f;

// The line's x and its text must be set before this runs, since both are read here. At x 0.28 the
// room is 0.84 - 0.28 = 0.56 of the width, about 717 pixels on a 1280 wide screen; the size drops
// by one until the text fits or reaches 8.
void FitLine(ScreenText* t, int preferred) {
  if (!t) return;
  t->fontSize = preferred;
  const float room = (kBoardRight - t->transform()->position().x) * static_cast<float>(Screen::width);
  while (t->fontSize > 8 && Font::Measure(t->text, t->fontSize, t->bold).x > room) --t->fontSize;
}
}  // namespace

void LevelFailed::GuiTextureSizer(Picture* element, float w, float h) {
  SizeForScreen(element, w, h, buildTexPageWidth, buildTexPageHeight);
}

void LevelFailed::PlaceLines(float titleX, float hintX, float hintY) {
  Place(text_2, titleX, 0.67f, 10);
  Place(text, hintX, hintY, 10);
}

void LevelFailed::Awake() {
  randomNumber = Random::Range(0, 6);
  randomNumber_2 = Random::Range(0, 3);
  allTextures = gameObject()->GetComponentsInChildren<Picture>(true);
  for (Picture* p : allTextures) GuiTextureSizer(p, p->pixelInset.width, p->pixelInset.height);

  // The same causes and texts as the live screen; each case centres its lines with its own x.
  static constexpr float kCrashHintX[6] = {0.31f, 0.245f, 0.245f, 0.315f, 0.28f, 0.28f};
  static constexpr float kTimeHintX[3] = {0.3f, 0.27f, 0.275f};
  // Later tests win: time over replaces a crash text. A missed pick-up is known by newText still
  // holding its message, so it shows when neither earlier case has overwritten it.
  if (PlayerPrefs::GetInt("Health") == 3) {
    newText_2 = levelfailNew::kCrash[randomNumber].title;
    newText = levelfailNew::kCrash[randomNumber].hint;
    PlaceLines(randomNumber < 4 ? 0.43f : 0.445f, kCrashHintX[randomNumber]);
  }
  if (PlayerPrefs::GetFloat("Time") < 2.f) {
    newText_2 = "Time Over";
    newText = levelfailNew::kTimeOver[randomNumber_2];
    PlaceLines(0.42f, kTimeHintX[randomNumber_2]);
  }
  if (newText == levelfailNew::kMissedPickUp1) {
    newText_2 = "Pick up Missed";
    PlaceLines(0.385f, 0.375f, 0.55f);
  } else if (newText == levelfailNew::kMissedPickUp2) {
    newText_2 = "Pick up Missed";
    PlaceLines(0.385f, 0.235f, 0.55f);
  }
  if (text) text->text = newText;
  if (text_2) text_2->text = newText_2;
  FitLine(text, Screen::width / 30);
  FitLine(text_2, Screen::width / 25);
  Positions();
}

void LevelFailed::Positions() {
  Place(board, 0.15f, 0.15f, 0);
  Place(retry, 0.46f, 0.15f, 5);
  Place(moreGames, 0.65f, 0.15f, 5);
  Place(home, 0.27f, 0.15f, 5);
}

void LevelFailed::Update() {
  if (leaving_) return;
  if (Input::GetKeyDown(KeyCode::Escape)) {
    // With 2 Menu::Start opens on the level page; Home's 1 opens the main page.
    leaving_ = true;
    Menu::menuNumber = 2;
    SceneManager::LoadScene("MenuManager");
  } else if (Tapped(retry)) {
    leaving_ = true;
    // Loading::levelName stays as it was, unlike Home, which points it at the menu scene.
    SceneManager::LoadScene("Loading");
  } else if (Tapped(moreGames)) {
    AddressOpener::Open(kPublisherSearch);
    Log::Write("moregames");
  } else if (Tapped(home)) {
    leaving_ = true;
    Menu::menuNumber = 1;
    Loading::levelName = "MenuManager";
    SceneManager::LoadScene("Loading");
  }
}

}  // namespace game
