#pragma once
// The Bullet world as an engine system. Each fixed step: push transform changes made by game code
// into bodies and colliders (a standalone collider is only looked at when a transform at or above
// it changed or one of its shape fields was set), run every wheel, integrate forces, gravity and drag, step Bullet, pull
// body poses back into transforms, then raise trigger and collision callbacks.
//
// Callbacks go to every behaviour on the collider's object, and on its body's object when that is
// another one (disabled behaviours too, as long as their object is active).
//  - Overlaps come from Bullet's contact manifolds after the step; each pair is remembered, so enter
//    and exit are raised exactly once per overlap. Triggers are standalone objects without contact
//    response; a trigger only pairs with something on a body or moved by its transform.
//  - A body that travels further than its own thickness in one step is swept (convex sweep of each
//    part from its old pose to its new one); a trigger it passed clean through gets enter then exit
//    in that step.
//  - Disabling, deactivating or destroying a collider that is in a trigger ends the overlap: the
//    exit is raised for both sides after the next step. Unloading a scene drops its objects' pairs
//    silently (no callbacks into a scene that is going away).
//  - Collision enter is raised when two solids start touching, at least one on a non-kinematic body.
//    A body is one thing however many parts of it touch, and a contact lasts until the two have
//    stayed apart for a moment (0.3 s beyond 25 cm), so resting, pushing or jiggling against
//    something is one collision, not one per part or per bounce.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Mathf.h"

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;
class Scene;

class PhysicsWorld final : public EngineSystem {
 public:
  static PhysicsWorld& Get();
  // Adds the world to the engine (call after Engine::Reset, at boot or in a test's SetUp).
  static void Install();

  void FixedStep(float dt) override;
  void OnSceneUnloading(Scene& scene) override;
  int order() const override { return -100; }

  Vector3 gravity{0.f, -9.81f, 0.f};

  // Pushes transform changes into the world without stepping (queries call it through Physics).
  void SyncTransforms();

  // Component side.
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void AddWheel(WheelCollider* w);
  void RemoveWheel(WheelCollider* w);

  struct Impl;
  Impl& impl() { return *impl_; }

  // A collider's shape fields changed (its setters call this).
  void ColliderChanged(Collider* c);

  // Counts for tests and tools.
  int bodyCount() const;
  int colliderCount() const;
  // Standalone colliders the last sync looked at: those below a transform that changed, or
  // whose shape fields were set; the others are known to be as Bullet has them.
  int collidersLookedAtLastSync() const;

 private:
  PhysicsWorld();
  ~PhysicsWorld() override;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
