#pragma once
// What the adapter needs of an advertising network: interstitials, rewarded videos and banners,
// loaded and shown on request, with their outcomes reported back as events on the main thread.
// The game ships its own offline house network behind this interface (HouseAdNetwork); a phone
// build can put a real network client behind it without touching the adapter.
#include <functional>
#include <string>

namespace game {

enum class AdFormat { Interstitial, RewardedVideo };
enum class BannerKind { Standard, MediumRectangle };
enum class BannerPosition { Top, TopLeft };

const char* AdFormatName(AdFormat f);

// The events a network reports. Any of them may arrive inside the call that caused it.
struct AdNetworkEvents {
  std::function<void(AdFormat)> loaded;
  std::function<void(AdFormat, const std::string& reason)> failedToLoad;
  std::function<void(AdFormat)> opened;
  std::function<void()> rewarded;  // a rewarded video was watched to the end
  std::function<void(AdFormat)> closed;
  std::function<void(AdFormat, const std::string& reason)> failedToShow;
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual std::string name() const = 0;
  // Starts the network with its application key and subscribes the adapter to its events.
  virtual void Initialise(const std::string& appKey, AdNetworkEvents events) = 0;
  virtual bool initialised() const = 0;
  // Asks for one advert of the kind; a request while one is loading or ready is ignored.
  virtual void Load(AdFormat f) = 0;
  virtual bool IsReady(AdFormat f) const = 0;
  // An advert of this network is on screen.
  virtual bool IsShowing() const = 0;
  // Shows the ready advert; reports failedToShow when there is none or it cannot be shown.
  virtual void Show(AdFormat f, const std::string& placement) = 0;

  virtual void LoadBanner(BannerKind kind, BannerPosition at, const std::string& unitId) = 0;
  virtual void SetBannerVisible(BannerKind kind, bool visible) = 0;
  virtual void DestroyBanner(BannerKind kind) = 0;
  virtual bool IsBannerVisible(BannerKind kind) const = 0;

  // Once per frame with the frame's advert time.
  virtual void Tick(float /*dt*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
};

}  // namespace game
