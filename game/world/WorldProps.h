#pragma once
// Small trigger volumes and props of the level scene.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Operations.h"
#include "engine/physics/Collider.h"

namespace game {

// Plays its clip once when something with one of its two tags drives in (not from layer 2).
class TriggerSound : public engine::Behaviour {
  BUSGAME_COMPONENT(TriggerSound)
 public:
  std::string tagName1;
  std::string tagName2;
  std::shared_ptr<engine::AudioClip> triggerSound;
  float soundVolume = 1.f;
  engine::AudioSource* triggerAudioSource = nullptr;

  void Awake() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Holds traffic back until the bus arrives.
class AIEnable : public engine::Behaviour {
  BUSGAME_COMPONENT(AIEnable)
 public:
  std::vector<engine::GameObject*> AI;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

// Switches off traffic cars that reach it.
class AIDisableandEnable : public engine::Behaviour {
  BUSGAME_COMPONENT(AIDisableandEnable)
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

// A closing barrier or an invisible volume: trigger or solid, shown or not, decided once.
class BarrierBehaviour : public engine::Behaviour {
  BUSGAME_COMPONENT(BarrierBehaviour)
 public:
  bool show = false;
  bool triggerCollider = true;

  void Awake() override;
};

// A fast spin about the local forward axis, a fixed step per frame (fans, wheels of props).
class rotateNew : public engine::Behaviour {
  BUSGAME_COMPONENT(rotateNew)
 public:
  void Update() override;
};

// Restarts its animator: off on the first frame, on again a second later.
class AnimationOnNOff : public engine::Behaviour {
  BUSGAME_COMPONENT(AnimationOnNOff)
 public:
  void Start() override;
  void AnimationTrue();
  static void RegisterOperations(engine::OperationTable<AnimationOnNOff>& t);
};

}  // namespace game
