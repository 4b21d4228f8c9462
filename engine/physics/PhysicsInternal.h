#pragma once
// Bullet-side bookkeeping shared by the physics sources. Game code does not include this.
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine::detail {

inline btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
// glm and Bullet quaternions describe the same rotation component for component.
inline btQuaternion ToBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.w(), q.x(), q.y(), q.z()); }
inline btTransform MakeBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

// What a Bullet object's user pointer leads to.
struct ObjTag {
  enum class Kind { Body, Own } kind;
  explicit ObjTag(Kind k) : kind(k) {}
};

struct BodyData;

struct ColliderData : ObjTag {
  ColliderData() : ObjTag(Kind::Own) {}
  Collider* c = nullptr;
  unsigned long id = 0;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  // Standalone object: a static collider or any trigger. Null for a solid part of a body.
  std::unique_ptr<btCollisionObject> own;
  BodyData* body = nullptr;  // owning body, also for a trigger that follows one
  int childIndex = -1;
  btTransform shapeOffset = btTransform::getIdentity();  // centre and axis, in the object's frame
  std::vector<float> key;
  Vector3 relPos{0.f};  // pose in the body's object frame (parts of a body on other objects)
  Quaternion relRot{1, 0, 0, 0};
  unsigned long lastVersion = ~0ul;
  Vector3 scale{1.f};  // the transform's scale as of lastVersion
  bool moved = false;  // has followed its transform at least once
  bool changed = false;  // in the world's list of colliders whose shape fields changed
  unsigned long ownSeq = 0;  // when it last joined the standalone list (which stays in this order)
  unsigned long visit = 0;   // the sync that last looked at it
  float volume = 0.f;
  float thickness = 0.f;
};

struct BodyData : ObjTag {
  BodyData() : ObjTag(Kind::Body) {}
  Rigidbody* rb = nullptr;
  unsigned long id = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderData*> children;  // compound child order
  std::vector<ColliderData*> triggers;  // own-object triggers riding on this body
  std::vector<WheelCollider*> wheels;   // gathered each step
  float mass = 1.f;
  bool kinematic = false;
  bool freeze = false;
  bool inWorld = false;
  Vector3 com{0.f};
  unsigned long lastVersion = ~0ul;
  Vector3 force{0.f}, torque{0.f};
  btVector3 preVel{0, 0, 0};
  btTransform preTransform = btTransform::getIdentity();
  float thickness = 0.f;
  bool dynamic() const { return !kinematic; }
};

struct WheelData {
  Rigidbody* rb = nullptr;
  BodyData* bd = nullptr;
  unsigned long generation = 0;
};

struct PairState {
  Collider* a = nullptr;  // lower id first
  Collider* b = nullptr;
  bool trigger = false;
};
using PairKey = std::pair<unsigned long, unsigned long>;

// Two solid things in contact: a body counts as one thing, whatever parts of it touch; a collider
// without a body is a thing of its own. `a` and `b` are the parts that touched first, lower thing first.
struct ContactState {
  Collider* a = nullptr;
  Collider* b = nullptr;
  float apart = 0.f;  // seconds since the two were last within the holding distance
};

}  // namespace engine::detail

namespace engine {

struct PhysicsWorld::Impl {
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btOverlapFilterCallback> filter;

  std::vector<detail::BodyData*> bodies;
  std::vector<detail::ColliderData*> owns;  // standalone collider objects
  std::vector<detail::ColliderData*> all;   // every registered collider
  std::vector<WheelCollider*> wheels;
  unsigned long nextId = 1;
  unsigned long generation = 1;  // bumped when bodies come and go

  std::map<detail::PairKey, detail::PairState> touching;  // trigger overlaps as of the last step
  std::map<detail::PairKey, detail::ContactState> contacts;  // solids in contact, by thing pair
  std::vector<detail::PairState> pendingExits;            // colliders switched off inside triggers

  std::vector<detail::ColliderData*> changed;  // shape fields set since the last sync
  unsigned long ownSeq = 0, visit = 0;
  int lookedAt = 0;                        // standalone colliders the last sync looked at
  std::vector<detail::ColliderData*> due;  // scratch of the sync
  std::vector<Transform*> movedTransforms, walk;
  // The colliders on each transform that has any (what a transform's followers are).
  std::unordered_map<const Transform*, std::vector<detail::ColliderData*>> onTransform;
  std::vector<float> keyScratch;

  std::vector<detail::ColliderData*> fresh;  // added since the last sync
  std::vector<detail::BodyData*> freshBodies;
  void FlushFresh();

  detail::BodyData* BodyOf(Rigidbody* rb) const { return rb ? rb->physics_.p : nullptr; }
};

namespace detail {
// Ray query used by scripts and wheels. Returns false when nothing was hit.
struct RayQuery {
  int layerMask = Physics::DefaultRaycastLayers;
  bool hitTriggers = true;
  const BodyData* ignore = nullptr;
};
bool RaycastClosest(PhysicsWorld::Impl& w, Vector3 from, Vector3 dir, float maxDist, const RayQuery& q,
                    RaycastHit& hit);
// Splits the body's mass among its wheels from their layout around the centre of mass.
void ComputeSprungMasses(BodyData& bd);
// One fixed step of every wheel on a body: suspension, spin and tyre forces into its accumulators.
void SimulateWheels(PhysicsWorld::Impl& world, BodyData& bd, float dt);
}  // namespace detail

}  // namespace engine
