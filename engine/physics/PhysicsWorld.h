#pragma once
// The Bullet world as an engine system. Each fixed step: push transform changes made by game code
// into bodies and colliders, run every wheel, integrate forces, gravity and drag, step Bullet, pull
// body poses back into transforms, then raise trigger and collision callbacks.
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

  // Counts for tests and tools.
  int bodyCount() const;
  int colliderCount() const;

 private:
  PhysicsWorld();
  ~PhysicsWorld() override;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
