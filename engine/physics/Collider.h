#pragma once
// Colliders. A collider belongs to the nearest Rigidbody on its object or a parent (one compound
// body); without one it is static, and it follows its object's transform when game code moves it.
// Triggers report overlaps instead of pushing.
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace engine {

class Rigidbody;

namespace detail {
struct ColliderData;
struct BodyData;
// Bullet-side state hangs off a component through this; copies (Instantiate) start without it.
template <class T> struct PhysicsHandle {
  T* p = nullptr;
  PhysicsHandle() = default;
  PhysicsHandle(const PhysicsHandle&) {}
  PhysicsHandle& operator=(const PhysicsHandle&) { return *this; }
};
}  // namespace detail

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vector3 center{0.f};  // local to the collider's object

  // The body this collider is part of, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // Nearest point of the collider's bounds is not tracked; this is the world centre.
  Vector3 worldCenter() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Shape description in the collider's own frame, scale applied; used by the world.
  enum class Kind { Box, Sphere, Capsule, Mesh };
  virtual Kind kind() const = 0;
  // Everything that, when changed, asks for a new shape.
  virtual void ShapeKey(std::vector<float>& out) const = 0;
  // Whether ShapeKey would give exactly these n values, without building them (checked every step).
  virtual bool ShapeKeyIs(const float* key, size_t n) const = 0;

  detail::PhysicsHandle<detail::ColliderData> physics_;

 protected:
  Collider() = default;
  Collider(const Collider&) = default;
};

class BoxCollider final : public Collider {
  BUSGAME_COMPONENT(BoxCollider)
 public:
  Vector3 size{1.f};
  Kind kind() const override { return Kind::Box; }
  void ShapeKey(std::vector<float>& out) const override;
  bool ShapeKeyIs(const float* key, size_t n) const override;
};

class SphereCollider final : public Collider {
  BUSGAME_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;
  Kind kind() const override { return Kind::Sphere; }
  void ShapeKey(std::vector<float>& out) const override;
  bool ShapeKeyIs(const float* key, size_t n) const override;
};

class CapsuleCollider final : public Collider {
  BUSGAME_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  float height = 2.f;  // end to end, caps included
  int direction = 1;   // 0 = X, 1 = Y, 2 = Z
  Kind kind() const override { return Kind::Capsule; }
  void ShapeKey(std::vector<float>& out) const override;
  bool ShapeKeyIs(const float* key, size_t n) const override;
};

// A static triangle mesh (roads, kerbs, terrain). On a non-kinematic body it stands in as the
// convex hull of its vertices, since moving triangle soups do not collide well.
class MeshCollider final : public Collider {
  BUSGAME_COMPONENT(MeshCollider)
 public:
  void SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  Kind kind() const override { return Kind::Mesh; }
  void ShapeKey(std::vector<float>& out) const override;
  bool ShapeKeyIs(const float* key, size_t n) const override;

 private:
  std::vector<Vector3> vertices_;
  std::vector<int> indices_;
  float meshVersion_ = 0.f;
};

}  // namespace engine
