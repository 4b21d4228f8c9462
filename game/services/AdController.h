#pragma once
// The adapter to the three advertising networks (1 Kelvane, 2 Ostrel, 3 Vexa): it loads and shows
// their interstitials and rewarded videos, falls back to another network when the asked one has
// nothing ready, and hands the outcome of a rewarded video to the services object. Each network
// sits behind the AdNetwork interface; this build runs the game's own house network in all three
// slots, each with its own settings.
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "game/services/AdNetwork.h"
#include "game/services/HouseAdNetwork.h"

namespace game {

class AdController : public engine::Behaviour {
  BUSGAME_COMPONENT(AdController)
 public:
  static AdController* instance;

  // Settings.
  std::string OstrelAdUnitID = "house-ostrel-interstitial";  // network 2 interstitial unit and application
  std::string OstrelRewardID = "house-ostrel-rewarded";
  std::string VexaGameID = "3141592";
  std::string KelvaneID = "5f3a9c1e";
  std::string VexaPlacementId = "rewardedVideo";
  // The house network's behaviour in each slot (readiness, load failures, fill, show failures).
  HouseAdSettings KelvaneHouse;
  HouseAdSettings OstrelHouse{.cachesItself = false};
  HouseAdSettings VexaHouse;

  // State.
  bool IsRequestedOstrelRewardBasedVideo = false;
  bool IsRewardVideoRequested = false;  // a rewarded video is on screen
  bool IsVideoRewarded = false;
  bool IsEnableVexaInterstital = false;
  bool IsEnableVexaReward = false;
  int RequestCount = 0;

  AdController();
  ~AdController() override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Interstitials.
  void RequestOstrelInterstitial();
  void LoadKelvaneInterstitial();
  void ShowKelvaneInterstitial();
  void ShowOstrelInterstitial();
  void ShowVexaAd();
  // Rewarded videos.
  void RequestOstrelRewardBasedVideo();
  void ShowKelvaneRewardVideo();
  void ShowOstrelRewardBasedVideo();
  void ShowVexaRewardedVideoAd();

  // The screens reach the banners through the adapter too; these pass on to `bannerAd`.
  void ShowBanner();
  void ShowMediumBanner();
  void HideMediumBanner();

  // Changes one setting of the house network in a slot (1..3), by name: "available",
  // "cachesItself", "loadSeconds", "fill", "failNextLoads", "failShows", "interstitialCloseAfter",
  // "clipSeconds". Input scripts reach it as "AdController.SetHouseNetwork".
  void SetHouseNetwork(int code, std::string setting, float value);
  HouseAdSettings* houseSettings(int code);

  // The network in a slot (1..3); a real client may be put in a slot before the adapter starts.
  AdNetwork* network(int code) const;
  void SetNetwork(int code, std::unique_ptr<AdNetwork> net);
  bool ostrelInterstitialExists() const { return ostrelInterstitial_; }

  static void RegisterOperations(engine::OperationTable<AdController>& t);

 private:
  AdNetworkEvents EventsFor(int code);
  bool Ready(int code, AdFormat f) const;
  bool OstrelInterstitialLoaded() const;
  void ShowVideoOn(int code);
  void VideoNotReady(const char* logLine);
  std::unique_ptr<AdNetwork> nets_[3];
  bool ostrelInterstitial_ = false;  // network 2 holds at most one interstitial
};

}  // namespace game
