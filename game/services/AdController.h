#pragma once
// The adapter to the advertising networks: requests, shows and hears back from them.
#include "engine/core/Behaviour.h"

namespace game {

class AdController : public engine::Behaviour {
  BUSGAME_COMPONENT(AdController)
 public:
  static AdController* instance;
  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
  // No advertising network can be reached from this build: each call is logged and shows nothing.
  void ShowMediumBanner();
  void ShowBanner();
  void ShowVexaAd();
  void HideMediumBanner();
};

}  // namespace game
