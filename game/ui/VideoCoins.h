#pragma once
// A video-for-coins picture of the older screens: a tap asks for a rewarded video worth 100 coins.
#include "engine/core/Behaviour.h"

namespace game {

class VideoCoins : public engine::Behaviour {
  BUSGAME_COMPONENT(VideoCoins)
 public:
  void Update() override;
};

}  // namespace game
