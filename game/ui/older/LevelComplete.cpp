/*
 * Pays out a won level, saves the new totals, and animates the result board. Awake does all the
 * saving at once, so leaving early loses nothing; the counters that Update raises are only for
 * show. After level 3 a rating question may come first, and the board then waits for an answer.
 * Update also reads the taps and leads on to a retry or the menu, with leaving_ set so that a
 * second tap cannot start another scene change.
 */
#include "game/ui/older/LevelComplete.h"

#include "engine/anim/Tween.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/AddressOpener.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/Loading.h"
#include "game/services/AdManager.h"
#include "game/ui/older/Menu.h"
#include "game/ui/older/OlderLook.h"

namespace game {
using namespace engine;
using namespace older;

namespace {
constexpr float kIn = 0.75f;
}

void LevelComplete::Awake() {
  for (Picture* s : Stars())
    if (s) Tween::FadeTo(s->gameObject(), Tween::Hash("alpha", 0.f, "time", 0.3f, "easetype", "easeOutQuint"));
  // The _i field keeps the old balance as the start of the count-up, while total_Coins goes on to
  // receive the reward.
  total_Coins = total_Coins_i = PlayerPrefs::GetInt("Total_Coins");
  CurrentLevel = PlayerPrefs::GetInt("CurrentLevel");

  // "Unlock_Levels" is the highest level the player may start: winning it (or beyond) opens the
  // next one and pays 10000; a replay pays 5000.
  int reward = 5000;
  // The comparison needs the old unlock value, so the reward is decided in the same branch that
  // raises it.
  if (PlayerPrefs::GetInt("Unlock_Levels") <= CurrentLevel) {
    PlayerPrefs::SetInt("Unlock_Levels", CurrentLevel + 1);
    reward = 10000;
  }
  total_Coins += reward;
  PlayerPrefs::SetInt("Total_Coins", total_Coins);

  const float t = PlayerPrefs::GetFloat("Time");
  score_Bonus = t > 50.f ? 500 : t > 30.f ? 1000 : 1500;
  level_Score = 1000;
  total_Score_i = PlayerPrefs::GetInt("Total_Score");
  total_Score = total_Score_i + level_Score + score_Bonus;
  PlayerPrefs::SetInt("Total_Score", total_Score);

  allTextures = gameObject()->GetComponentsInChildren<Picture>(true);
  for (Picture* p : allTextures) GuiTextureSizer(p, p->pixelInset.width, p->pixelInset.height);
  Positions();
  // Recorded after sizing and Positions, because ApplyStarScale rebuilds each star from this
  // resting rectangle. A missing star still adds an empty one, which keeps the indexes matched to
  // the stars.
  for (Picture* s : Stars()) starRest_.push_back(s ? s->pixelInset : Rect{});

  // The question appears only for level 3 while "Rate" is 0. In that case the slides are not
  // started here; the answer handled in Update starts them.
  if (CurrentLevel != 3 || PlayerPrefs::GetInt("Rate") != 0) {
    Show(ratePop, false);
    Show(yes, false);
    Show(no, false);
    TweenLevelComplete();
  } else {
    Show(ratePop, true);
    Show(yes, true);
    Show(no, true);
    ShowStars(false);
  }

  const float ys[] = {0.6f, 0.535f, 0.46f, 0.4f};
  Text* lines[] = {scoreBonus, levelScore, totalScore, totalCoins};
  for (int i = 0; i < 4; ++i) {
    if (!lines[i]) continue;
    // Integer division: a screen 1280 wide gives a font size of 36.
    lines[i]->fontSize = Screen::width / 35;
    Place(lines[i], 1.5f, ys[i], 10);
  }
}

void LevelComplete::GuiTextureSizer(Picture* element, float w, float h) {
  SizeForScreen(element, w, h, buildTexPageWidth, buildTexPageHeight);
}

// The buttons start below the screen and the board to its right. The stars are placed at their
// final spots, since they appear by scale and fade instead of sliding, and each shadow shares its
// star's position.
void LevelComplete::Positions() {
  Place(board, 1.5f, 0.15f, 0);
  Place(retry, 0.45f, -1.5f, 5);
  Place(next, 0.65f, -1.5f, 5);
  Place(home, 0.27f, -1.5f, 5);
  Place(facebook, 0.4f, -1.5f, 10);
  const float xs[] = {0.35f, 0.46f, 0.57f};
  Picture* stars[] = {star_1, star_2, star_3};
  Picture* shadows[] = {star_Shdw1, star_Shdw2, star_Shdw3};
  for (int i = 0; i < 3; ++i) {
    Place(stars[i], xs[i], 0.62f, 10);
    Place(shadows[i], xs[i], 0.62f, 5);
  }
}

void LevelComplete::ShowStars(bool show) {
  for (Picture* p : {star_1, star_2, star_3, star_Shdw1, star_Shdw2, star_Shdw3}) Show(p, show);
}

// Shrinks the star's scale to 0 while fading it in. Zero does not make it vanish: ApplyStarScale
// treats scale as extra size on top of the resting rectangle, so the star settles at its normal
// size.
void LevelComplete::PopStar(Picture* star, float delay) {
  if (!star) return;
  Show(star, true);
  Tween::ScaleTo(star->gameObject(),
                 Tween::Hash("x", 0.f, "y", 0.f, "time", 0.4f, "delay", delay, "easetype", "easeOutQuint"));
  Tween::FadeTo(star->gameObject(),
                Tween::Hash("alpha", 1.f, "time", 0.3f, "delay", delay, "easetype", "easeOutQuint"));
}

// Awards stars by the saved time. The limits are exclusive: exactly 10 gives two stars and exactly
// 5 gives one. A star not earned is hidden, but its shadow stays.
void LevelComplete::TweenLevelComplete() {
  const float t = PlayerPrefs::GetFloat("Time");
  if (t > 10.f) {
    PopStar(star_1, 0.2f);
    PopStar(star_2, 0.4f);
    PopStar(star_3, 0.6f);
  } else if (t > 5.f) {
    PopStar(star_1, 0.4f);
    PopStar(star_2, 0.6f);
    Show(star_3, false);
  } else {
    PopStar(star_1, 0.2f);
    Show(star_2, false);
    Show(star_3, false);
  }
  // Each slide ends on the coordinate that Positions left off screen. The growing delays bring in
  // the board first, then the lines and buttons one after another.
  Slide(board, "x", 0.15f, kIn, 0.f, "easeOutBack");
  Slide(scoreBonus, "x", 0.53f, kIn, 0.05f, "easeOutBack");
  Slide(levelScore, "x", 0.53f, kIn, 0.1f, "easeOutBack");
  Slide(totalScore, "x", 0.53f, kIn, 0.15f, "easeOutBack");
  Slide(totalCoins, "x", 0.53f, kIn, 0.2f, "easeOutBack");
  Slide(retry, "y", 0.175f, kIn, 0.1f, "easeOutBack");
  Slide(next, "y", 0.175f, kIn, 0.2f, "easeOutBack");
  Slide(home, "y", 0.175f, kIn, 0.3f, "easeOutBack");
  Slide(facebook, "y", 0.05f, kIn, 0.35f, "easeOutBack");
}

// Turns the tweened scale into a pixel rectangle around the same centre. On a 1280 by 800 screen a
// scale of 0.1 adds 128 by 80 pixels and moves the corner back by 64 and 40. Starting from the
// resting rectangle each time keeps the growth from adding up over frames.
void LevelComplete::ApplyStarScale() {
  Picture* stars[] = {star_1, star_2, star_3};
  for (size_t i = 0; i < 3 && i < starRest_.size(); ++i) {
    if (!stars[i]) continue;
    Vector3 s = stars[i]->transform()->localScale();
    float gw = s.x * static_cast<float>(Screen::width), gh = s.y * static_cast<float>(Screen::height);
    const Rect& r = starRest_[i];
    stars[i]->pixelInset = {r.x - gw * 0.5f, r.y - gh * 0.5f, r.width + gw, r.height + gh};
  }
}

void LevelComplete::Update() {
  // Runs before the leaving_ check, so the stars keep moving while the next scene is pending.
  ApplyStarScale();
  if (leaving_) return;

  if (Tapped(yes)) {
    // Either answer stores 1, so the question is not asked again.
    PlayerPrefs::SetInt("Rate", 1);
    Show(ratePop, false);
    Show(yes, false);
    Show(no, false);
    ShowStars(true);
    // The board waits 1.2 seconds; the string must match the name in RegisterOperations.
    Invoke("TweenLevelComplete", 1.2f);
    AddressOpener::Open(kStorePage);
  } else if (Tapped(no)) {
    PlayerPrefs::SetInt("Rate", 1);
    Show(ratePop, false);
    Show(yes, false);
    Show(no, false);
    TweenLevelComplete();
    ShowStars(true);
  }

  if (Input::GetKeyDown(KeyCode::Escape)) {
    leaving_ = true;
    Menu::menuNumber = 2;
    SceneManager::LoadScene("MenuManager");
    // Returning here keeps a button tapped in the same frame from requesting a second scene.
    return;
  }

  // The steps divide the amounts evenly, so the counters land exactly on their targets. A reward
  // of 5000 coins takes 25 updates at 200 each, and the level score of 1000 takes 20 at 50.
  if (score_Bonus_i < score_Bonus) score_Bonus_i += 50;
  if (level_Score_i < level_Score) level_Score_i += 50;
  if (total_Score_i < PlayerPrefs::GetInt("Total_Score")) total_Score_i += 50;
  if (total_Coins_i < PlayerPrefs::GetInt("Total_Coins")) total_Coins_i += 200;
  if (scoreBonus) scoreBonus->text = std::to_string(score_Bonus_i);
  if (levelScore) levelScore->text = std::to_string(level_Score_i);
  if (totalScore) totalScore->text = std::to_string(total_Score_i);
  if (totalCoins) totalCoins->text = std::to_string(total_Coins_i);

  if (Tapped(retry)) {
    leaving_ = true;
    // Loading::levelName is left as it was, so the loading scene gets the destination already set.
    SceneManager::LoadScene("Loading");
  } else if (Tapped(next)) {
    leaving_ = true;
    // Opens the menu scene directly, while home sets menu number 1 and goes through the loading
    // scene.
    Menu::menuNumber = 2;
    SceneManager::LoadScene("MenuManager");
  } else if (Tapped(home)) {
    leaving_ = true;
    Menu::menuNumber = 1;
    Loading::levelName = "MenuManager";
    SceneManager::LoadScene("Loading");
  } else if (Tapped(facebook)) {
    // Sharing does not set leaving_, so the screen stays usable afterwards.
    if (AdManager::instance) AdManager::instance->FacebookShare(0);
  }
}

void LevelComplete::RegisterOperations(OperationTable<LevelComplete>& t) {
  t.Add("Positions", &LevelComplete::Positions);
  t.Add("TweenLevelComplete", &LevelComplete::TweenLevelComplete);
}

}  // namespace game
