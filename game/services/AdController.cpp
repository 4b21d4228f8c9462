/*
 * Runs interstitials and rewarded videos over three network slots. Start gives each network a set
 * of callbacks from EventsFor, Update ticks the networks, and the Load and Show calls report back
 * through those callbacks. The callbacks maintain the request and reward flags that the public
 * methods test, retry a failed load, and choose a substitute when a show fails. Any replacement
 * network must therefore be in its slot before Start.
 */
#include "game/services/AdController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/services/AdManager.h"
#include "game/services/bannerAd.h"

namespace game {
using engine::Log;

AdController* AdController::instance = nullptr;

// Each house network receives the address of a settings member of this object, the same struct
// that SetHouseNetwork edits.
AdController::AdController() {
  nets_[0] = std::make_unique<HouseAdNetwork>("Kelvane", &KelvaneHouse);
  nets_[1] = std::make_unique<HouseAdNetwork>("Ostrel", &OstrelHouse);
  nets_[2] = std::make_unique<HouseAdNetwork>("Vexa", &VexaHouse);
}

AdController::~AdController() = default;

void AdController::Awake() { instance = this; }

void AdController::OnDestroy() {
  // A controller that woke later may have taken over the pointer; destroying the older one must
  // not clear it.
  if (instance == this) instance = nullptr;
}

// Codes 1..3 map to indices 0..2, and anything else gives null. The internal callers use the
// result unchecked, so they must pass a valid code.
AdNetwork* AdController::network(int code) const { return code >= 1 && code <= 3 ? nets_[code - 1].get() : nullptr; }

void AdController::SetNetwork(int code, std::unique_ptr<AdNetwork> net) {
  // A null network or a bad code leaves the slot as it was, so no slot becomes empty and Update
  // can tick all three.
  if (code >= 1 && code <= 3 && net) nets_[code - 1] = std::move(net);
}

void AdController::Start() {
  // The number given to EventsFor is the slot index plus one; a mismatch would apply another
  // network's rules to its events.
  nets_[1]->Initialise(OstrelAdUnitID, EventsFor(2));
  nets_[2]->Initialise(VexaGameID, EventsFor(3));
  nets_[0]->Initialise(KelvaneID, EventsFor(1));
}

void AdController::Update() {
  const float dt = AdDeltaTime();
  for (auto& n : nets_) n->Tick(dt);
}

bool AdController::Ready(int code, AdFormat f) const { return network(code)->IsReady(f); }
// The flag goes up when a load is requested, not when it completes, so the network's own readiness
// is needed as well.
bool AdController::OstrelInterstitialLoaded() const { return ostrelInterstitial_ && Ready(2, AdFormat::Interstitial); }

// The callbacks capture `this`, so they must not run after the controller is gone. The network's
// name is copied in for the log lines.
AdNetworkEvents AdController::EventsFor(int code) {
  AdNetworkEvents e;
  const std::string net = network(code)->name();
  e.loaded = [this, code, net](AdFormat f) {
    Log::Write("------- " + net + " " + AdFormatName(f) + " loaded");
    // A successful load restores the single retry used in failedToLoad.
    if (code == 2 && f == AdFormat::RewardedVideo) RequestCount = 0;
  };
  e.failedToLoad = [this, code, net](AdFormat f, const std::string& why) {
    Log::Write("------- " + net + " " + AdFormatName(f) + " failed to load: " + why);
    if (code != 2) return;
    if (f == AdFormat::Interstitial) {
      ostrelInterstitial_ = false;
    } else {
      // Cleared before the retry, because the request method returns at once while the flag is
      // set. The first failure raises RequestCount from 0 to 1 and loads again; a second failure
      // in a row stops there.
      IsRequestedOstrelRewardBasedVideo = false;
      if (RequestCount < 1) {
        ++RequestCount;
        RequestOstrelRewardBasedVideo();
      }
    }
  };
  e.opened = [this](AdFormat f) {
    // Drops any reward left from an earlier video, so that only this viewing counts.
    if (f == AdFormat::RewardedVideo) IsVideoRewarded = false;
  };
  // Only notes the reward; AdManager is told when the video closes.
  e.rewarded = [this] { IsVideoRewarded = true; };
  e.closed = [this, code](AdFormat f) {
    if (f == AdFormat::Interstitial) {
      if (code == 2) ostrelInterstitial_ = false;
      return;
    }
    IsRewardVideoRequested = false;
    // The result is copied and both flags are reset before AdManager is called, so a new video
    // request made from there is not refused.
    const bool rewarded = IsVideoRewarded;
    IsVideoRewarded = false;
    if (AdManager::instance) AdManager::instance->VideoWatchedSuccessfully(rewarded);
    if (code == 2) {
      IsRequestedOstrelRewardBasedVideo = false;
      // Network 2 is asked for its next video as soon as one closes.
      RequestOstrelRewardBasedVideo();
    }
  };
  e.failedToShow = [this, code, net](AdFormat f, const std::string& why) {
    Log::Write("------- " + net + " " + AdFormatName(f) + " failed to show: " + why);
    if (f == AdFormat::Interstitial) {
      if (code == 2) ostrelInterstitial_ = false;
      // Only network 3 gets a substitute here. A failure on 1 or 2 ends the attempt, so the
      // networks cannot hand a failed interstitial round in circles.
      if (code != 3) return;
      // Network 3 could not show its interstitial: the other two in turn.
      if (OstrelInterstitialLoaded()) {
        Log::Write("------- Show Ostrel Interstitial");
        network(2)->Show(AdFormat::Interstitial, OstrelAdUnitID);
      } else if (Ready(1, AdFormat::Interstitial)) {
        // Network 1 has just reported ready, so this call takes its first branch and does not come
        // back to network 3.
        ShowKelvaneInterstitial();
      }
      return;
    }
    // The failed video no longer counts as running; ShowVideoOn sets the flag again if a
    // substitute starts. As with interstitials, only network 3 is replaced, and otherwise the
    // player gets the message.
    IsRewardVideoRequested = false;
    if (code == 3) {
      if (Ready(1, AdFormat::RewardedVideo)) return ShowVideoOn(1);
      if (Ready(2, AdFormat::RewardedVideo)) return ShowVideoOn(2);
    }
    VideoNotReady("Video not ready to display");
  };
  return e;
}

// ---- interstitials ----

void AdController::RequestOstrelInterstitial() {
  if (ostrelInterstitial_) return;
  // Set before Load, so that a failure reported during the call can clear it without being
  // overwritten.
  ostrelInterstitial_ = true;
  network(2)->Load(AdFormat::Interstitial);
}

void AdController::LoadKelvaneInterstitial() {
  if (!Ready(1, AdFormat::Interstitial)) network(1)->Load(AdFormat::Interstitial);
}

// Tries network 1, then 2, then 3 if that is enabled. Network 3 is not asked for readiness, since
// ShowVexaAd leaves that to the failure handler.
void AdController::ShowKelvaneInterstitial() {
  if (Ready(1, AdFormat::Interstitial)) {
    network(1)->Show(AdFormat::Interstitial, "");
  } else if (OstrelInterstitialLoaded()) {
    network(2)->Show(AdFormat::Interstitial, OstrelAdUnitID);
  } else if (IsEnableVexaInterstital) {
    ShowVexaAd();
  } else {
    Log::Write("------- Interstital ads not ready to display");
  }
}

// Same chain as ShowKelvaneInterstitial, but starting with network 2.
void AdController::ShowOstrelInterstitial() {
  if (OstrelInterstitialLoaded()) {
    network(2)->Show(AdFormat::Interstitial, OstrelAdUnitID);
  } else if (Ready(1, AdFormat::Interstitial)) {
    ShowKelvaneInterstitial();
  } else if (IsEnableVexaInterstital) {
    ShowVexaAd();
  } else {
    Log::Write("------- Interstital ads not ready to display");
  }
}

void AdController::ShowVexaAd() {
  for (auto& n : nets_)
    if (n->IsShowing()) return;  // one advert at a time
  // Not ready counts as a failure to show: the failure handler tries the other two.
  network(3)->Show(AdFormat::Interstitial, "");
}

// ---- rewarded videos ----

void AdController::RequestOstrelRewardBasedVideo() {
  // One request at a time: the flag stays up while the video loads and after it is ready, and
  // falls when a load fails or the video closes.
  if (IsRequestedOstrelRewardBasedVideo) return;
  IsRequestedOstrelRewardBasedVideo = true;
  network(2)->Load(AdFormat::RewardedVideo);
}

void AdController::ShowVideoOn(int code) {
  // Raised before Show, so a failure reported from within the call can lower it again.
  IsRewardVideoRequested = true;
  network(code)->Show(AdFormat::RewardedVideo, code == 3 ? VexaPlacementId : code == 2 ? OstrelRewardID : "");
}

void AdController::VideoNotReady(const char* logLine) {
  Log::Write(logLine);
  // The player reads the plain message, whichever network was asked.
  if (AdManager::instance) AdManager::instance->ShowToast("Video not ready to display");
}

void AdController::ShowKelvaneRewardVideo() {
  // Ignores further requests while a video is under way.
  if (IsRewardVideoRequested) return;
  if (Ready(1, AdFormat::RewardedVideo)) return ShowVideoOn(1);
  if (Ready(2, AdFormat::RewardedVideo)) return ShowVideoOn(2);
  if (IsEnableVexaReward) return ShowVexaRewardedVideoAd();
  VideoNotReady("Video not ready to display");
}

void AdController::ShowOstrelRewardBasedVideo() {
  if (IsRewardVideoRequested) return;
  if (Ready(2, AdFormat::RewardedVideo)) return ShowVideoOn(2);
  if (Ready(1, AdFormat::RewardedVideo)) return ShowVideoOn(1);
  if (IsEnableVexaReward) return ShowVexaRewardedVideoAd();
  VideoNotReady("--------- Video not ready to display");
}

void AdController::ShowVexaRewardedVideoAd() {
  // Repeats the callers' check because this method is also registered as an operation and can be
  // run directly.
  if (IsRewardVideoRequested) return;
  // Not ready counts as a failure to show: the failure handler tries networks 1 and 2.
  ShowVideoOn(3);
}

// ---- settings ----

HouseAdSettings* AdController::houseSettings(int code) {
  switch (code) {
    case 1: return &KelvaneHouse;
    case 2: return &OstrelHouse;
    case 3: return &VexaHouse;
    default: return nullptr;
  }
}

void AdController::SetHouseNetwork(int code, std::string setting, float value) {
  HouseAdSettings* s = houseSettings(code);
  // Switches arrive as numbers too: zero is off and any other value is on. Fill is clamped, so 1.5
  // becomes 1, and failNextLoads drops the fraction, so 2.9 becomes 2. An unknown slot or name
  // logs an error and changes nothing.
  const bool on = value != 0.f;
  if (!s) return Log::Error("AdController.SetHouseNetwork: no network " + std::to_string(code));
  if (setting == "available") s->available = on;
  else if (setting == "cachesItself") s->cachesItself = on;
  else if (setting == "loadSeconds") s->loadSeconds = value;
  else if (setting == "fill") s->fill = std::clamp(value, 0.f, 1.f);
  else if (setting == "failNextLoads") s->failNextLoads = static_cast<int>(value);
  else if (setting == "failShows") s->failShows = on;
  else if (setting == "interstitialCloseAfter") s->interstitialCloseAfter = value;
  else if (setting == "clipSeconds") s->clipSeconds = value;
  else return Log::Error("AdController.SetHouseNetwork: no setting \"" + setting + "\"");
  Log::Write("house ads " + network(code)->name() + ": " + setting + " = " + std::to_string(value));
}

// ---- banners ----

void AdController::ShowBanner() {
  // Without a bannerAd instance the three banner calls do nothing.
  if (bannerAd::instance) bannerAd::instance->showBanner();
}
void AdController::ShowMediumBanner() {
  if (bannerAd::instance) bannerAd::instance->showMediumBanner();
}
void AdController::HideMediumBanner() {
  if (bannerAd::instance) bannerAd::instance->HideMediumBanner();
}

// Operations are looked up by these strings, so renaming a method must leave its string alone or
// the scripts that use it stop finding it.
void AdController::RegisterOperations(engine::OperationTable<AdController>& t) {
  t.Add("RequestOstrelInterstitial", &AdController::RequestOstrelInterstitial);
  t.Add("LoadKelvaneInterstitial", &AdController::LoadKelvaneInterstitial);
  t.Add("ShowKelvaneInterstitial", &AdController::ShowKelvaneInterstitial);
  t.Add("ShowOstrelInterstitial", &AdController::ShowOstrelInterstitial);
  t.Add("ShowVexaAd", &AdController::ShowVexaAd);
  t.Add("RequestOstrelRewardBasedVideo", &AdController::RequestOstrelRewardBasedVideo);
  t.Add("ShowKelvaneRewardVideo", &AdController::ShowKelvaneRewardVideo);
  t.Add("ShowOstrelRewardBasedVideo", &AdController::ShowOstrelRewardBasedVideo);
  t.Add("ShowVexaRewardedVideoAd", &AdController::ShowVexaRewardedVideoAd);
  t.Add("SetHouseNetwork", &AdController::SetHouseNetwork);
  t.Add("ShowBanner", &AdController::ShowBanner);
  t.Add("ShowMediumBanner", &AdController::ShowMediumBanner);
  t.Add("HideMediumBanner", &AdController::HideMediumBanner);
}

}  // namespace game
