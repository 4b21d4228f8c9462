/*
 * Builds the page with a message card, an offer of coins for following a social service, and
 * buttons to continue, rate and share. Two controllers do the work: PushController owns the
 * message and the way out, SocialBtnsController owns the four follow buttons and their coin texts.
 * Each is created before its buttons, because the click callbacks capture its pointer.
 */
#include "game/scenes/PushScene.h"

#include "game/scenes/UiKit.h"
#include "game/services/ButtonHandlers.h"
#include "game/services/PushController.h"
#include "game/services/RatePage.h"
#include "game/services/SocialBtnsController.h"
#include "game/ui/BackKey.h"

namespace game {
using namespace engine;

namespace {
constexpr int kFollowCoins = 200;

// Hands back the button's object and, through the coins reference, the text for the reward figure,
// which starts empty.
GameObject* FollowButton(Transform* panel, const std::string& name, const std::string& label, UiText*& coins,
                         std::function<void()> onClick) {
  UiButton* b = ui::Button(panel, name, label, {0.5f, 0.5f}, {0, -40}, {580, 96}, std::move(onClick));
  if (auto* t = b->GetComponentInChildren<UiText>()) {
    t->fontSize = 28;
    // The label moves left to make room for the coin and figure. Measured from the centre of the
    // 580 wide button, the label spans -270 to 130, the coin 149 to 195 and the figure 198 to 274.
    t->gameObject()->GetComponent<UiRect>()->SetAnchored({0.5f, 0.5f}, {-70, 0}, {400, 90});
  }
  // The coin must not catch the tap meant for the button under it.
  ui::Image(ui::Panel(b->transform(), name + "Coin", {1.f, 0.5f}, {-118, 0}, {46, 46}), "coinIcon")->raycastTarget = false;
  coins = ui::Text(b->transform(), name + "Coins", "", 28, {1.f, 0.5f}, {-54, 0}, {76, 50}, ui::kNavy, true);
  return b->gameObject();
}
}  // namespace

void BuildPushScene(Scene&, const std::shared_ptr<void>&) {
  GameObject* canvas = ui::Canvas("PushCanvas");
  Transform* c = canvas->transform();
  ui::Fill(ui::FullPanel(c, "Backdrop"), ui::kNavy);
  auto* push = GameObject::Create("PushController")->AddComponent<PushController>();

  GameObject* card = ui::Panel(c, "MessageCard", {0.5f, 0.5f}, {-200, 40}, {720, 520});
  ui::Image(card, "panelBg");
  ui::Text(card->transform(), "Title", "NEWS FROM THE DEPOT", 42, {0.5f, 1.f}, {0, -52}, {640, 70}, ui::kYellow, true);
  push->Message = ui::Text(card->transform(), "Message", "", 32, {0.5f, 1.f}, {0, -175}, {620, 150});

  // The follow offer: one service at a time.
  GameObject* social = ui::Panel(card->transform(), "SocialBtns", {0.5f, 0.f}, {0, 120}, {640, 160});
  ui::Text(social->transform(), "SocialTitle", "Follow us for free coins", 28, {0.5f, 1.f}, {0, -20}, {600, 44},
           ui::kWhite, true);
  auto* sc = social->AddComponent<SocialBtnsController>();
  sc->FBRewardCoins = sc->YoutubeRewardCoins = sc->TwitterRewardCoins = sc->InstagramRewardCoins = kFollowCoins;
  // All four buttons are built at the same spot on the panel, so they would cover one another if
  // shown together. The callbacks hold a plain pointer, so the controller has to live as long as
  // its buttons.
  sc->FacebookBtn = FollowButton(social->transform(), "FacebookBtn", "LIKE ON FACEBOOK", sc->FBCoinsTxt,
                                 [sc] { sc->FacebookBtnClick(); });
  sc->YoutubeBtn = FollowButton(social->transform(), "YoutubeBtn", "SUBSCRIBE ON YOUTUBE", sc->YoutubeCoinsTxt,
                                [sc] { sc->YoutubeBtnClick(); });
  sc->TwitterBtn = FollowButton(social->transform(), "TwitterBtn", "FOLLOW ON TWITTER", sc->TwitterCoinsTxt,
                                [sc] { sc->TwitterBtnClick(); });
  sc->InstagramBtn = FollowButton(social->transform(), "InstagramBtn", "FOLLOW ON INSTAGRAM", sc->InstagramCoinsTxt,
                                  [sc] { sc->InstagramBtnClick(); });

  ui::Button(c, "ContinueBtn", "CONTINUE", {0.5f, 0.f}, {-200, 70}, {260, 90}, [push] { push->ContinueClick(); });
  // Rating and sharing from here too; the rate button turns itself off once the game is rated.
  UiButton* rate = ui::Button(c, "RateUsBtn", "RATE US", {0.5f, 0.f}, {-450, 70}, {220, 90}, nullptr);
  // The button is made with a null callback; the handler on the same object takes care of the tap,
  // and the share button works likewise.
  rate->gameObject()->AddComponent<RateBtnHandler>();
  UiButton* share = ui::Button(c, "ShareUsBtn", "SHARE", {0.5f, 0.f}, {50, 70}, {220, 90}, nullptr);
  share->gameObject()->AddComponent<FBShareHandler>();
  // The back key runs the same ContinueClick as the button, so both ways out stay alike.
  GameObject::Create("BackKey")->AddComponent<BackKey>()->onBack = [push] { push->ContinueClick(); };
}

}  // namespace game
