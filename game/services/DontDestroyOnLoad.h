#pragma once
// Marks its object to survive scene loads as soon as it is created.
#include "engine/core/Behaviour.h"

namespace game {

class DontDestroyOnLoad : public engine::Behaviour {
  BUSGAME_COMPONENT(DontDestroyOnLoad)
 public:
  void Awake() override { engine::GameObject::DontDestroyOnLoad(gameObject()); }
};

}  // namespace game
