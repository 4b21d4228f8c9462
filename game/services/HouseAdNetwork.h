#pragma once
// The game's own advertising network: house adverts for the game's modes, buses and levels,
// drawn by the game itself (HouseAdView) and needing no connection. Loads take game time, and
// their outcome follows the network's settings, so every path of the adapter can be played:
// an advert that is never ready, loads that fail, partial fill, shows that fail.
#include <string>

#include "game/services/AdNetwork.h"

namespace game {

struct HouseAdSettings {
  bool available = true;        // the network starts at all
  bool cachesItself = true;     // loads its adverts on its own after start and after each show
  float loadSeconds = 1.f;      // game time one load takes; 0 = at once
  float fill = 1.f;             // share of loads that bring an advert, 0..1, spread evenly
  int failNextLoads = 0;        // this many loads end with an error first
  bool failShows = false;       // a ready advert fails as it starts
  float interstitialCloseAfter = 3.f;  // count-down before the interstitial can be closed
  float clipSeconds = 6.f;             // length of the rewarded clip
};

// Game time for adverts: scaled time, or the real frame time while the game's time stands
// (a paused game still plays the clip it asked for). Headless frames have a fixed length, so
// both repeat exactly in a seeded run.
float AdDeltaTime();

class HouseAdNetwork : public AdNetwork {
 public:
  // `settings` belongs to the adapter and may be changed at any time.
  HouseAdNetwork(std::string name, const HouseAdSettings* settings);

  std::string name() const override { return name_; }
  void Initialise(const std::string& appKey, AdNetworkEvents events) override;
  bool initialised() const override { return initialised_; }
  void Load(AdFormat f) override;
  bool IsReady(AdFormat f) const override;
  bool IsShowing() const override { return showing_; }
  void Show(AdFormat f, const std::string& placement) override;
  void LoadBanner(BannerKind kind, BannerPosition at, const std::string& unitId) override;
  void SetBannerVisible(BannerKind kind, bool visible) override;
  void DestroyBanner(BannerKind kind) override;
  bool IsBannerVisible(BannerKind kind) const override;
  void Tick(float dt) override;

  int loadsStarted(AdFormat f) const { return slot(f).loads; }
  int shows(AdFormat f) const { return slot(f).shows; }

 private:
  enum class State { Empty, Loading, Ready };
  struct Slot {
    State state = State::Empty;
    float left = 0.f;
    int loads = 0;
    int shows = 0;
  };
  Slot& slot(AdFormat f) { return f == AdFormat::Interstitial ? interstitial_ : video_; }
  const Slot& slot(AdFormat f) const { return f == AdFormat::Interstitial ? interstitial_ : video_; }
  void Finish(AdFormat f);
  void Closed(AdFormat f);

  std::string name_;
  const HouseAdSettings* settings_;
  AdNetworkEvents events_;
  bool initialised_ = false;
  bool showing_ = false;
  float fillCredit_ = 0.f;
  int failuresUsed_ = 0;
  Slot interstitial_, video_;
  bool bannerLoaded_[2] = {false, false};
  bool bannerVisible_[2] = {false, false};
  bool bannerWanted_[2] = {false, false};
};

}  // namespace game
