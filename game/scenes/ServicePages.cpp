/*
 * Builds the overlays that lie over the game's screens: house ads (a full page, a video clip and
 * two banners), a toast line, and the leaderboard and achievements pages. Each group gets its own
 * canvas under the root passed in, and the canvas orders decide what covers what: banners 90,
 * service pages 120, full-page ads 150, toast 300. The builders only place the parts and store
 * them in the fields of HouseAdView, Toast, LeaderboardPage and AchievementsPage; those components
 * fill in the empty texts, and their methods answer the buttons.
 */
#include "game/scenes/ServicePages.h"

#include "engine/platform/Input.h"
#include "game/scenes/UiKit.h"
#include "game/services/HouseAdView.h"
#include "game/services/PlayServicesPages.h"
#include "game/services/Toast.h"

namespace game {
using namespace engine;

namespace {
constexpr Color kSky{0.53f, 0.78f, 0.93f, 1.f};
constexpr Color kGrass{0.36f, 0.62f, 0.3f, 1.f};
constexpr Color kRoad{0.22f, 0.23f, 0.26f, 1.f};
constexpr Color kDark{0.08f, 0.09f, 0.12f, 1.f};
constexpr Color kGrey{0.62f, 0.66f, 0.74f, 1.f};

// A plain coloured rectangle. Taps pass through it unless takesTaps is set, so decoration does not
// get in the way of buttons or of the page behind.
UiImage* Block(Transform* parent, const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size, Color c,
               bool takesTaps = false) {
  UiImage* img = ui::Fill(ui::Panel(parent, name, anchor, pos, size), c);
  img->raycastTarget = takesTaps;
  return img;
}

// Passing true lets the search find the label even when it is inactive. The result is used
// unchecked by the callers, so the button must have a text under it.
UiText* LabelOf(UiButton* b) { return b->GetComponentInChildren<UiText>(true); }

UiButton* NavyButton(Transform* parent, const std::string& name, const std::string& label, Vector2 anchor, Vector2 pos,
                     Vector2 size, std::function<void()> onClick) {
  UiButton* b = ui::Button(parent, name, label, anchor, pos, size, std::move(onClick), "buttonNavy");
  LabelOf(b)->color = ui::kYellow;
  return b;
}

void BuildInterstitial(Transform* canvas, HouseAdView* view) {
  GameObject* page = ui::FullPanel(canvas, "HouseInterstitial");
  ui::Fill(page, ui::kNavy);  // opaque, takes every tap
  page->AddComponent<ScreenButtonShield>();
  Transform* p = page->transform();
  view->NetworkLabel = ui::Text(p, "HouseAdNetwork", "AD", 22, {0.f, 1.f}, {160, -34}, {280, 40}, kGrey);
  view->NetworkLabel->alignment = TextAnchor::MiddleLeft;
  // The label starts as 3 and is kept in CloseLabel next to the button itself, so the view can
  // change the text and the button separately.
  view->CloseBtn = NavyButton(p, "HouseAdCloseBtn", "3", {1.f, 1.f}, {-56, -56}, {76, 76}, [view] { view->CloseClick(); });
  view->CloseLabel = LabelOf(view->CloseBtn);

  GameObject* card = ui::Panel(p, "HousePromoCard", {0.5f, 0.5f}, {0, -10}, {1000, 560});
  ui::Image(card, "panelBg");
  Transform* c = card->transform();
  ui::Text(c, "HousePromoGame", "SCHOOL BUS DRIVER", 26, {0.5f, 1.f}, {0, -46}, {900, 40}, kGrey, true);
  GameObject* pic = ui::Panel(c, "HousePromoPicture", {0.f, 0.5f}, {250, -10}, {340, 340});
  // This picture is only a starting value; the view holds the image, and the title and text beside
  // it start empty.
  view->PromoPicture = ui::Image(pic, "weatherSnow");
  view->PromoPicture->preserveAspect = true;
  view->PromoPicture->raycastTarget = false;
  view->PromoTitle = ui::Text(c, "HousePromoTitle", "", 66, {0.f, 0.5f}, {700, 110}, {520, 90}, ui::kYellow, true);
  view->PromoText = ui::Text(c, "HousePromoText", "", 30, {0.f, 0.5f}, {700, -10}, {500, 150});
  ui::Text(c, "HousePromoHint", "Waiting for you in the menu", 26, {0.f, 0.5f}, {700, -150}, {500, 44}, kGrey);
  view->InterstitialPage = page;
}

void BuildClip(Transform* canvas, HouseAdView* view) {
  GameObject* page = ui::FullPanel(canvas, "HouseVideo");
  ui::Fill(page, kDark);
  page->AddComponent<ScreenButtonShield>();
  Transform* p = page->transform();

  // The film: a school bus drives along the town road to the school.
  GameObject* clip = ui::Panel(p, "HouseClip", {0.5f, 0.5f}, {0, 20}, {1100, 560});
  // With taps off here, a touch on the film falls to the page behind it, which still keeps it from
  // the screen below.
  ui::Fill(clip, kSky)->raycastTarget = false;
  Transform* c = clip->transform();
  Block(c, "ClipGrass", {0.5f, 0.f}, {0, 110}, {1100, 220}, kGrass);
  Block(c, "ClipRoad", {0.5f, 0.f}, {0, 70}, {1100, 110}, kRoad);
  // Seven dashes, centred from 80 to 80 + 6 * 160 = 1040, fit inside the 1100 wide film.
  for (int i = 0; i < 7; ++i)
    Block(c, "ClipDash" + std::to_string(i), {0.f, 0.f}, {80.f + i * 160.f, 70}, {80, 8}, ui::kWhite);
  const Color houses[4] = {{0.85f, 0.45f, 0.35f, 1}, {0.95f, 0.85f, 0.6f, 1}, {0.6f, 0.7f, 0.85f, 1}, {0.9f, 0.6f, 0.4f, 1}};
  // Odd houses are 20 taller and sit 10 higher, which keeps all their feet level: 215 - 45 = 170
  // and 225 - 55 = 170, on the grass that reaches up to 220.
  for (int i = 0; i < 4; ++i)
    Block(c, "ClipHouse" + std::to_string(i), {0.f, 0.f}, {110.f + i * 190.f, 215.f + (i % 2) * 10.f},
          {120, 90.f + (i % 2) * 20.f}, houses[i]);
  Block(c, "ClipSchool", {1.f, 0.f}, {-130, 250}, {220, 170}, {0.75f, 0.3f, 0.25f, 1});
  ui::Text(c, "ClipSchoolSign", "SCHOOL", 30, {1.f, 0.f}, {-130, 300}, {200, 44}, ui::kWhite, true);
  GameObject* bus = ui::Panel(c, "ClipBus", {0.5f, 0.f}, {-400, 100}, {200, 84});
  ui::Fill(bus, ui::kYellow)->raycastTarget = false;
  // Windows and wheels are children of the bus, so moving its rectangle carries them along.
  for (int i = 0; i < 4; ++i)
    Block(bus->transform(), "ClipWindow" + std::to_string(i), {0.f, 1.f}, {30.f + i * 42.f, -22}, {32, 24}, kDark);
  for (int i = 0; i < 2; ++i)
    Block(bus->transform(), "ClipWheel" + std::to_string(i), {0.f, 0.f}, {44.f + i * 112.f, 0}, {34, 34}, kDark);
  view->ClipBus = bus->GetComponent<UiRect>();
  // Counted from the starting x of -400, a run of 760 ends at 360. The school is centred at 420 on
  // the same scale, so the bus arrives in front of it.
  view->clipTrackWidth = 760.f;
  view->RewardText = ui::Text(c, "HouseRewardText", "Reward earned!", 60, {0.5f, 1.f}, {0, -90}, {800, 90},
                              ui::kYellow, true);

  view->CountdownText = ui::Text(p, "HouseCountdown", "", 30, {0.f, 1.f}, {170, -40}, {300, 50}, ui::kWhite, true);
  view->CountdownText->alignment = TextAnchor::MiddleLeft;
  // Skip and the close button below share the top right corner and overlap, so they are meant to
  // take turns. Both are stored as objects, which lets the view switch each on and off as a whole.
  view->SkipBtn = NavyButton(p, "HouseSkipBtn", "SKIP", {1.f, 1.f}, {-110, -44}, {180, 64}, [view] { view->SkipClick(); })
                      ->gameObject();
  view->VideoCloseBtn =
      NavyButton(p, "HouseVideoCloseBtn", "X", {1.f, 1.f}, {-56, -56}, {76, 76}, [view] { view->VideoCloseClick(); })
          ->gameObject();
  Block(p, "HouseProgressBg", {0.5f, 0.f}, {0, 62}, {1000, 12}, {0.3f, 0.32f, 0.36f, 1});
  GameObject* bar = ui::Panel(p, "HouseProgress", {0.5f, 0.f}, {0, 62}, {1000, 12});
  // The pivot on the left edge keeps the bar's start fixed at -500, so widening it grows it to the
  // right only: a width of 250 covers -500 to -250. With a centred pivot it would spread both
  // ways.
  bar->GetComponent<UiRect>()->SetAnchored({0.5f, 0.f}, {-500, 62}, {0, 12}, {0.f, 0.5f});
  ui::Fill(bar, ui::kYellow)->raycastTarget = false;
  view->ClipProgress = bar->GetComponent<UiRect>();
  // Must match the 1000 width of the grey track behind, or a full bar would stop short of its end
  // or run past it.
  view->progressWidth = 1000.f;
  view->ClipHint = ui::Text(p, "HouseClipHint", "Watch to the end to earn your reward", 24, {0.5f, 0.f}, {0, 28}, {800, 36}, kGrey);
  view->VideoPage = page;
}

void BuildBanners(Transform* canvas, HouseAdView* view) {
  // A slim strip along the top edge, clear of the pages' titles below it.
  GameObject* banner = ui::Panel(canvas, "HouseBanner", {0.5f, 1.f}, {0, -17}, {520, 34});
  // Neither banner's background catches taps, so controls under a banner can still be reached.
  ui::Fill(banner, ui::kNavy)->raycastTarget = false;
  Block(banner->transform(), "HouseBannerEdge", {0.5f, 0.f}, {0, 1}, {520, 3}, ui::kYellow);
  ui::Text(banner->transform(), "HouseBannerText", "SCHOOL BUS DRIVER  -  try the free ride!", 18, {0.5f, 0.5f},
           {0, 1}, {500, 28}, ui::kYellow, true);
  view->Banner = banner;

  GameObject* rect = ui::Panel(canvas, "HouseMediumBanner", {0.f, 1.f}, {118, -100}, {220, 180});
  ui::Fill(rect, ui::kYellow)->raycastTarget = false;  // its frame
  // The inner panel is 8 units smaller each way than the yellow one, which leaves a frame 4 units
  // wide on every side.
  Transform* inner = Block(rect->transform(), "HouseMediumInner", {0.5f, 0.5f}, {0, 0}, {212, 172}, ui::kNavy)
                         ->transform();
  ui::Text(inner, "HouseMediumTag", "AD", 16, {0.f, 1.f}, {20, -14}, {30, 20}, ui::kYellow, true);
  UiImage* pic = ui::Image(ui::Panel(inner, "HouseMediumPicture", {0.5f, 1.f}, {0, -62}, {100, 84}), "themeCounty");
  pic->preserveAspect = true;
  pic->raycastTarget = false;
  ui::Text(inner, "HouseMediumText", "10 buses to drive", 20, {0.5f, 0.f}, {0, 32}, {206, 40}, ui::kYellow, true);
  view->MediumBanner = rect;
}

GameObject* Card(Transform* page, const std::string& title) {
  GameObject* card = ui::Panel(page, "Card", {0.5f, 0.5f}, {0, 0}, {1000, 700});
  ui::Image(card, "panelBg");
  ui::Text(card->transform(), "Title", title, 52, {0.5f, 1.f}, {0, -56}, {900, 70}, ui::kYellow, true);
  return card;
}

}  // namespace

void BuildHouseAds(Transform* root) {
  GameObject* canvas = ui::Canvas("HouseAdsCanvas", 150, root);
  canvas->GetComponent<engine::Canvas>()->fitWhole = true;
  // The view has to exist before the three builders run, since they write into its fields and
  // their buttons capture its pointer. It lives on the ads canvas but also holds the banners,
  // which are on another one.
  auto* view = canvas->AddComponent<HouseAdView>();
  // Banners sit over the screens but under the services' pop-ups and pages.
  // The banners keep the menus' scale, so the strip the menu titles leave free fits them.
  GameObject* banners = ui::Canvas("HouseBannersCanvas", 90, root);
  banners->GetComponent<engine::Canvas>()->fitWhole = true;
  BuildBanners(banners->transform(), view);
  BuildInterstitial(canvas->transform(), view);
  BuildClip(canvas->transform(), view);
}

void BuildToast(Transform* root) {
  GameObject* canvas = ui::Canvas("ToastCanvas", 300, root);
  auto* toast = canvas->AddComponent<Toast>();
  GameObject* panel = ui::Panel(canvas->transform(), "ToastPanel", {0.5f, 0.f}, {0, 130}, {760, 72});
  // Half-transparent black that lets taps through, so a message does not block the buttons beneath
  // it.
  ui::Fill(panel, Color{0.f, 0.f, 0.f, 0.8f})->raycastTarget = false;
  toast->Message = ui::Text(panel->transform(), "ToastText", "", 30, {0.5f, 0.5f}, {0, 0}, {720, 60});
  toast->Panel = panel;
}

void BuildPlayServicesPages(Transform* root) {
  GameObject* canvas = ui::Canvas("PlayServicesCanvas", 120, root);
  canvas->GetComponent<engine::Canvas>()->fitWhole = true;

  GameObject* lbPage = ui::FullPanel(canvas->transform(), "LeaderboardPage");
  ui::Fill(lbPage, ui::kDim);
  lbPage->AddComponent<ScreenButtonShield>();
  // The component sits on the page object itself, so the page and its logic share one object; the
  // achievements page is built the same way.
  auto* lb = lbPage->AddComponent<LeaderboardPage>();
  Transform* c = Card(lbPage->transform(), "LEADERBOARD")->transform();
  lb->TotalText = ui::Text(c, "LeaderboardTotal", "", 34, {0.5f, 0.5f}, {-220, 205}, {420, 50}, ui::kWhite, true);
  lb->BestText = ui::Text(c, "LeaderboardBest", "", 34, {0.5f, 0.5f}, {220, 205}, {420, 50}, ui::kWhite, true);
  for (int i = 0; i < 30; ++i) {
    // Fills three columns of ten from top to bottom. Level 14 has i = 13, so column 1 and row 3,
    // which puts it at x 0 and y 140 - 3 * 38 = 26.
    const int col = i / 10, row = i % 10;
    UiText* t = ui::Text(c, "LeaderboardLevel" + std::to_string(i + 1), "", 26, {0.5f, 0.5f},
                         {-300.f + col * 300.f, 140.f - row * 38.f}, {260, 36});
    t->alignment = TextAnchor::MiddleLeft;
    // Rows are added in level order, so the text of level n is at index n - 1.
    lb->LevelRows.push_back(t);
  }
  NavyButton(c, "LeaderboardCloseBtn", "CLOSE", {0.5f, 0.f}, {0, 70}, {260, 84}, [lb] { lb->Close(); });

  GameObject* achPage = ui::FullPanel(canvas->transform(), "AchievementsPage");
  ui::Fill(achPage, ui::kDim);
  achPage->AddComponent<ScreenButtonShield>();
  auto* ach = achPage->AddComponent<AchievementsPage>();
  // From here c means the achievements card. The leaderboard's close button is unaffected, because
  // its callback captured lb and not c.
  c = Card(achPage->transform(), "ACHIEVEMENTS")->transform();
  ach->Summary = ui::Text(c, "AchievementsSummary", "", 30, {0.5f, 0.5f}, {0, 205}, {800, 44}, kGrey, true);
  // Five titles for the five rows built below; the two lists are matched by index, so a new title
  // needs a row as well.
  ach->Titles = {"First Day on the Job", "Regular Driver", "Safe Pair of Hands", "Town Expert", "Master of the Route"};
  for (int i = 0; i < 5; ++i) {
    // Rows step down by 78 from 125, so the fifth is at -187, clear of the close button at the
    // card's foot.
    const float y = 125.f - i * 78.f;
    AchievementsPage::Row r;
    r.badge = ui::Image(ui::Panel(c, "AchievementBadge" + std::to_string(i + 1), {0.5f, 0.5f}, {-360, y}, {64, 64}),
                        "starFull");
    r.badge->raycastTarget = false;
    // The text is 720 wide and centred at 40, so it starts at -320, just right of the badge that
    // ends at -328. The detail line uses the same x and width to stay in line with it.
    r.title = ui::Text(c, "AchievementTitle" + std::to_string(i + 1), "", 32, {0.5f, 0.5f}, {40, y + 16}, {720, 42},
                       ui::kWhite, true);
    r.title->alignment = TextAnchor::MiddleLeft;
    r.detail = ui::Text(c, "AchievementDetail" + std::to_string(i + 1), "", 24, {0.5f, 0.5f}, {40, y - 20}, {720, 34},
                        kGrey);
    r.detail->alignment = TextAnchor::MiddleLeft;
    // The row is complete before it is added, since the list takes its own copy and later changes
    // to r would not reach it.
    ach->Rows.push_back(r);
  }
  NavyButton(c, "AchievementsCloseBtn", "CLOSE", {0.5f, 0.f}, {0, 70}, {260, 84}, [ach] { ach->Close(); });
}

}  // namespace game
