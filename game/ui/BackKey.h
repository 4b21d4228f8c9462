#pragma once
// The phone's back key (Escape on desktop): each screen says what it means there.
#include <functional>

#include "engine/core/Behaviour.h"

namespace game {

class BackKey : public engine::Behaviour {
  BUSGAME_COMPONENT(BackKey)
 public:
  std::function<void()> onBack;
  void Update() override;
};

}  // namespace game
