#pragma once
// People of the levels: a body with a head, two legs and two arms that swing, each its own part.
// `FigureMotion` animates them procedurally from their Animator: "I2W" (idle to walk) set by the
// pick-up, or simply being moved by game code (the drop-off walk) makes them walk, stepping with the
// ground they cover; otherwise they stand still. Seated figures keep their legs forward.
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"

namespace game {

struct FigureLook {
  engine::Color shirt{0.9f, 0.3f, 0.2f};
  engine::Color trousers{0.2f, 0.25f, 0.45f};
  engine::Color skin{0.93f, 0.76f, 0.6f};
  engine::Color hair{0.25f, 0.16f, 0.1f};
  float height = 1.3f;  // a child; adults about 1.75
  bool seated = false;
  bool backpack = true;
};

class FigureMotion : public engine::Behaviour {
  BUSGAME_COMPONENT(FigureMotion)
 public:
  engine::Transform* legL = nullptr;
  engine::Transform* legR = nullptr;
  engine::Transform* armL = nullptr;
  engine::Transform* armR = nullptr;
  float stride = 32.f;     // leg swing, degrees
  float cadence = 9.f;     // radians of the step cycle a second, walking on the spot
  float stepLength = 0.5f; // metres a step covers: half the step cycle
  bool seated = false;
  bool walking = false;    // last frame's state, for tests and the look

  void Start() override;
  void LateUpdate() override;
  // How an arm hangs at rest: `side` -1 for the left, 1 for the right.
  static engine::Quaternion ArmRest(float side);

 private:
  engine::Vector3 lastPosition_{0.f};
  float phase_ = 0.f;
  float moveHold_ = 0.f;   // keeps the walk on between the frames in which it moved
};

// The scene's one set of drop-off characters (dropChar1..dropChar5). On its first frame it moves
// to the active level's "DropGroup" and gives each character the local pose of that group's
// spot of the same name, so the bus's drop-off walk starts where the level wants it.
class DropOffCast : public engine::Behaviour {
  BUSGAME_COMPONENT(DropOffCast)
 public:
  std::vector<engine::GameObject*> chars;
  void Start() override;
};

// The figures' models: assets/models/child.gltf and adult.gltf, made at these heights and scaled to
// each figure's own. Parts are found by name (Torso, Head, ArmL/ArmR, LegL/LegR, Backpack) and
// coloured by their materials' names (Shirt, Skin, Trousers, Hair); without the model, or without
// one of those parts, a figure is made of plain shapes.
float FigureModelHeight(bool child);
std::string FigureModelFile(bool child);
std::string FigureModelPath(bool child);

// A figure: capsule collider, Animator with "I2W" false, FigureMotion. Tag and name as given.
engine::GameObject* BuildFigure(const std::string& name, const FigureLook& look, engine::Transform* parent);
// A varied look from a seed (shirt, trousers, hair), child or adult.
FigureLook FigureLookFor(unsigned seed, bool child);

}  // namespace game
