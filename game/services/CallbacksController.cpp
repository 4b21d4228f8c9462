/*
 * Adds coins to the saved total and turns a finished rewarded video into its reward. The video
 * path reads the pending reward from AdManager, which must have stored it before the video was
 * shown.
 */
#include "game/services/CallbacksController.h"

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/services/CoinsAddedPopUp.h"

namespace game {
using engine::PlayerPrefs;

CallbacksController* CallbacksController::instance = nullptr;

void CallbacksController::AddCoins(int coins, AdManager::RewardDescType desc, AdManager::RewardType type) {
  // Saturating addition holds the total at the integer limit where a plain sum would overflow.
  PlayerPrefs::SetInt("Total_Coins", engine::Mathf::SaturatingAdd(PlayerPrefs::GetInt("Total_Coins"), coins));
  // These two types skip the confirmation; for WatchVideoAgain the grant comes from that very
  // pop-up, which would otherwise reopen itself.
  if (type != AdManager::RewardType::WelcomeGift && type != AdManager::RewardType::WatchVideoAgain) {
    if (CoinsAddedPopUp::instance) CoinsAddedPopUp::instance->Open(coins, desc);
  }
}

void CallbacksController::VideoRewardCallback(bool isRewarded) {
  if (!isRewarded || !AdManager::instance) return;
  switch (AdManager::instance->VideoRewardType) {
    case AdManager::RewardType::Coins:
      engine::Log::Write("------ Give coins as reward");
      AddCoins(AdManager::instance->VideoRewardCoins, AdManager::RewardDescType::WatchVideo,
               AdManager::RewardType::Coins);
      break;
    case AdManager::RewardType::DoubleCoins:
      engine::Log::Write("----- Give Double coins as reward");
      break;
    case AdManager::RewardType::Resume:
      engine::Log::Write("----- Resume Game play");
      break;
    default:
      break;
  }
}

}  // namespace game
