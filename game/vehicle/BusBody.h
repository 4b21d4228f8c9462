#pragma once
// The buses: their models (assets/models, made by tools/modelgen) or, without one, a body made from
// primitives: bumpers, windows, stripes and lettering, wheels, lamps that glow with their lights, a
// cab steering wheel and a wiper blade. With physics they also
// get the rigid body, the body colliders (layer "CarCollider", tag "Player") and the wheel colliders,
// ready for CarControllerV22; without, they are display models for the menus.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {
class Model;
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace game {

struct BusSpec;

// The pieces of a built bus that its controller is wired to.
struct BusParts {
  engine::GameObject* root = nullptr;
  engine::Rigidbody* body = nullptr;          // null for a display model
  engine::GameObject* chassis = nullptr;      // the visible body; leans
  engine::Transform* com = nullptr;           // centre-of-mass marker
  engine::WheelCollider* wheelFL = nullptr;   // null for a display model
  engine::WheelCollider* wheelFR = nullptr;
  engine::WheelCollider* wheelRL = nullptr;
  engine::WheelCollider* wheelRR = nullptr;
  std::vector<engine::WheelCollider*> extraRearWheels;
  engine::Transform* modelFL = nullptr;       // wheel models
  engine::Transform* modelFR = nullptr;
  engine::Transform* modelRL = nullptr;
  engine::Transform* modelRR = nullptr;
  std::vector<engine::Transform*> extraRearModels;
  engine::Transform* steeringWheel = nullptr;
  engine::GameObject* wiper = nullptr;        // named "Wiper"
  std::vector<engine::GameObject*> indicatorLamps;  // 0 right, 1 left (the controller's BrakeLights)
  std::vector<engine::GameObject*> rearLamps;       // red lamps (the controller's ReverseLights)
  std::vector<engine::GameObject*> headLamps;
};

// Bus `index` of the catalogue (0..9) under `parent`; null for an index outside the catalogue.
engine::GameObject* BuildBusBody(int index, engine::Transform* parent, bool withPhysics);
engine::GameObject* BuildBusBody(int index, engine::Transform* parent, bool withPhysics, BusParts& parts);
engine::GameObject* BuildBusBody(const BusSpec& spec, const std::string& name, engine::Transform* parent,
                                 bool withPhysics, BusParts& parts);
// With the bus's model (null, or a model lacking the parts: built from plain shapes). The catalogue
// overloads above use the model of that bus from assets/models when there is one.
engine::GameObject* BuildBusBody(const BusSpec& spec, const std::string& name, engine::Transform* parent,
                                 bool withPhysics, BusParts& parts, const engine::Model* model);

}  // namespace game
