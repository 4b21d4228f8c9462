#pragma once
// Confirms a coin grant: a thank-you line, the reward line, and an offer of one more video.
#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"
#include "game/services/AdManager.h"

namespace game {

class CoinsAddedPopUp : public engine::Behaviour {
  BUSGAME_COMPONENT(CoinsAddedPopUp)
 public:
  static CoinsAddedPopUp* instance;
  engine::GameObject* PopUp = nullptr;
  engine::GameObject* CloseBtn = nullptr;
  engine::UiText* Desc = nullptr;
  engine::UiText* RewardDesc = nullptr;

  void Awake() override;
  void OnDestroy() override;
  void Open(int Coins, AdManager::RewardDescType rewardType);
  void Close();
  // The pop-up's offer of one more video for AdManager.RewardToWatchAnotherVideo coins.
  void WatchVideoClick();
  static std::string ThankYouLine(AdManager::RewardDescType t, const std::string& current);
  static void RegisterOperations(engine::OperationTable<CoinsAddedPopUp>& t) {
    t.Add("Close", &CoinsAddedPopUp::Close);
    t.Add("WatchVideoClick", &CoinsAddedPopUp::WatchVideoClick);
  }
};

}  // namespace game
