/*
 * Shows one house advert at a time over the game and holds the game's time until it closes.
 * Present fills the page and freezes time, Update counts the seconds and grants the reward, and
 * the click methods check their conditions before Finish restores time and reports the close. The
 * callbacks in the presentation are the only way back to the network, and Refresh derives the
 * labels and progress from the elapsed time.
 */
#include "game/services/HouseAdView.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "game/services/HouseAdNetwork.h"

namespace game {
using namespace engine;

HouseAdView* HouseAdView::instance = nullptr;

namespace {
struct Promo {
  const char* title;
  const char* text;
  const char* art;
};
// What the house adverts promote: the game's own modes, buses and levels.
constexpr Promo kPromos[3] = {
    {"FREE RIDE", "Roam the whole town for 500 seconds, in rain, snow or sunshine.", "weatherSnow"},
    {"TEN BUSES", "Save up your coins and drive a bigger, faster bus from the bus shop.", "coinIcon"},
    {"30 LEVELS", "Pick the children up, beat the clock and open up the whole town.", "themeCounty"},
};

// Accepts null, so a scene may leave out any page or button.
void Show(GameObject* g, bool on) {
  if (g) g->SetActive(on);
}
}  // namespace

void HouseAdView::Awake() {
  instance = this;
  Show(InterstitialPage, false);
  Show(VideoPage, false);
  Show(Banner, false);
  Show(MediumBanner, false);
}

void HouseAdView::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (showing_) Time::timeScale = heldTimeScale_;  // the game is not left standing
}

bool HouseAdView::Present(AdFormat f, Presentation p) {
  if (showing_) return false;
  showing_ = true;
  format_ = f;
  current_ = std::move(p);
  elapsed_ = 0.f;
  rewarded_ = false;
  if (f == AdFormat::Interstitial) {
    // Only interstitials advance the promo: 0, 1, 2, then 0 again.
    const Promo& promo = kPromos[nextPromo % 3];
    nextPromo = (nextPromo + 1) % 3;
    if (PromoTitle) PromoTitle->text = promo.title;
    if (PromoText) PromoText->text = promo.text;
    if (PromoPicture) PromoPicture->sprite = Texture::Art(promo.art);
    if (NetworkLabel) NetworkLabel->text = "AD  \xC2\xB7  " + current_.network;
    if (CloseBtn) CloseBtn->interactable = false;
    Show(InterstitialPage, true);
  } else {
    // The previous clip may have ended with the skip button hidden and the close button shown, so
    // both are set afresh.
    Show(SkipBtn, true);
    Show(VideoCloseBtn, false);
    Show(RewardText ? RewardText->gameObject() : nullptr, false);
    if (ClipHint) ClipHint->text = "Watch to the end to earn your reward";
    Show(VideoPage, true);
  }
  // Like an advert on a phone, it holds the game while it covers the screen.
  heldTimeScale_ = Time::timeScale;
  // The old scale is saved just before this; the other way round, Finish would restore 0 and the
  // game would stay frozen.
  Time::timeScale = 0.f;
  Log::Write("house ads " + current_.network + ": " + AdFormatName(f) + " opened");
  Refresh();
  // Called last, when the page and its state are complete.
  if (current_.onOpen) current_.onOpen();
  return true;
}

void HouseAdView::Update() {
  if (!showing_) return;
  if (Time::timeScale != 0.f) {  // somebody set the game going under the advert: later
    heldTimeScale_ = Time::timeScale;
    Time::timeScale = 0.f;
  }
  // The scale is 0 here, so AdDeltaTime gives the unscaled frame time and the count goes on while
  // the game stands.
  elapsed_ += AdDeltaTime();
  if (format_ == AdFormat::RewardedVideo && !rewarded_ && elapsed_ >= current_.seconds) {
    // Set before the callback and tested above, so a clip pays once. The reward comes at the end
    // of the clip, not on closing, and the page stays open for the close button.
    rewarded_ = true;
    Log::Write("house ads " + current_.network + ": clip watched to the end");
    Show(SkipBtn, false);
    Show(RewardText ? RewardText->gameObject() : nullptr, true);
    Show(VideoCloseBtn, true);
    if (ClipHint) ClipHint->text = "Close the clip to collect your reward";
    if (current_.onReward) current_.onReward();
  }
  Refresh();
}

void HouseAdView::Refresh() {
  const float left = std::max(0.f, current_.seconds - elapsed_);
  // Rounds up, so 2.3 seconds left shows 3. The small offset keeps a remainder such as 2.00001
  // from showing 3.
  const int whole = static_cast<int>(std::ceil(left - 1e-4f));
  if (format_ == AdFormat::Interstitial) {
    const bool open = left <= 0.f;
    if (CloseBtn) CloseBtn->interactable = open;
    if (CloseLabel) CloseLabel->text = open ? "X" : std::to_string(whole);
    return;
  }
  // A length of 0 counts as finished and avoids the division. For a 6 second clip at 4.5 this is
  // 0.75, which puts the bus a quarter of the track right of centre.
  const float done = current_.seconds > 0.f ? std::min(1.f, elapsed_ / current_.seconds) : 1.f;
  if (ClipProgress) ClipProgress->sizeDelta.x = progressWidth * done;
  if (ClipBus) ClipBus->anchoredPosition.x = -clipTrackWidth * 0.5f + clipTrackWidth * done;
  if (CountdownText) CountdownText->text = rewarded_ ? "" : "Reward in " + std::to_string(whole);
}

void HouseAdView::CloseClick() {
  // The time is checked here too, whatever the button's state, with the same limit at which
  // Refresh enables it.
  if (!showing_ || format_ != AdFormat::Interstitial || elapsed_ < current_.seconds) return;
  Finish();
}

void HouseAdView::SkipClick() {
  if (!showing_ || format_ != AdFormat::RewardedVideo || rewarded_) return;
  Log::Write("house ads " + current_.network + ": clip skipped");
  Finish();
}

void HouseAdView::VideoCloseClick() {
  if (!showing_ || format_ != AdFormat::RewardedVideo || !rewarded_) return;
  Finish();
}

void HouseAdView::Finish() {
  showing_ = false;
  Time::timeScale = heldTimeScale_;
  Show(InterstitialPage, false);
  Show(VideoPage, false);
  Log::Write("house ads " + current_.network + ": " + AdFormatName(format_) + " closed");
  // Moved out before the presentation is cleared and called last, since the callback may present
  // the next advert: by then showing_ is false, the time scale is restored, and nothing afterwards
  // overwrites the new presentation.
  auto onClose = std::move(current_.onClose);
  current_ = {};
  if (onClose) onClose();
}

void HouseAdView::SetBanner(BannerKind kind, bool visible) {
  Show(kind == BannerKind::Standard ? Banner : MediumBanner, visible);
}

void HouseAdView::RegisterOperations(OperationTable<HouseAdView>& t) {
  t.Add("CloseClick", &HouseAdView::CloseClick);
  t.Add("SkipClick", &HouseAdView::SkipClick);
  t.Add("VideoCloseClick", &HouseAdView::VideoCloseClick);
}

}  // namespace game
