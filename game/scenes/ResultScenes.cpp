/*
 * Builds the level complete and level failed screens, or passes the whole job to the older
 * builders when that interface is chosen. In the newer form a root object carries the screen's
 * component, whose text, star and cover fields are filled here and whose methods the buttons call
 * through a captured pointer. Backdrop, Card and Cover are the pieces both screens share. The
 * cover also serves as state: while it is active, the back key does nothing.
 */
#include "game/scenes/ResultScenes.h"

#include "engine/ui/ScreenElements.h"
#include "game/scenes/UiKit.h"
#include "game/ui/BackKey.h"
#include "game/ui/InterfaceSounds.h"
#include "game/ui/LevelcompleteNew.h"
#include "game/ui/levelfailNew.h"
#include "game/ui/older/Interface.h"
#include "game/scenes/OlderResultScenes.h"

namespace game {
using namespace engine;

namespace {

// Road-side backdrop shared by both screens: navy sky, a strip of road with dashes along the bottom.
Transform* Backdrop(const std::string& name) {
  GameObject* canvas = ui::Canvas(name);
  GameObject* bg = ui::FullPanel(canvas->transform(), "Backdrop");
  ui::Fill(bg, ui::kNavy);
  // The road runs from edge to edge at any screen width, its dashes along it.
  GameObject* road = ui::Panel(canvas->transform(), "Road", {0.5f, 0.f}, {0, 60}, {1400, 120});
  if (auto* r = road->GetComponent<UiRect>()) {
    // Anchors at 0 and 1 tie the road to both screen edges, and a width delta of 0 then makes it
    // exactly as wide as the canvas; the 1400 given above no longer counts.
    r->anchorMin = {0.f, 0.f};
    r->anchorMax = {1.f, 0.f};
    r->sizeDelta = {0.f, 120.f};
  }
  ui::Fill(road, Color{0.2f, 0.22f, 0.26f, 1.f});
  // Dashes are placed from the road's left edge, 90 long with gaps of 90. The last is centred at
  // 80 + 15 * 180 = 2780, so a road up to about 2800 units wide is dashed to its end.
  for (int i = 0; i < 16; ++i)
    ui::Fill(ui::Panel(road->transform(), "Dash" + std::to_string(i), {0.f, 0.5f}, {80.f + i * 180.f, 0}, {90, 10}),
             ui::kWhite);
  // Callers hang the card and side buttons under this same canvas, after the backdrop and road, so
  // that they are drawn over them.
  return canvas->transform();
}

GameObject* Card(Transform* canvas, const std::string& title, Color titleColor) {
  // Narrow enough to leave the side buttons their column on a 4:3 screen.
  GameObject* card = ui::Panel(canvas, "Board", {0.5f, 0.5f}, {0, 40}, {780, 600});
  ui::Image(card, "panelBg");
  ui::Text(card->transform(), "Title", title, 52, {0.5f, 1.f}, {0, -52}, {760, 70}, titleColor, true);
  return card;
}

// A full-screen loading panel that starts switched off. The screen's component gets it through
// LoadingPanelNew, and the back key reads its active flag.
GameObject* Cover(Transform* canvas, const std::string& name) {
  GameObject* c = ui::FullPanel(canvas, name);
  ui::Fill(c, ui::kNavy);
  ui::Text(c->transform(), "CoverText", "Loading...", 56, {0.5f, 0.5f}, {0, 0}, {800, 90}, ui::kYellow, true);
  c->SetActive(false);
  return c;
}

}  // namespace

void BuildLevelCompleteScene(Scene& scene, const std::shared_ptr<void>& preloaded) {
  // The choice is made before anything is created, so the two interfaces never end up in the scene
  // together.
  if (OlderInterfaceChosen()) return BuildOlderLevelCompleteScene(scene, preloaded);
  // The screen component first: it does its sums when the scene wakes, before anything is drawn.
  GameObject* root = GameObject::Create("LevelcompleteNew");
  auto* lc = root->AddComponent<LevelcompleteNew>();

  Transform* canvas = Backdrop("LevelCompleteCanvas");
  GameObject* card = Card(canvas, "LEVEL COMPLETE!", ui::kYellow);
  Transform* c = card->transform();

  // Three slots with the earned stars on top; the middle one raised a little.
  GameObject* stars[3];
  for (int i = 0; i < 3; ++i) {
    // Gives x of -150, 0 and 150, and y of -165, -150 and -165 below the card's top edge.
    Vector2 at{-150.f + 150.f * i, i == 1 ? -150.f : -165.f};
    ui::Image(ui::Panel(c, "star_Slot" + std::to_string(i + 1), {0.5f, 1.f}, at, {110, 110}), "starEmpty");
    // The full star has the same place and size as its empty slot and is created after it, so it
    // hides the slot when shown and reveals it when switched off.
    stars[i] = ui::Panel(c, "star_" + std::to_string(i + 1), {0.5f, 1.f}, at, {110, 110});
    ui::Image(stars[i], "starFull");
  }
  lc->star_1 = stars[0];
  lc->star_2 = stars[1];
  lc->star_3 = stars[2];

  // Makes one left-aligned row of the score list. The text stays empty for the component to fill;
  // the calls below step down by 45 units, from -260 to -395.
  auto line = [&](const std::string& name, float y) {
    UiText* t = ui::Text(c, name, "", 32, {0.5f, 1.f}, {0, y}, {600, 44}, ui::kWhite, false);
    t->alignment = TextAnchor::MiddleLeft;
    return t;
  };
  lc->scoreBonus = line("scoreBonus", -260);
  lc->levelScore = line("levelScore", -305);
  lc->totalScore = line("totalScore", -350);
  lc->totalCoins = line("totalCoins", -395);
  lc->totalCoins->color = ui::kYellow;
  lc->totalCoins->bold = true;

  ui::Button(c, "HomeBtn", "HOME", {0.5f, 0.f}, {-260, 70}, {220, 90}, [lc] { lc->Home(); }, "buttonNavy")
      ->GetComponentInChildren<UiText>()
      ->color = ui::kYellow;
  ui::Button(c, "RetryBtn", "RETRY", {0.5f, 0.f}, {0, 70}, {220, 90}, [lc] { lc->Retry(); }, "buttonNavy")
      ->GetComponentInChildren<UiText>()
      ->color = ui::kYellow;
  ui::Button(c, "NextBtn", "NEXT", {0.5f, 0.f}, {260, 70}, {220, 90}, [lc] { lc->Next(); });

  // Beside the card: a video for 500 coins and the share button.
  GameObject* video = ui::Panel(canvas, "WatchVideoBtn", {1.f, 0.5f}, {-100, 80}, {180, 74});
  ui::Image(video, "videoBadge");
  // The badge is a plain image panel, so the button component is added by hand to make it react to
  // taps.
  video->AddComponent<UiButton>()->AddListener([lc] { lc->WatchVideo(); });
  ui::Text(video->transform(), "WatchVideoLabel", "+500", 30, {0.5f, 0.5f}, {30, 0}, {106, 50}, ui::kWhite, true);
  ui::Button(canvas, "ShareBtn", "SHARE", {1.f, 0.5f}, {-100, -30}, {180, 70}, [lc] { lc->FBShare(); }, "buttonNavy")
      ->GetComponentInChildren<UiText>()
      ->color = ui::kYellow;

  // The cover has its own canvas at order 10, above the card and side buttons, so that it hides
  // the whole screen wherever its objects come in the build order.
  GameObject* coverCanvas = ui::Canvas("LevelCompleteCover", 10);
  lc->LoadingPanelNew = Cover(coverCanvas->transform(), "LoadingPanelNew");

  // Back leaves for the menu the way Home does; once a button has been taken, it waits.
  GameObject::Create("BackKey")->AddComponent<BackKey>()->onBack = [lc] {
    if (!lc->LoadingPanelNew->activeSelf()) lc->Home();
  };
  GameObject::Create("ScreenSounds")->AddComponent<InterfaceSounds>()->jingle = "complete";
}

void BuildLevelFailedScene(Scene& scene, const std::shared_ptr<void>& preloaded) {
  // The same early choice as on the complete screen, made before any object exists.
  if (OlderInterfaceChosen()) return BuildOlderLevelFailedScene(scene, preloaded);
  GameObject* root = GameObject::Create("levelfailNew");
  auto* lf = root->AddComponent<levelfailNew>();

  Transform* canvas = Backdrop("LevelFailedCanvas");
  GameObject* card = Card(canvas, "LEVEL FAILED", Color{1.f, 0.45f, 0.35f, 1.f});
  Transform* c = card->transform();
  // Both lines start empty and belong to the component, which has the cause and the hint to show.
  lf->Text1 = ui::Text(c, "Text1", "", 60, {0.5f, 1.f}, {0, -190}, {760, 90}, ui::kYellow, true);
  lf->Text2 = ui::Text(c, "Text2", "", 34, {0.5f, 1.f}, {0, -300}, {700, 110}, ui::kWhite, false);

  ui::Button(c, "HomeBtn", "HOME", {0.5f, 0.f}, {-170, 70}, {260, 90}, [lf] { lf->home(); }, "buttonNavy")
      ->GetComponentInChildren<UiText>()
      ->color = ui::kYellow;
  ui::Button(c, "RetryBtn", "RETRY", {0.5f, 0.f}, {170, 70}, {260, 90}, [lf] { lf->retry(); });
  UiButton* more = ui::Button(canvas, "MoreGamesBtn", "MORE GAMES", {1.f, 0.5f}, {-100, 0}, {180, 70},
                              [lf] { lf->moregames(); }, "buttonNavy");
  UiText* moreLabel = more->GetComponentInChildren<UiText>(true);
  moreLabel->color = ui::kYellow;
  // The smaller size lets the longer label fit a button only 180 wide.
  moreLabel->fontSize = 22;

  GameObject* coverCanvas = ui::Canvas("LevelFailedCover", 10);
  lf->LoadingPanelNew = Cover(coverCanvas->transform(), "LoadingPanelNew");

  // The callback reads LoadingPanelNew without a null check, so the field has to be set before the
  // key can be pressed, as it is just above.
  GameObject::Create("BackKey")->AddComponent<BackKey>()->onBack = [lf] {
    if (!lf->LoadingPanelNew->activeSelf()) lf->home();
  };
  GameObject::Create("ScreenSounds")->AddComponent<InterfaceSounds>()->jingle = "fail";
}

}  // namespace game
