#pragma once
// Railway crossings. `TrainMovement` sits on a crossing's trigger volume: the bus driving in drops
// both barriers at once and sends the train past with its sound; 15 seconds later the barriers
// swing open, the green lamps come on and the red ones go off. It fires once per level load.
// `OpenGate` starts a gate's animation when the bus arrives: the footpath gates of a crossing swing
// shut (`FootGates`). `BarrierBlock` keeps a solid blocker across the lane while its barrier arm
// is down.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Operations.h"
#include "engine/physics/Collider.h"

namespace engine {
class Animator;
}

namespace game {

class TrainMovement : public engine::Behaviour {
  BUSGAME_COMPONENT(TrainMovement)
 public:
  engine::GameObject* train = nullptr;
  engine::GameObject* gate_1 = nullptr;
  engine::GameObject* gate_2 = nullptr;
  engine::GameObject* greenLight_1 = nullptr;  // upper lamps
  engine::GameObject* greenLight_2 = nullptr;
  engine::GameObject* redLight_1 = nullptr;
  engine::GameObject* redLight_2 = nullptr;
  engine::GameObject* downRedLite_1 = nullptr;  // lower lamps
  engine::GameObject* downRedLite_2 = nullptr;
  engine::GameObject* downGreenLite_1 = nullptr;
  engine::GameObject* downGreenLite_2 = nullptr;
  bool isTrainMoved = false;
  bool isGatesOpened = false;
  engine::Quaternion rot1 = engine::Quat::identity();  // open position of gate_1
  engine::Quaternion rot2 = engine::Quat::identity();  // open position of gate_2
  float newPosition = 15.f;  // seconds the train runs and the barriers stay down
  float newTrainPos = 1.5f;  // train advance per frame along world +z

  // Advance per frame for a "SkyBox" value: rain 2.0, snow 2.5, clear skies 1.5.
  static float AdvanceFor(int skyBox);

  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void GatesOpen();
  void TrainMovedFalse();
  void GatesOpenTrue();
  static void RegisterOperations(engine::OperationTable<TrainMovement>& t);
};

class OpenGate : public engine::Behaviour {
  BUSGAME_COMPONENT(OpenGate)
 public:
  engine::Animator* gateAnim = nullptr;  // disabled until the bus arrives

  void OnTriggerEnter(engine::Collider& other) override;
};

// The footpath gates' animation: once the Animator on this object is enabled, every leaf swings
// from its open to its closed yaw (local) at `degreesPerSecond`, stays shut for `closedSeconds`
// while the train goes by, and swings open again.
class FootGates : public engine::Behaviour {
  BUSGAME_COMPONENT(FootGates)
 public:
  struct Leaf {
    engine::Transform* leaf = nullptr;
    float openYaw = 0.f, closedYaw = 90.f;
  };
  std::vector<Leaf> leaves;
  float degreesPerSecond = 90.f;
  float closedSeconds = 15.f;

  void LateUpdate() override;

 private:
  float running_ = 0.f;  // seconds since the animation started
};

// On a train: a carriage is drawn only while its middle is on the open line between the tunnel
// mouths at `lineFrom` and `lineTo` (world z), so trains come out of a tunnel and go into one.
class TrainInTunnel : public engine::Behaviour {
  BUSGAME_COMPONENT(TrainInTunnel)
 public:
  float lineFrom = -1e9f, lineTo = 1e9f;
  void LateUpdate() override;
};

// On a barrier's mount: `blocker` (a solid box across the lane) is on while the arm is within
// `downWithin` degrees of its down rotation, so nothing drives under a lowered barrier.
class BarrierBlock : public engine::Behaviour {
  BUSGAME_COMPONENT(BarrierBlock)
 public:
  engine::Transform* arm = nullptr;
  engine::GameObject* blocker = nullptr;
  engine::Quaternion down = engine::Quat::identity();  // the arm's local rotation when down
  float downWithin = 25.f;

  void LateUpdate() override;
  bool closed() const;
};

}  // namespace game
