/*
 * Shows a coin grant and offers one more video for extra coins. CallbacksController opens it
 * through the static instance, and an accepted offer goes through AdManager and returns to
 * AddCoins with a type that does not open the pop-up again.
 */
#include "game/services/CoinsAddedPopUp.h"

#include "game/services/CallbacksController.h"
#include "game/services/PopUpMotion.h"

namespace game {

CoinsAddedPopUp* CoinsAddedPopUp::instance = nullptr;

void CoinsAddedPopUp::Awake() {
  instance = this;
  // Hidden from the start but still reachable, since instance is set first; Open makes it active
  // again.
  gameObject()->SetActive(false);
}

void CoinsAddedPopUp::OnDestroy() {
  if (instance == this) instance = nullptr;
}

std::string CoinsAddedPopUp::ThankYouLine(AdManager::RewardDescType t, const std::string& current) {
  switch (t) {
    // Keeps the text already on the label, while the default case empties it.
    case AdManager::RewardDescType::WelcomeGift: return current;
    case AdManager::RewardDescType::WatchVideo: return "Thank you for Watching!";
    case AdManager::RewardDescType::Sharing: return "Thank you for Sharing!";
    case AdManager::RewardDescType::Rating: return "Thank you for Rating!";
    default: return "";
  }
}

void CoinsAddedPopUp::Open(int Coins, AdManager::RewardDescType rewardType) {
  // Activated before the texts are set and the two entrance motions begin.
  gameObject()->SetActive(true);
  if (Desc) Desc->text = ThankYouLine(rewardType, Desc->text);
  if (RewardDesc) RewardDesc->text = "Your reward " + std::to_string(Coins) + " Coins";
  SlideIn(PopUp);
  GrowIn(CloseBtn, 0.5f, 2.5f);
}

void CoinsAddedPopUp::Close() { gameObject()->SetActive(false); }

void CoinsAddedPopUp::WatchVideoClick() {
  if (!AdManager::instance) return;
  // The pop-up lives on the services root for the whole run, so the callback may keep it.
  AdManager::instance->ShowRewardVideoWithCallback([this](bool rewarded) {
    // An unfinished video pays nothing and leaves the pop-up open. AdManager is tested again
    // because this runs later than the click.
    if (!rewarded || !AdManager::instance) return;
    const int n = AdManager::instance->RewardToWatchAnotherVideo;
    if (CallbacksController::instance)
      CallbacksController::instance->AddCoins(n, AdManager::RewardDescType::WatchVideo,
                                              AdManager::RewardType::WatchVideoAgain);
    AdManager::instance->ShowToast(std::to_string(n) + " coins added successfully");
    Close();
    AdManager::instance->ShowToast(std::to_string(n) + " Coins added successfully");
  });
}

}  // namespace game
