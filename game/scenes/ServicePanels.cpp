/*
 * Builds the hidden and modal service screens as trees of UI objects under one canvas and wires
 * each to the component that runs it. Every page follows the same path: make the panel, add its
 * component, lay out a card, then store the card, texts and buttons in the component's public
 * fields. Control comes back through the button callbacks, which call the component's click
 * methods. The rate, share, crash and corner panels capture their component's pointer, while the
 * web views look up their controllers at the moment of the click. Nothing here decides when a page
 * opens.
 */
#include "game/scenes/ServicePanels.h"

#include "game/scenes/UiKit.h"
#include "game/services/DesktopWebView.h"
#include "game/services/RatePage.h"
#include "game/services/SharePage.h"
#include "game/services/SocialBtnsController.h"
#include "game/services/Toast.h"
#include "game/services/WebViewController.h"

namespace game {
using namespace engine;

namespace {

// Goes through ui::Button for the navy sprite, then recolours the label it finds among the
// children; a button without a text child just keeps its looks.
UiButton* Navy(Transform* parent, const std::string& name, const std::string& label, Vector2 anchor, Vector2 pos,
               Vector2 size, std::function<void()> onClick) {
  UiButton* b = ui::Button(parent, name, label, anchor, pos, size, std::move(onClick), "buttonNavy");
  if (auto* t = b->GetComponentInChildren<UiText>()) t->color = ui::kYellow;
  return b;
}

// The title box is 140 narrower than the card, so an 800-wide card gets a 660-wide title. The card
// itself is returned because callers both fill it and hand it to their component as PopUp.
GameObject* Card(Transform* page, Vector2 size, const std::string& title) {
  GameObject* pop = ui::Panel(page, "PopUp", {0.5f, 0.5f}, {0, 0}, size);
  ui::Image(pop, "panelBg");
  ui::Text(pop->transform(), "Title", title, 46, {0.5f, 1.f}, {0, -52}, {size.x - 140, 70}, ui::kYellow, true);
  return pop;
}

GameObject* CloseX(Transform* pop, const std::string& name, std::function<void()> onClick) {
  return ui::Button(pop, name, "X", {1.f, 1.f}, {-48, -48}, {70, 70}, std::move(onClick))->gameObject();
}

// The callbacks hold the raw RatePage pointer. That works because the buttons hang beneath the
// page that owns the component; a button moved elsewhere could outlive it.
void BuildRatePage(Transform* canvas) {
  GameObject* page = ui::FullPanel(canvas, "RatePage");
  ui::Fill(page, ui::kDim);
  auto* rate = page->AddComponent<RatePage>();
  GameObject* pop = Card(page->transform(), {800, 500}, "RATE US");
  rate->PopUp = pop;
  rate->Desc = ui::Text(pop->transform(), "Desc", "Do you like driving the school bus? Tell us with the stars!", 30,
                        {0.5f, 0.5f}, {0, 105}, {680, 90});
  // Stars count from 1 in StarClick but from 0 in FillStars, so star i lights entry i - 1. Centres
  // are 122 apart around star 3: star 1 sits at -244, star 5 at 244, with gaps of 18 between the
  // 104-wide stars.
  for (int i = 1; i <= 5; ++i) {
    UiButton* star = ui::Button(pop->transform(), "Star" + std::to_string(i), "", {0.5f, 0.5f},
                                {static_cast<float>((i - 3) * 122), -5}, {104, 104},
                                [rate, i] { rate->StarClick(i); }, "starEmpty");
    GameObject* lit = ui::Panel(star->transform(), "FillStar" + std::to_string(i), {0.5f, 0.5f}, {0, 0}, {104, 104});
    // The lit star covers its button exactly, so it must let clicks through or a filled star could
    // no longer be pressed.
    ui::Image(lit, "starFull")->raycastTarget = false;
    rate->FillStars.push_back(lit);
  }
  rate->RateBtn = ui::Button(pop->transform(), "RateBtn", "RATE NOW", {0.5f, 0.f}, {0, 80}, {320, 90},
                             [rate] { rate->RateClick(); })
                      ->gameObject();
  // Takes the same place and size as RateBtn, so the two must not be shown together. Neither is
  // hidden here; the component gets both objects to switch.
  rate->ThankYouBtn = Navy(pop->transform(), "ThankYouBtn", "THANK YOU", {0.5f, 0.f}, {0, 80}, {320, 90},
                           [rate] { rate->ThankYouClick(); })
                          ->gameObject();
  CloseX(pop->transform(), "RateCloseBtn", [rate] { rate->Close(); });
}

void BuildSharePage(Transform* canvas) {
  GameObject* page = ui::FullPanel(canvas, "SharePage");
  ui::Fill(page, ui::kDim);
  auto* share = page->AddComponent<SharePage>();
  GameObject* pop = Card(page->transform(), {800, 500}, "SHARE THE RIDE");
  share->PopUp = pop;
  share->Desc = ui::Text(pop->transform(), "Desc", "Tell your friends about School Bus Driver!", 30, {0.5f, 0.5f},
                         {0, 70}, {680, 110});
  ui::Image(ui::Panel(pop->transform(), "ShareCoin", {0.5f, 0.5f}, {0, -40}, {80, 80}), "coinIcon");
  ui::Button(pop->transform(), "ShareBtn", "SHARE", {0.5f, 0.f}, {0, 80}, {320, 90}, [share] { share->ShareClick(); });
  share->CloseBtn = CloseX(pop->transform(), "ShareCloseBtn", [share] { share->Close(); });
}

void BuildPreLF(Transform* canvas) {
  GameObject* page = ui::FullPanel(canvas, "PreLFPage");
  ui::Fill(page, ui::kDim);
  auto* pre = page->AddComponent<PreLFPage>();
  GameObject* pop = Card(page->transform(), {800, 500}, "OH NO!");
  pre->PopUp = pop;
  pre->Desc = ui::Text(pop->transform(), "Desc", "You Crashed", 40, {0.5f, 0.5f}, {0, 70}, {680, 80}, ui::kWhite, true);
  ui::Text(pop->transform(), "Hint", "Watch a short video to carry on driving.", 28, {0.5f, 0.5f}, {0, -10},
           {680, 60});
  UiButton* watch = ui::Button(pop->transform(), "WatchToContinueBtn", "WATCH TO CONTINUE", {0.5f, 0.f}, {0, 80},
                               {440, 90}, [pre] { pre->WatchToContinueClick(); });
  // The badge overlaps the button's left edge and ignores clicks, so a press on it still counts as
  // a press on the button.
  ui::Image(ui::Panel(watch->transform(), "VideoBadge", {0.f, 0.5f}, {-10, 0}, {64, 64}), "videoBadge")
      ->raycastTarget = false;
  pre->WatchToContinueBtn = watch->gameObject();
  pre->CloseBtn = CloseX(pop->transform(), "PreLFCloseBtn", [pre] { pre->Close(); });
}

// One of the maker's games at a time, in the right-hand corner of whatever screen offers it.
void BuildMoreGamesPanel(Transform* canvas) {
  GameObject* panel = ui::Panel(canvas, "LCMoreGames", {1.f, 0.5f}, {-220, -20}, {380, 470});
  ui::Image(panel, "panelBg");
  auto* mg = panel->AddComponent<LCMoreGames>();
  ui::Text(panel->transform(), "MGTitle", "MORE GAMES", 30, {0.5f, 1.f}, {-28, -45}, {270, 56}, ui::kYellow, true);
  // The loop index is both the tile's place in MGList and the number given to MGBtnClick, so the
  // list must keep this order.
  for (int i = 0; i < 10; ++i) {
    GameObject* tile = ui::Panel(panel->transform(), "MGTile" + std::to_string(i), {0.5f, 0.5f}, {0, -30}, {320, 320});
    tile->AddComponent<UiImage>();
    tile->AddComponent<UiButton>()->AddListener([mg, i] { mg->MGBtnClick(i); });
    // All ten tiles share one position, so they start hidden and would cover each other if several
    // were active.
    tile->SetActive(false);
    mg->MGList.push_back(tile);
  }
  ui::Button(panel->transform(), "MGCloseBtn", "X", {1.f, 1.f}, {-36, -36}, {56, 56}, [mg] { mg->Close(); });
}

void BuildWebViews(Transform* canvas) {
  auto* web = GameObject::Create("WebViews", canvas)->AddComponent<DesktopWebView>();
  // Captures nothing, so one closure serves both the close cross and PLAY ON. Each controller is
  // checked separately, and the desktop view is still told to hide when there is no
  // WebViewController.
  auto hide = [] {
    if (WebViewController::instance) WebViewController::instance->vexahideWebView("");
    if (DesktopWebView::instance) DesktopWebView::instance->Handle("hideWebView", {});
  };

  GameObject* mg = ui::FullPanel(web->gameObject()->transform(), "MoreGamesView");
  ui::Fill(mg, ui::kDim);
  GameObject* card = Card(mg->transform(), {1120, 640}, "MORE GAMES FROM QUILLON");
  for (int i = 0; i < 10; ++i) {
    // Two rows of five; the panel shows the ones with a picture.
    float x = static_cast<float>((i % 5) - 2) * 205.f;
    // Rows and columns are both 205 apart, leaving 15 between the 190-wide tiles. Tile 7, for
    // example, is in column 2 of the lower row, at x 0 and y -130.
    float y = i < 5 ? 75.f : -130.f;
    GameObject* tile = ui::Panel(card->transform(), "MoreGamesTile" + std::to_string(i), {0.5f, 0.5f}, {x, y}, {190, 190});
    tile->AddComponent<UiImage>();
    tile->AddComponent<UiButton>()->AddListener([i] {
      if (DesktopWebView::instance) DesktopWebView::instance->TileClick(i);
    });
    // As in the corner panel, the position in this list has to match the index passed to
    // TileClick.
    web->MoreGamesTiles.push_back(tile);
  }
  web->SeeAllBtn = ui::Button(card->transform(), "SeeAllBtn", "SEE ALL GAMES", {0.5f, 0.f}, {0, 62}, {360, 80},
                              [] {
                                if (DesktopWebView::instance) DesktopWebView::instance->SeeAllClick();
                              })
                       ->gameObject();
  CloseX(card->transform(), "MoreGamesCloseBtn", hide);
  web->MoreGamesView = mg;

  GameObject* exit = ui::FullPanel(web->gameObject()->transform(), "ExitView");
  ui::Fill(exit, ui::kDim);
  GameObject* ecard = Card(exit->transform(), {900, 560}, "SEE YOU SOON!");
  GameObject* game = ui::Panel(ecard->transform(), "ExitGameImg", {0.5f, 0.5f}, {-230, -10}, {280, 280});
  web->ExitGameImg = game->AddComponent<UiImage>();
  game->AddComponent<UiButton>()->AddListener([] {
    if (DesktopWebView::instance) DesktopWebView::instance->ExitGameClick();
  });
  ui::Text(ecard->transform(), "ExitText", "Before you go, try another of our games. The children will be waiting at the stop tomorrow!",
           30, {0.5f, 0.5f}, {150, 60}, {440, 200});
  // Quitting goes through WebViewController, unlike the game picture above, which DesktopWebView
  // handles; without a controller the press does nothing.
  Navy(ecard->transform(), "ExitQuitBtn", "QUIT", {0.5f, 0.f}, {40, 90}, {220, 86}, [] {
    if (WebViewController::instance) WebViewController::instance->ExitApp("");
  });
  ui::Button(ecard->transform(), "ExitStayBtn", "PLAY ON", {0.5f, 0.f}, {280, 90}, {220, 86}, hide);
  web->ExitView = exit;
  // The panels start hidden (the component's creation call ran before they existed).
  mg->SetActive(false);
  exit->SetActive(false);
}

}  // namespace

// Meant to run once per canvas: nothing looks for existing panels, so a second call would add a
// second set. Only the corner tiles and the two web views are switched off in this code.
void BuildServicePanels(Transform* canvas) {
  BuildMoreGamesPanel(canvas);
  BuildRatePage(canvas);
  BuildSharePage(canvas);
  BuildPreLF(canvas);
  BuildWebViews(canvas);
}

}  // namespace game
