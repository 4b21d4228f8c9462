#pragma once
// Small components beside the bus controller: an anti-roll bar, wheel collider set-up, a wheel-model
// placer, a spinning decoration, the drive and reverse button pictures, two scripted scenery movers
// and the walker of the bus-stop characters.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/render/Texture.h"

namespace engine {
class WheelCollider;
}

namespace game {

// Pushes the body down on the side whose spring is less compressed, so buses lean less in turns.
class AntiRollBar : public engine::Behaviour {
  BUSGAME_COMPONENT(AntiRollBar)
 public:
  engine::WheelCollider* WheelL = nullptr;
  engine::WheelCollider* WheelR = nullptr;
  float AntiRoll = 5000.f;

  void FixedUpdate() override;
  // Suspension travel of a wheel, 0 compressed .. 1 extended (1 in the air).
  static float Travel(const engine::WheelCollider& w, bool& grounded);
};

class SetWheelColliderSettings : public engine::Behaviour {
  BUSGAME_COMPONENT(SetWheelColliderSettings)
 public:
  engine::WheelCollider* flWheelCollider = nullptr;
  engine::WheelCollider* frWheelCollider = nullptr;
  engine::WheelCollider* rlWheelCollider = nullptr;
  engine::WheelCollider* rrWheelCollider = nullptr;
  engine::Transform* flWheel = nullptr;
  engine::Transform* frWheel = nullptr;
  engine::Transform* rlWheel = nullptr;
  engine::Transform* rrWheel = nullptr;
  float radiusFront = 0.5f;
  float radiusBack = 0.5f;
  bool mirrorWheels = false;
  engine::Vector3 frontLeftPosition{0.f};
  engine::Vector3 rearLeftPosition{0.f};

  void Awake() override;
};

// On a wheel model: puts it where its collider's wheel touches the ground.
class NewWheelPosition : public engine::Behaviour {
  BUSGAME_COMPONENT(NewWheelPosition)
 public:
  engine::WheelCollider* WheelCol = nullptr;
  engine::Vector3 newPos{0.f};

  void Update() override;
};

class Wheelrotate : public engine::Behaviour {
  BUSGAME_COMPONENT(Wheelrotate)
 public:
  void Update() override;
};

// The forward-gear button's picture: red while "Drive" is 0.
class driveScript : public engine::Behaviour {
  BUSGAME_COMPONENT(driveScript)
 public:
  std::shared_ptr<engine::Texture> driveNormal, driveRed;
  void Update() override;
};

// The reverse button's picture: red while "Drive" is 1.
class reverseScript : public engine::Behaviour {
  BUSGAME_COMPONENT(reverseScript)
 public:
  std::shared_ptr<engine::Texture> revNormal, revRed;
  void Update() override;
};

// A parked scenery car that drives off to its target once the bus has passed its trigger.
class carmoving : public engine::Behaviour {
  BUSGAME_COMPONENT(carmoving)
 public:
  engine::Transform* targetTransform = nullptr;
  engine::GameObject* car = nullptr;
  bool iscarmove = false;

  void OnTriggerEnter(engine::Collider& other) override;
  void Update() override;
};

class carmoveDummy : public engine::Behaviour {
  BUSGAME_COMPONENT(carmoveDummy)
 public:
  engine::Transform* targetTransform = nullptr;
  engine::GameObject* car = nullptr;

  void Update() override;
};

// Walks its object back and forth between two points.
class charMoving : public engine::Behaviour {
  BUSGAME_COMPONENT(charMoving)
 public:
  engine::Transform* Target = nullptr;
  engine::Transform* target1 = nullptr;
  engine::Transform* target2 = nullptr;
  float speed = 20.f;

  void Start() override;
  void Update() override;
};

// Moves `obj` toward `target` by at most `step` and turns it to face the target.
void MoveAndFace(engine::Transform* obj, engine::Vector3 target, float step);

}  // namespace game
