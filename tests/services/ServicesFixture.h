#pragma once
// The start scene's services root in a headless game, held in the start scene (no menu hand-off),
// with helpers to ready the house networks and to watch, skip and close their adverts.
#include "../menu/MenuFixture.h"
#include "engine/core/Time.h"
#include "game/services/AdController.h"
#include "game/services/AdManager.h"
#include "game/services/CallbacksController.h"
#include "game/services/HouseAdNetwork.h"
#include "game/services/HouseAdView.h"
#include "game/services/PlayServicesController.h"
#include "game/services/Toast.h"
#include "game/services/bannerAd.h"

class ServicesFixture : public MenuFixture {
 protected:
  // Boots the start scene; `before` may change settings before the services' first frame.
  void BootWith(const std::function<void(game::AdController&)>& before = nullptr) {
    engine::PlayerPrefs::SetString("IsGotWelcomeGift", "true");
    Boot();
    ASSERT_NE(game::AdController::instance, nullptr);
    if (before) before(*game::AdController::instance);
    Frames(1);
    ASSERT_NE(game::AdManager::instance, nullptr);
    game::AdManager::instance->StopAllCoroutines();  // no menu hand-off
    if (game::AdManager::instance->Loading) game::AdManager::instance->Loading->SetActive(false);
  }
  // Every house network loads at once and always fills.
  static void Instant(game::AdController& c) {
    for (game::HouseAdSettings* s : {&c.KelvaneHouse, &c.OstrelHouse, &c.VexaHouse}) s->loadSeconds = 0.f;
  }
  static game::AdManager& Ads() { return *game::AdManager::instance; }
  static game::AdController& Ctl() { return *game::AdController::instance; }
  static game::HouseAdView& View() { return *game::HouseAdView::instance; }
  static game::HouseAdNetwork& Net(int code) { return static_cast<game::HouseAdNetwork&>(*Ctl().network(code)); }
  // Which network's advert is on screen ("" for none), from the log line of its opening.
  static std::string Opened() {
    for (auto it = engine::Log::Lines().rbegin(); it != engine::Log::Lines().rend(); ++it) {
      auto at = it->find("house ads ");
      if (at == std::string::npos) continue;
      auto colon = it->find(':', at);
      if (it->find(" opened", colon) != std::string::npos) return it->substr(at + 10, colon - at - 10);
    }
    return "";
  }
  // Runs advert time on (the game's time stands while an advert shows).
  void Seconds(float s) { Frames(static_cast<int>(s / 0.05f + 0.5f)); }
  // Plays the clip to its end and closes it.
  void WatchToTheEnd() {
    ASSERT_TRUE(View().showingVideo());
    Seconds(Ctl().KelvaneHouse.clipSeconds + 0.2f);
    Click("HouseVideoCloseBtn");
    EXPECT_FALSE(View().showing());
  }
  void SkipClip() {
    ASSERT_TRUE(View().showingVideo());
    Seconds(1.f);
    Click("HouseSkipBtn");
    EXPECT_FALSE(View().showing());
  }
  void CloseInterstitial() {
    ASSERT_TRUE(View().showing());
    Seconds(Ctl().KelvaneHouse.interstitialCloseAfter + 0.2f);
    Click("HouseAdCloseBtn");
    EXPECT_FALSE(View().showing());
  }
};
