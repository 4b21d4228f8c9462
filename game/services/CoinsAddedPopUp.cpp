#include "game/services/CoinsAddedPopUp.h"

#include "game/services/PopUpMotion.h"

namespace game {

CoinsAddedPopUp* CoinsAddedPopUp::instance = nullptr;

void CoinsAddedPopUp::Awake() {
  instance = this;
  gameObject()->SetActive(false);
}

void CoinsAddedPopUp::OnDestroy() {
  if (instance == this) instance = nullptr;
}

std::string CoinsAddedPopUp::ThankYouLine(AdManager::RewardDescType t, const std::string& current) {
  switch (t) {
    case AdManager::RewardDescType::WelcomeGift: return current;
    case AdManager::RewardDescType::WatchVideo: return "Thank you for Watching!";
    case AdManager::RewardDescType::Sharing: return "Thank you for Sharing!";
    case AdManager::RewardDescType::Rating: return "Thank you for Rating!";
    default: return "";
  }
}

void CoinsAddedPopUp::Open(int Coins, AdManager::RewardDescType rewardType) {
  gameObject()->SetActive(true);
  if (Desc) Desc->text = ThankYouLine(rewardType, Desc->text);
  if (RewardDesc) RewardDesc->text = "Your reward " + std::to_string(Coins) + " Coins";
  SlideIn(PopUp);
  GrowIn(CloseBtn, 0.5f, 2.5f);
}

void CoinsAddedPopUp::Close() { gameObject()->SetActive(false); }

}  // namespace game
