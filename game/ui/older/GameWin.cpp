/*
 * Sizes the closing board's pictures for the screen, parks them outside it and slides them in.
 * Awake runs these steps in that order, and DeTweenLevelComplete sends the pictures back to where
 * Positions put them.
 */
#include "game/ui/older/GameWin.h"

#include "engine/platform/Input.h"
#include "game/ui/older/OlderLook.h"

namespace game {
using namespace engine;
using namespace older;

void GameWin::Awake() {
  allTextures = gameObject()->GetComponentsInChildren<Picture>(true);
  for (Picture* p : allTextures) GuiTextureSizer(p, p->pixelInset.width, p->pixelInset.height);
  // The parking must come before the slides, which start from wherever the pictures stand.
  Positions();
  TweenLevelComplete();
}

void GameWin::GuiTextureSizer(Picture* element, float w, float h) {
  SizeForScreen(element, w, h, buildTexPageWidth, buildTexPageHeight);
}

// The 1.5 and -1.5 coordinates lie off screen; the other coordinate of each picture is already its
// final one.
void GameWin::Positions() {
  Place(board, 1.5f, 0.275f, 0);
  Place(moreGames, 0.6f, -1.5f, 5);
  Place(home, 0.41f, -1.5f, 5);
}

void GameWin::TweenLevelComplete() {
  Slide(board, "x", 0.2f, 0.75f, 0.f, "easeOutBack");
  Slide(moreGames, "y", 0.25f, 0.75f, 0.1f, "easeOutBack");
  Slide(home, "y", 0.25f, 0.75f, 0.2f, "easeOutBack");
}

// The delays mirror the entrance: home, last to arrive, leaves first, and the board leaves last.
void GameWin::DeTweenLevelComplete() {
  Slide(board, "x", 1.5f, 0.75f, 0.2f, "easeInBack");
  Slide(moreGames, "y", -1.5f, 0.75f, 0.1f, "easeInBack");
  Slide(home, "y", -1.5f, 0.75f, 0.f, "easeInBack");
}

void GameWin::RegisterOperations(OperationTable<GameWin>& t) {
  t.Add("Positions", &GameWin::Positions);
  t.Add("TweenLevelComplete", &GameWin::TweenLevelComplete);
  t.Add("DeTweenLevelComplete", &GameWin::DeTweenLevelComplete);
}

}  // namespace game
