#pragma once
// Position, rotation and scale in a parent-child hierarchy.
#include <vector>

#include "engine/core/Component.h"

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
  BUSGAME_COMPONENT(Transform)
 public:
  Transform() = default;

  ~Transform() override;

  // Local values. Setting one to what it already holds changes nothing.
  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void set_localRotation(Quaternion q);
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 s);

  Vector3 position() const;
  void set_position(Vector3 p);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 eulerAngles() const;  // each 0..360
  void set_eulerAngles(Vector3 e);
  Vector3 localEulerAngles() const;
  void set_localEulerAngles(Vector3 e);
  Vector3 lossyScale() const;

  Vector3 forward() const;
  Vector3 right() const;
  Vector3 up() const;
  void set_forward(Vector3 f);

  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const;     // rotation only
  Vector3 InverseTransformDirection(Vector3 d) const;
  Vector3 TransformVector(Vector3 v) const;        // rotation and scale
  Vector3 InverseTransformVector(Vector3 v) const;

  void Translate(Vector3 delta, Space space = Space::Self);
  void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
  void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
  void RotateAround(Vector3 point, Vector3 axis, float degrees);
  void LookAt(Vector3 worldTarget, Vector3 worldUp = Vec::up);
  void LookAt(const Transform* target, Vector3 worldUp = Vec::up) { LookAt(target->position(), worldUp); }

  glm::mat4 localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;

  Transform* parent() const { return parent_; }
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  const std::vector<Transform*>& children() const { return children_; }
  // Child by name; "a/b" walks down the hierarchy.
  Transform* Find(const std::string& path) const;
  Transform* root();
  bool IsChildOf(const Transform* other) const;

  // Grows on every change of this transform or an ancestor's, so caches can tell when to refresh.
  unsigned long version() const;
  // The same, for a sweep over many transforms while nothing writes to them (the physics sync
  // before a step): each transform is looked at once in the sweep, however many below it ask.
  // A sweep ends when BeginSweep is called again or any transform changes.
  static unsigned long BeginSweep();
  unsigned long VersionInSweep(unsigned long sweep) const;

  // Followers: something outside the hierarchy (the physics world's colliders) mirrors this
  // transform and must hear of every change to it or to a transform above it. A transform with a
  // follower at or below it is listed when it changes, once until the list is taken.
  void AddFollower();
  void RemoveFollower();
  int followers() const { return followers_; }
  // Followers here and in every transform below.
  int followersBelow() const { return followersBelow_; }
  // Moves the changed transforms (those with followers at or below them) into `out`, oldest
  // change first, and starts a new list.
  static void TakeChanged(std::vector<Transform*>& out);

 private:
  friend class GameObject;
  void Touch();
  void ApplyRotation(Quaternion q, Space space);
  void AddFollowersUp(int n);
  Vector3 localPosition_{0.f};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1.f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  unsigned long localVersion_ = 0;
  mutable unsigned long sweep_ = 0, sweepClock_ = 0, sweepVersion_ = 0;
  int followers_ = 0, followersBelow_ = 0;
  bool listed_ = false;  // in the changed list
};

}  // namespace engine
