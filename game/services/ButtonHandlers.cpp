/*
 * Connects a button's click to one services action. The shared Start registers a listener that
 * calls the virtual Clicked, and the subclasses forward either to SocialActions with their coin
 * reward or to AdManager when it exists.
 */
#include "game/services/ButtonHandlers.h"

#include "engine/ui/Canvas.h"
#include "game/services/AdManager.h"
#include "game/services/SocialActions.h"

namespace game {

void ServiceButtonHandler::Start() {
  // Without a UiButton on the same object no listener is added and the handler stays idle.
  if (auto* b = gameObject()->GetComponent<engine::UiButton>()) b->AddListener([this] { Clicked(); });
}

void FBLikeHandler::Clicked() { SocialActions::FBLike(RewardCoins); }
void FBShareHandler::Clicked() { SocialActions::FacebookShare(RewardCoins); }
void TwitterFollowHandler::Clicked() { SocialActions::TwitterFollow(RewardCoins); }
void YoutubeSubscribeHandler::Clicked() { SocialActions::YoutubeSubscribe(RewardCoins); }
void InstagramFollowHandler::Clicked() { SocialActions::InstagramFollow(RewardCoins); }
void ShowLBHandler::Clicked() {
  if (AdManager::instance) AdManager::instance->ShowLeaderBoards();
}
void ShowAchHandler::Clicked() {
  if (AdManager::instance) AdManager::instance->ShowAchievements();
}

}  // namespace game
