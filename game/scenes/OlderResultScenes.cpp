/*
 * Lays out the older interface's two result screens, one builder for each. A builder makes a root
 * object, puts the screen's component on it, then hangs pictures and texts under that root and
 * stores them in the component's fields; only the backdrop is kept by no field. No callbacks are
 * attached here, so taps and changing figures are left to the components.
 */
#include "game/scenes/OlderResultScenes.h"

#include <string>

#include "game/scenes/OlderKit.h"
#include "game/ui/older/LevelComplete.h"
#include "game/ui/older/LevelFailed.h"

namespace game {
using namespace engine;
using older::Pic;
using older::Txt;

void BuildOlderLevelCompleteScene(Scene&, const std::shared_ptr<void>&) {
  GameObject* root = GameObject::Create("LevelComplete");
  auto* lc = root->AddComponent<LevelComplete>();
  Transform* r = root->transform();
  Pic(r, "Backdrop", "olderResultBg", 0.f, 0.f, -1);
  // The board, buttons and figures get an x of 1.5 or a y of -1.5, far outside the 0 to 1 span of
  // the stars' places; the failed screen puts its parts inside that span at once.
  lc->board = Pic(r, "board", "olderCompleteBoard", 1.5f, 0.15f, 0);
  lc->retry = Pic(r, "retry", "olderRetry", 0.45f, -1.5f, 5);
  lc->next = Pic(r, "next", "olderNext", 0.65f, -1.5f, 5);
  lc->home = Pic(r, "home", "olderHome", 0.27f, -1.5f, 5);
  lc->facebook = Pic(r, "facebook", "olderShareWide", 0.4f, -1.5f, 10);
  lc->scoreBonus = Txt(r, "scoreBonus", "0", 1.5f, 0.6f, 10, 36, older::kWhite);
  lc->levelScore = Txt(r, "levelScore", "0", 1.5f, 0.535f, 10, 36, older::kWhite);
  lc->totalScore = Txt(r, "totalScore", "0", 1.5f, 0.46f, 10, 36, older::kWhite);
  lc->totalCoins = Txt(r, "totalCoins", "0", 1.5f, 0.4f, 10, 36, older::kYellow);
  {
    const float xs[] = {0.35f, 0.46f, 0.57f};
    // These hold the addresses of the component's own fields, so the loop fills the fields
    // themselves: i = 1 sets star_2 and star_Shdw2, both at x 0.46.
    LevelComplete::Picture** stars[] = {&lc->star_1, &lc->star_2, &lc->star_3};
    LevelComplete::Picture** shadows[] = {&lc->star_Shdw1, &lc->star_Shdw2, &lc->star_Shdw3};
    for (int i = 0; i < 3; ++i) {
      *stars[i] = Pic(r, "star_" + std::to_string(i + 1), "olderStar", xs[i], 0.62f, 10);
      // Each star comes in large and settles onto its place.
      (*stars[i])->transform()->set_localScale({0.12f, 0.18f, 1.f});
      *shadows[i] = Pic(r, "star_Shdw" + std::to_string(i + 1), "olderStarShadow", xs[i], 0.62f, 5);
    }
  }
  // The order numbers 20 and 21, against 10 at most elsewhere, keep this board over the stars and
  // its buttons over the board.
  lc->ratePop = Pic(r, "ratePop", "olderRateBoard", 0.25f, 0.3f, 20);
  lc->yes = Pic(r, "yes", "olderRateYes", 0.33f, 0.34f, 21);
  lc->no = Pic(r, "no", "olderRateNo", 0.53f, 0.34f, 21);
}

void BuildOlderLevelFailedScene(Scene&, const std::shared_ptr<void>&) {
  GameObject* root = GameObject::Create("LevelFailed");
  auto* lf = root->AddComponent<LevelFailed>();
  Transform* r = root->transform();
  Pic(r, "Backdrop", "olderResultBg", 0.f, 0.f, -1);
  lf->board = Pic(r, "board", "olderFailBoard", 0.15f, 0.15f, 0);
  lf->retry = Pic(r, "retry", "olderRetry", 0.46f, 0.15f, 5);
  lf->moreGames = Pic(r, "moreGames", "olderMoreGamesWide", 0.65f, 0.15f, 5);
  lf->home = Pic(r, "home", "olderHome", 0.27f, 0.15f, 5);
  // Lines for a failure with none of the known causes, where the last reason stays.
  lf->text_2 = Txt(r, "text_2", "", 0.42f, 0.67f, 10, 51, older::kYellow);
  lf->text = Txt(r, "text", "", 0.3f, 0.5f, 10, 42, older::kWhite, false);
}

}  // namespace game
