/*
 * Simulates an advertising network whose loads and shows succeed or fail as the settings say. Each
 * format has a slot that goes from empty to loading to ready, moved on by Tick and emptied again
 * by a successful Show. The page itself belongs to HouseAdView, which reports back through
 * callbacks that are passed on as network events.
 */
#include "game/services/HouseAdNetwork.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/services/HouseAdView.h"

namespace game {
using engine::Log;

const char* AdFormatName(AdFormat f) { return f == AdFormat::Interstitial ? "interstitial" : "rewarded video"; }

float AdDeltaTime() {
  return engine::Time::timeScale > 0.f ? engine::Time::deltaTime : engine::Time::unscaledDeltaTime;
}

HouseAdNetwork::HouseAdNetwork(std::string name, const HouseAdSettings* settings)
    : name_(std::move(name)), settings_(settings) {}

void HouseAdNetwork::Initialise(const std::string& appKey, AdNetworkEvents events) {
  // Stored before any load starts, because with a load time of 0 the result is reported from
  // inside Load.
  events_ = std::move(events);
  initialised_ = settings_->available;
  Log::Write("house ads " + name_ + ": " + (initialised_ ? "started with key " + appKey : "not available"));
  if (initialised_ && settings_->cachesItself) {
    Load(AdFormat::Interstitial);
    Load(AdFormat::RewardedVideo);
  }
}

void HouseAdNetwork::Load(AdFormat f) {
  Slot& s = slot(f);
  // A load under way or an advert still waiting makes a further request a no-op, with no event.
  if (s.state != State::Empty) return;
  if (!initialised_) {
    if (events_.failedToLoad) events_.failedToLoad(f, "network not started");
    return;
  }
  ++s.loads;
  s.state = State::Loading;
  s.left = settings_->loadSeconds;
  if (s.left <= 0.f) Finish(f);
}

// The slot's new state is set before the event goes out, so a handler may call Load again at once.
// Forced failures come first and leave the fill credit alone; their count is never reset.
void HouseAdNetwork::Finish(AdFormat f) {
  Slot& s = slot(f);
  if (failuresUsed_ < settings_->failNextLoads) {
    ++failuresUsed_;
    s.state = State::Empty;
    if (events_.failedToLoad) events_.failedToLoad(f, "network error");
    return;
  }
  // Fill is spread evenly over the loads: 0.5 fills every second one.
  fillCredit_ += settings_->fill;
  // With a fill of 0.5 the credit reaches 0.5 (no fill), then 1.0 (ready) and drops back to 0. The
  // small tolerance absorbs rounding when fractions such as 0.1 are added up.
  if (fillCredit_ >= 1.f - 1e-4f) {
    fillCredit_ -= 1.f;
    s.state = State::Ready;
    if (events_.loaded) events_.loaded(f);
  } else {
    s.state = State::Empty;
    if (events_.failedToLoad) events_.failedToLoad(f, "no fill");
  }
}

bool HouseAdNetwork::IsReady(AdFormat f) const { return initialised_ && slot(f).state == State::Ready; }

// The first reason that applies is logged and reported, and a refused show leaves the slot as it
// was, so a ready advert can be tried again.
void HouseAdNetwork::Show(AdFormat f, const std::string& placement) {
  Slot& s = slot(f);
  const char* why = nullptr;
  if (!IsReady(f)) why = "no advert ready";
  else if (showing_) why = "an advert is already showing";
  else if (settings_->failShows) why = "the advert could not start";
  else if (!HouseAdView::instance) why = "nowhere to show it";
  HouseAdView::Presentation p;
  if (!why) {
    p.network = name_;
    p.placement = placement;
    p.seconds = f == AdFormat::Interstitial ? settings_->interstitialCloseAfter : settings_->clipSeconds;
    p.onOpen = [this, f] {
      if (events_.opened) events_.opened(f);
    };
    p.onReward = [this] {
      if (events_.rewarded) events_.rewarded();
    };
    p.onClose = [this, f] { Closed(f); };
    // Present runs onOpen before it returns, so the opened event comes before the slot is emptied
    // below.
    if (!HouseAdView::instance->Present(f, p)) why = "the advert page is busy";
  }
  if (why) {
    Log::Write("house ads " + name_ + ": " + AdFormatName(f) + " not shown, " + why);
    if (events_.failedToShow) events_.failedToShow(f, why);
    return;
  }
  // Present has opened the page; the advert is used up.
  ++s.shows;
  s.state = State::Empty;
  showing_ = true;
}

void HouseAdNetwork::Closed(AdFormat f) {
  // Cleared before the event so that the handler can show another advert. If the handler already
  // started a load, the one below does nothing.
  showing_ = false;
  if (events_.closed) events_.closed(f);
  if (settings_->cachesItself) Load(f);
}

void HouseAdNetwork::LoadBanner(BannerKind kind, BannerPosition, const std::string&) {
  // A banner loads hidden, unless a screen asked for it before it was there.
  bannerLoaded_[static_cast<int>(kind)] = initialised_;
  SetBannerVisible(kind, bannerWanted_[static_cast<int>(kind)]);
}

void HouseAdNetwork::SetBannerVisible(BannerKind kind, bool visible) {
  int k = static_cast<int>(kind);
  // The wish is kept even when no banner is loaded; LoadBanner applies it later.
  bannerWanted_[k] = visible;
  bannerVisible_[k] = visible && bannerLoaded_[k];
  if (HouseAdView::instance) HouseAdView::instance->SetBanner(kind, bannerVisible_[k]);
}

void HouseAdNetwork::DestroyBanner(BannerKind kind) {
  // Hiding also clears the wish, so a banner loaded afterwards starts hidden.
  SetBannerVisible(kind, false);
  bannerLoaded_[static_cast<int>(kind)] = false;
}

bool HouseAdNetwork::IsBannerVisible(BannerKind kind) const { return bannerVisible_[static_cast<int>(kind)]; }

void HouseAdNetwork::Tick(float dt) {
  for (AdFormat f : {AdFormat::Interstitial, AdFormat::RewardedVideo}) {
    Slot& s = slot(f);
    if (s.state != State::Loading) continue;
    s.left -= dt;
    if (s.left <= 0.f) Finish(f);
  }
}

}  // namespace game
