#pragma once
// On a wheel's smoke: emits while the wheel it hangs under slides or spins.
#include "engine/core/Behaviour.h"

namespace game {

class WheelSlipSmoke : public engine::Behaviour {
  BUSGAME_COMPONENT(WheelSlipSmoke)
 public:
  float slipToRate = 60.f;  // particles a second per unit of slip past the threshold
  float threshold = 0.35f;
  void Update() override;
};

}  // namespace game
