#pragma once
// Small handlers that sit on a button and, when it is clicked, call one action of the services
// layer: follow and share buttons with their coin reward, leaderboard and achievement buttons.
#include "engine/core/Behaviour.h"

namespace game {

class ServiceButtonHandler : public engine::Behaviour {
 public:
  int RewardCoins = 0;
  void Start() override;

 protected:
  virtual void Clicked() = 0;
};

#define BUSGAME_SERVICE_BUTTON(Cls)      \
  class Cls : public ServiceButtonHandler { \
    BUSGAME_COMPONENT(Cls)               \
   protected:                            \
    void Clicked() override;             \
  };

BUSGAME_SERVICE_BUTTON(FBLikeHandler)
BUSGAME_SERVICE_BUTTON(FBShareHandler)
BUSGAME_SERVICE_BUTTON(TwitterFollowHandler)
BUSGAME_SERVICE_BUTTON(YoutubeSubscribeHandler)
BUSGAME_SERVICE_BUTTON(InstagramFollowHandler)
BUSGAME_SERVICE_BUTTON(ShowLBHandler)
BUSGAME_SERVICE_BUTTON(ShowAchHandler)
#undef BUSGAME_SERVICE_BUTTON

}  // namespace game
