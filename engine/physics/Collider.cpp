/*
 * Ties colliders to the physics world: enabling registers one, disabling or destroying removes it,
 * and a changed shape field queues it for the next sync. Each shape writes a key of floats that
 * begins with a number for its kind. ShapeKeyIs compares the same values in the same order, so the
 * two must be edited together.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

Rigidbody* Collider::attachedRigidbody() const {
  if (physics_.p && physics_.p->body) return physics_.p->body->rb;
  return nullptr;
}

Vector3 Collider::worldCenter() const { return transform()->TransformPoint(center_); }

void Collider::set_isTrigger(bool t) { Set(isTrigger_, t); }
void Collider::set_center(Vector3 c) { Set(center_, c); }

void Collider::ShapeChanged() {
  if (physics_.p) PhysicsWorld::Get().ColliderChanged(this);
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(this); }
void Collider::OnDisable() { PhysicsWorld::Get().RemoveCollider(this); }
// Often a second removal after OnDisable; RemoveCollider returns at once when physics_ is already
// null.
void Collider::OnDestroy() { PhysicsWorld::Get().RemoveCollider(this); }

void BoxCollider::ShapeKey(std::vector<float>& out) const {
  out.insert(out.end(), {0.f, size_.x, size_.y, size_.z});
}

bool BoxCollider::ShapeKeyIs(const float* k, size_t n) const {
  return n == 4 && k[0] == 0.f && k[1] == size_.x && k[2] == size_.y && k[3] == size_.z;
}

void SphereCollider::ShapeKey(std::vector<float>& out) const { out.insert(out.end(), {1.f, radius_}); }

bool SphereCollider::ShapeKeyIs(const float* k, size_t n) const { return n == 2 && k[0] == 1.f && k[1] == radius_; }

void CapsuleCollider::ShapeKey(std::vector<float>& out) const {
  out.insert(out.end(), {2.f, radius_, height_, static_cast<float>(direction_)});
}

bool CapsuleCollider::ShapeKeyIs(const float* k, size_t n) const {
  return n == 4 && k[0] == 2.f && k[1] == radius_ && k[2] == height_ && k[3] == static_cast<float>(direction_);
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  // The key carries this counter in place of the vertices, so a new mesh is noticed by comparing
  // one float, and a mesh set again with equal data still gets a new shape.
  meshVersion_ += 1.f;
  ShapeChanged();
}

void MeshCollider::ShapeKey(std::vector<float>& out) const { out.insert(out.end(), {3.f, meshVersion_}); }

bool MeshCollider::ShapeKeyIs(const float* k, size_t n) const { return n == 2 && k[0] == 3.f && k[1] == meshVersion_; }

}  // namespace engine
