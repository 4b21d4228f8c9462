#pragma once
// The page a tapped notification opens: the message, a follow offer with its coins, one of the
// maker's other games, and the way on to the menu.
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/ui/Canvas.h"

namespace game {

class PushController : public engine::Behaviour {
  BUSGAME_COMPONENT(PushController)
 public:
  static PushController* instance;
  engine::UiText* Message = nullptr;
  static constexpr const char* kDefaultMessage =
      "New routes are open in town! Drive a level today and collect your coins.";

  void Awake() override { instance = this; }
  void Start() override;
  void OnDestroy() override;
  void ContinueClick();
  static void RegisterOperations(engine::OperationTable<PushController>& t);
};

}  // namespace game
