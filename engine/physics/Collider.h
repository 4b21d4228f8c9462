#pragma once
// Colliders. A collider belongs to the nearest Rigidbody on its object or a parent (one compound
// body); without one it is static, and it follows its object's transform when game code moves it.
// Triggers report overlaps instead of pushing. The shape fields are set through their setters, which
// tell the physics world, so that a step only looks again at colliders that changed.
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
  bool isTrigger() const { return isTrigger_; }
  void set_isTrigger(bool t);
  Vector3 center() const { return center_; }  // local to the collider's object
  void set_center(Vector3 c);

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
  // A shape field changed: the world looks at this collider again before its next step or query.
  void ShapeChanged();
  // Sets a shape field, telling the world when the value is new.
  template <class T> void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    ShapeChanged();
  }

 private:
  bool isTrigger_ = false;
  Vector3 center_{0.f};
};

class BoxCollider final : public Collider {
  BUSGAME_COMPONENT(BoxCollider)
 public:
  Vector3 size() const { return size_; }
  void set_size(Vector3 s) { Set(size_, s); }
  Kind kind() const override { return Kind::Box; }
  void ShapeKey(std::vector<float>& out) const override;
  bool ShapeKeyIs(const float* key, size_t n) const override;

 private:
  Vector3 size_{1.f};
};

class SphereCollider final : public Collider {
  BUSGAME_COMPONENT(SphereCollider)
 public:
  float radius() const { return radius_; }
  void set_radius(float r) { Set(radius_, r); }
  Kind kind() const override { return Kind::Sphere; }
  void ShapeKey(std::vector<float>& out) const override;
  bool ShapeKeyIs(const float* key, size_t n) const override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
  BUSGAME_COMPONENT(CapsuleCollider)
 public:
  float radius() const { return radius_; }
  void set_radius(float r) { Set(radius_, r); }
  float height() const { return height_; }  // end to end, caps included
  void set_height(float h) { Set(height_, h); }
  int direction() const { return direction_; }  // 0 = X, 1 = Y, 2 = Z
  void set_direction(int d) { Set(direction_, d); }
  Kind kind() const override { return Kind::Capsule; }
  void ShapeKey(std::vector<float>& out) const override;
  bool ShapeKeyIs(const float* key, size_t n) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.f;
  int direction_ = 1;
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
