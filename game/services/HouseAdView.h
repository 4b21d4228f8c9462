#pragma once
// The pages of the house adverts, on the services canvas so they stay across scene loads:
// - the interstitial: a full-screen page promoting one of the game's modes, buses or levels,
//   with a close button that counts down first;
// - the rewarded clip: a short film of the school bus on its way, with a count-down to the
//   reward and a skip button (skipping earns nothing), then a close button;
// - the banner strip at the top and the medium rectangle at the top left, which take no taps.
// While an advert is on screen the game's time stands (as a phone pauses the game under an
// advert) and is given back when it closes. Count-downs run on advert time (AdDeltaTime), so
// seeded headless runs repeat.
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"
#include "game/services/AdNetwork.h"

namespace game {

class HouseAdView : public engine::Behaviour {
  BUSGAME_COMPONENT(HouseAdView)
 public:
  static HouseAdView* instance;

  struct Presentation {
    std::string network;
    std::string placement;
    float seconds = 3.f;  // interstitial: count-down to the close button; clip: its length
    std::function<void()> onOpen, onReward, onClose;
  };

  // Interstitial page.
  engine::GameObject* InterstitialPage = nullptr;
  engine::UiText* PromoTitle = nullptr;
  engine::UiText* PromoText = nullptr;
  engine::UiImage* PromoPicture = nullptr;
  engine::UiText* NetworkLabel = nullptr;
  engine::UiButton* CloseBtn = nullptr;
  engine::UiText* CloseLabel = nullptr;
  // Rewarded clip.
  engine::GameObject* VideoPage = nullptr;
  engine::UiRect* ClipBus = nullptr;
  engine::UiRect* ClipProgress = nullptr;
  engine::UiText* CountdownText = nullptr;
  engine::GameObject* SkipBtn = nullptr;
  engine::GameObject* VideoCloseBtn = nullptr;
  engine::UiText* RewardText = nullptr;
  engine::UiText* ClipHint = nullptr;
  float clipTrackWidth = 1000.f;   // design units the bus drives across
  float progressWidth = 1000.f;    // full width of the progress bar
  // Banners.
  engine::GameObject* Banner = nullptr;
  engine::GameObject* MediumBanner = nullptr;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // Opens the page for the format; false while another advert is on screen.
  bool Present(AdFormat f, Presentation p);
  bool showing() const { return showing_; }
  bool showingVideo() const { return showing_ && format_ == AdFormat::RewardedVideo; }
  void SetBanner(BannerKind kind, bool visible);

  // Bound to the pages' buttons.
  void CloseClick();  // interstitial close, once the count-down is over
  void SkipClick();   // leaves the clip early: no reward
  void VideoCloseClick();

  // The promotion the next interstitial shows (0..2), in turn.
  int nextPromo = 0;
  static void RegisterOperations(engine::OperationTable<HouseAdView>& t);

 private:
  void Finish();
  void Refresh();
  bool showing_ = false;
  AdFormat format_ = AdFormat::Interstitial;
  Presentation current_;
  float elapsed_ = 0.f;
  bool rewarded_ = false;
  float heldTimeScale_ = 1.f;
};

}  // namespace game
