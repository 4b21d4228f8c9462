#pragma once
// A different cast at each level start: two of the four standing figures and two of the four
// seated ones, by a draw of 0..9 (combinations in the ratio 3 : 2 : 2 : 3).
#include "engine/core/Behaviour.h"

namespace game {

class randomselection : public engine::Behaviour {
  BUSGAME_COMPONENT(randomselection)
 public:
  engine::GameObject* G1 = nullptr;
  engine::GameObject* G2 = nullptr;
  engine::GameObject* B1 = nullptr;
  engine::GameObject* B2 = nullptr;
  engine::GameObject* sitchar1 = nullptr;
  engine::GameObject* sitchar2 = nullptr;
  engine::GameObject* sitchar3 = nullptr;
  engine::GameObject* sitchar4 = nullptr;

  void Awake() override;
};

}  // namespace game
