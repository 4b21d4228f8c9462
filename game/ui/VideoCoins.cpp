/*
 * Polls the picture for a tap and, once a rewarded video is reported as watched, adds 100 coins to
 * the saved balance.
 */
#include "game/ui/VideoCoins.h"

#include "engine/core/Mathf.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/ScreenElements.h"
#include "game/services/AdManager.h"

namespace game {
using namespace engine;

void VideoCoins::Update() {
  auto* pic = GetComponent<ScreenPicture>();
  if (!pic || !ScreenButtonPressed(*pic) || !AdManager::instance) return;
  // The callback captures nothing from this component and reads the balance when the result
  // arrives, so coins spent or earned meanwhile are kept. A balance of 250 becomes 350.
  AdManager::instance->ShowRewardVideoWithCallback([](bool rewarded) {
    if (rewarded) PlayerPrefs::SetInt("Total_Coins", Mathf::SaturatingAdd(PlayerPrefs::GetInt("Total_Coins"), 100));
  });
}

}  // namespace game
