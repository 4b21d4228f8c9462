#pragma once
// Layers, scene queries and the contact records handed to behaviours.
// World: left-handed, Y up, +Z forward, metres; gravity 9.81 m/s² down.
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Mathf.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

// 32 named layers; an object's layer is GameObject::layer.
struct LayerMask {
  static int NameToLayer(const std::string& name);  // -1 when unknown
  static std::string LayerToName(int layer);        // "" when unnamed
  static int GetMask(std::initializer_list<std::string> names);
  static int GetMask(const std::vector<std::string>& names);
  // Names a layer (a scene may add its own names to the free slots).
  static void SetLayerName(int layer, const std::string& name);
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Vector3 point{0.f};
  Vector3 normal{0.f};
  float distance = 0.f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  Transform* transform = nullptr;  // the collider's transform
};

struct ContactPoint {
  Vector3 point{0.f};
  Vector3 normal{0.f};  // points away from the other collider, towards this one
  float separation = 0.f;
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// What OnCollisionEnter receives: everything here describes the other side.
struct Collision {
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Rigidbody* rigidbody = nullptr;
  Vector3 relativeVelocity{0.f};  // this side's velocity minus the other's, before the step
  std::vector<ContactPoint> contacts;
};

struct Physics {
  static constexpr int DefaultRaycastLayers = ~(1 << 2);
  static constexpr int AllLayers = ~0;
  static constexpr int IgnoreRaycastLayer = 1 << 2;
  // Whether queries report triggers when they ask UseGlobal.
  static bool queriesHitTriggers;

  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
    return Raycast(origin, direction, maxDistance, hit, layerMask, q);
  }
  static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(Vector3 start, Vector3 end, int layerMask = DefaultRaycastLayers,
                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                            int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Colliders touching or inside the sphere.
  static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = AllLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Whether anything a ray with this mask could hit has its broadphase bounds touching the box from
  // `lo` to `hi` (world axes). False means every ray or line inside the box misses; true means
  // some may hit (cast them to know).
  static bool AnyBoundsIn(Vector3 lo, Vector3 hi, int layerMask = DefaultRaycastLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Queries see the world as of the last physics step; this pushes transform changes made since.
  static void SyncTransforms();
  static Vector3 gravity();
};

}  // namespace engine
