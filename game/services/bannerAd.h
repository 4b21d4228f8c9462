#pragma once
// The banners of network 2: a standard banner at the top and a medium rectangle at the top left,
// loaded hidden when the component starts and switched by the screens.
#include <string>

#include "engine/core/Behaviour.h"

namespace game {

class AdNetwork;

class bannerAd : public engine::Behaviour {
  BUSGAME_COMPONENT(bannerAd)
 public:
  static bannerAd* instance;
  std::string bannerId = "house-ostrel-banner";

  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
  void Start() override;

  void showBanner();        // hides the medium one, shows the standard one 0.2 s later
  void showMediumBanner();  // hides the standard one, shows the medium one at once
  void HideBanner();
  void HideMediumBanner();
  void DestroyBanner();
  void DestroyMediumBanner();
  void ShowStandardNow();   // the delayed half of showBanner
  bool bannerShown() const;
  bool mediumBannerShown() const;

  static void RegisterOperations(engine::OperationTable<bannerAd>& t);

 private:
  AdNetwork* net() const;
};

}  // namespace game
