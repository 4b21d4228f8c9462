#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

Rigidbody* Collider::attachedRigidbody() const {
  if (physics_.p && physics_.p->body) return physics_.p->body->rb;
  return nullptr;
}

Vector3 Collider::worldCenter() const { return transform()->TransformPoint(center); }

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(this); }
void Collider::OnDisable() { PhysicsWorld::Get().RemoveCollider(this); }
void Collider::OnDestroy() { PhysicsWorld::Get().RemoveCollider(this); }

void BoxCollider::ShapeKey(std::vector<float>& out) const {
  out.insert(out.end(), {0.f, size.x, size.y, size.z});
}

bool BoxCollider::ShapeKeyIs(const float* k, size_t n) const {
  return n == 4 && k[0] == 0.f && k[1] == size.x && k[2] == size.y && k[3] == size.z;
}

void SphereCollider::ShapeKey(std::vector<float>& out) const { out.insert(out.end(), {1.f, radius}); }

bool SphereCollider::ShapeKeyIs(const float* k, size_t n) const { return n == 2 && k[0] == 1.f && k[1] == radius; }

void CapsuleCollider::ShapeKey(std::vector<float>& out) const {
  out.insert(out.end(), {2.f, radius, height, static_cast<float>(direction)});
}

bool CapsuleCollider::ShapeKeyIs(const float* k, size_t n) const {
  return n == 4 && k[0] == 2.f && k[1] == radius && k[2] == height && k[3] == static_cast<float>(direction);
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  meshVersion_ += 1.f;
}

void MeshCollider::ShapeKey(std::vector<float>& out) const { out.insert(out.end(), {3.f, meshVersion_}); }

bool MeshCollider::ShapeKeyIs(const float* k, size_t n) const { return n == 2 && k[0] == 3.f && k[1] == meshVersion_; }

}  // namespace engine
