#pragma once
// The one coin grant outside play: videos, ratings, shares, follows and the welcome gift.
#include "engine/core/Behaviour.h"
#include "game/services/AdManager.h"

namespace game {

class CallbacksController : public engine::Behaviour {
  BUSGAME_COMPONENT(CallbacksController)
 public:
  static CallbacksController* instance;
  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
  void AddCoins(int coins, AdManager::RewardDescType rewardDescType, AdManager::RewardType rewardType);
  void VideoRewardCallback(bool isRewarded);
};

}  // namespace game
