#pragma once
// Traffic signals. `SignalOn` sits on a signal's approach volume: the bus driving in turns the light
// red for 5 seconds and puts the blocking colliders across the lane; then the light turns green and
// the `disableAll` objects (the blockers among them) are switched off. `hitSignal` sits on a solid
// collider at a signal and shows a warning picture for 2 seconds when the bus runs into it. Neither
// touches the crash count, the timer or the result.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Operations.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace game {

class SignalOn : public engine::Behaviour {
  BUSGAME_COMPONENT(SignalOn)
 public:
  std::vector<engine::GameObject*> disableAll;  // switched off when the red phase ends
  engine::GameObject* redLight_1 = nullptr;
  engine::GameObject* redLight_2 = nullptr;
  engine::GameObject* greenLight_1 = nullptr;
  engine::GameObject* greenLight_2 = nullptr;
  engine::GameObject* greenLight_3 = nullptr;
  engine::GameObject* greenLight_4 = nullptr;
  engine::GameObject* colliders = nullptr;  // blockers across the lane, on only while red

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void GreenLightsOn();
  void DisableAllObjects();
  // The red lamps are lit (what a driver sees).
  bool red() const;
  static void RegisterOperations(engine::OperationTable<SignalOn>& t);
};

class hitSignal : public engine::Behaviour {
  BUSGAME_COMPONENT(hitSignal)
 public:
  engine::GameObject* signalPop = nullptr;  // the warning, a 596 x 176 picture of the design screen
  float buildTexPageWidth = 1280.f;
  float buildTexPageHeight = 800.f;

  void Start() override;
  void OnCollisionEnter(engine::Collision& collision) override;
  void SignalPopUp();
  static void RegisterOperations(engine::OperationTable<hitSignal>& t);
};

// The bus is one body of several colliders; only its body box carries "Player", the bumpers do not.
// A collider belongs to the bus when it or the body it is part of is tagged "Player".
bool IsPlayerCollider(const engine::Collider* c);

// Lamps and blockers a scene may leave unset.
inline void SetActiveIf(engine::GameObject* g, bool on) {
  if (g) g->SetActive(on);
}

}  // namespace game
