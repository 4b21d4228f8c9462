#pragma once
// People of the levels, made of primitives: a body with a head, two legs and two arms that swing.
// `FigureMotion` animates them procedurally from their Animator: "I2W" (idle to walk) set by the
// pick-up, or simply being moved by game code (the drop-off walk) makes them walk; otherwise they
// stand and breathe. Seated figures keep their legs forward.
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
  float cadence = 9.f;     // radians of the step cycle a second
  bool seated = false;
  bool walking = false;    // last frame's state, for tests and the look

  void Start() override;
  void LateUpdate() override;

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

// A figure: capsule collider, Animator with "I2W" false, FigureMotion. Tag and name as given.
engine::GameObject* BuildFigure(const std::string& name, const FigureLook& look, engine::Transform* parent);
// A varied look from a seed (shirt, trousers, hair), child or adult.
FigureLook FigureLookFor(unsigned seed, bool child);

}  // namespace game
