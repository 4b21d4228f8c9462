/*
 * Stores position, rotation and scale relative to the parent, and works out world values by
 * walking up the parents on each call. Changes go through Touch, which stamps the transform from
 * one global clock; the newest stamp between a transform and its root tells whether its world pose
 * may have changed. Touch also puts transforms with followers at or below them on a shared list,
 * which TakeChanged hands over and empties.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"

namespace engine {
namespace {
unsigned long g_transformClock = 0;
// Transforms with followers at or below them that changed since the list was last taken.
std::vector<Transform*> g_changed;
}  // namespace

Transform::~Transform() {
  // Otherwise the list would keep a dangling pointer; the flag spares the search for transforms
  // not on it.
  if (listed_) g_changed.erase(std::remove(g_changed.begin(), g_changed.end(), this), g_changed.end());
}

void Transform::Touch() {
  localVersion_ = ++g_transformClock;
  // The flag keeps a transform on the list once, however often it changes between takes.
  if (followersBelow_ > 0 && !listed_) {
    listed_ = true;
    g_changed.push_back(this);
  }
}

void Transform::set_localPosition(Vector3 p) {
  // Writing an equal value leaves the stamp alone, so readers comparing versions see no change.
  if (p == localPosition_) return;
  localPosition_ = p;
  Touch();
}

void Transform::set_localRotation(Quaternion q) {
  if (q == localRotation_) return;
  localRotation_ = q;
  Touch();
}

void Transform::set_localScale(Vector3 s) {
  if (s == localScale_) return;
  localScale_ = s;
  Touch();
}

void Transform::AddFollowersUp(int n) {
  // Each transform counts the followers in its whole subtree, itself included, so Touch can decide
  // without walking down.
  for (Transform* t = this; t; t = t->parent_) t->followersBelow_ += n;
}

void Transform::AddFollower() {
  ++followers_;
  AddFollowersUp(1);
}

void Transform::RemoveFollower() {
  // A surplus removal is ignored, which keeps the counts of all ancestors from drifting below the
  // truth.
  if (followers_ <= 0) return;
  --followers_;
  AddFollowersUp(-1);
}

void Transform::TakeChanged(std::vector<Transform*>& out) {
  out.clear();
  // The swap leaves the caller's old buffer behind for reuse. Lowering the flags then lets the
  // next Touch list a transform again.
  out.swap(g_changed);
  for (Transform* t : out) t->listed_ = false;
}

unsigned long Transform::version() const {
  // A parent's change moves its children too: with an own stamp of 5 and a parent's of 9, the
  // version is 9.
  unsigned long v = 0;
  for (const Transform* t = this; t; t = t->parent_) v = std::max(v, t->localVersion_);
  return v;
}

unsigned long Transform::BeginSweep() {
  static unsigned long sweeps = 0;
  return ++sweeps;
}

unsigned long Transform::VersionInSweep(unsigned long sweep) const {
  // Gives the same answer as version(), but remembers it for the sweep so that siblings share the
  // walk through their parents. The clock test discards the remembered value once any transform
  // has been touched since.
  if (sweep_ == sweep && sweepClock_ == g_transformClock) return sweepVersion_;
  unsigned long v = localVersion_;
  if (parent_) v = std::max(v, parent_->VersionInSweep(sweep));
  sweep_ = sweep;
  sweepClock_ = g_transformClock;
  sweepVersion_ = v;
  return v;
}

glm::mat4 Transform::localToWorldMatrix() const {
  // Translation * rotation * scale, built directly: the rotation's columns scaled, the position last.
  glm::mat4 m = glm::mat4_cast(localRotation_);
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = glm::vec4(localPosition_, 1.f);
  return parent_ ? parent_->localToWorldMatrix() * m : m;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::set_position(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Touch();
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::set_rotation(Quaternion q) {
  // World rotation is parent times local, so the parent's inverse goes on the left. Normalizing
  // keeps rounding errors from building up over repeated turns.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  Touch();
}

Vector3 Transform::eulerAngles() const { return Quat::ToEuler(rotation()); }
void Transform::set_eulerAngles(Vector3 e) { set_rotation(Quat::Euler(e)); }
Vector3 Transform::localEulerAngles() const { return Quat::ToEuler(localRotation_); }
void Transform::set_localEulerAngles(Vector3 e) {
  localRotation_ = Quat::Euler(e);
  Touch();
}

// Multiplies axis by axis and ignores rotation, so it is approximate under uneven scale. A child
// turned 90 degrees about z under a parent scaled (2, 1, 1) reports 2 for x, though its x axis
// lies along the parent's y.
Vector3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vector3 Transform::forward() const { return rotation() * Vec::forward; }
Vector3 Transform::right() const { return rotation() * Vec::right; }
Vector3 Transform::up() const { return rotation() * Vec::up; }
void Transform::set_forward(Vector3 f) { set_rotation(Quat::LookRotation(f)); }

Vector3 Transform::TransformPoint(Vector3 p) const { return Vector3(localToWorldMatrix() * glm::vec4(p, 1.f)); }
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  return Vector3(worldToLocalMatrix() * glm::vec4(p, 1.f));
}
Vector3 Transform::TransformDirection(Vector3 d) const { return rotation() * d; }
Vector3 Transform::InverseTransformDirection(Vector3 d) const { return glm::inverse(rotation()) * d; }
// A w of 0 leaves out the translation but keeps rotation and scale, whereas TransformDirection
// applies rotation alone and keeps the length.
Vector3 Transform::TransformVector(Vector3 v) const { return Vector3(localToWorldMatrix() * glm::vec4(v, 0.f)); }
Vector3 Transform::InverseTransformVector(Vector3 v) const {
  return Vector3(worldToLocalMatrix() * glm::vec4(v, 0.f));
}

void Transform::Translate(Vector3 delta, Space space) {
  // Only rotation is applied, so a delta of (0, 0, 1) moves one world unit along forward whatever
  // the scale.
  if (space == Space::Self) delta = TransformDirection(delta);
  set_position(position() + delta);
}

void Transform::Rotate(Vector3 e, Space space) { ApplyRotation(Quat::Euler(e), space); }

void Transform::Rotate(Vector3 axis, float degrees, Space space) { ApplyRotation(Quat::AngleAxis(degrees, axis), space); }

// Self: the turn is about this object's own axes; World: about the world's.
void Transform::ApplyRotation(Quaternion q, Space space) {
  // The side of the product picks the axes: q on the right turns about the object's own, q on the
  // left about the world's.
  if (space == Space::Self)
    localRotation_ = glm::normalize(localRotation_ * q);
  else
    set_rotation(q * rotation());
  // Needed for the Self case, which writes the rotation directly; set_rotation has already stamped
  // the other.
  Touch();
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
  Quaternion q = Quat::AngleAxis(degrees, axis);
  // The offset from the point is turned, then added back: (3, 0, 0) turned 180 degrees about y
  // around (1, 0, 0) goes to (-1, 0, 0).
  set_position(point + q * (position() - point));
  set_rotation(q * rotation());
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
  Vector3 d = target - position();
  // A target at this position gives no direction to face, so the rotation is kept.
  if (glm::length(d) < 1e-6f) return;
  set_rotation(Quat::LookRotation(d, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // Read before the links change, because all three are worked out through the current parent.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // The count covers this whole subtree, so all of it moves from the old ancestors to the new
    // ones.
    if (followersBelow_) parent_->AddFollowersUp(-followersBelow_);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    if (followersBelow_) parent_->AddFollowersUp(followersBelow_);
  }
  detail::HierarchyChanged();
  if (worldPositionStays) {
    set_position(wp);
    set_rotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vec::one;
    // A world scale of 6 under a parent scale of 2 becomes 3. Where the parent's scale is 0, the
    // world value is used as it is to avoid dividing by zero.
    localScale_ = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  // Needed even when the local values are kept, since a new parent alone changes the world pose.
  Touch();
  // Comes last, so that anything it runs sees the new parent and the final pose.
  if (gameObject()) gameObject()->DeliverActivation();
}

Transform* Transform::Find(const std::string& path) const {
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  for (Transform* c : children_) {
    // Siblings may share a name: for "A/B", an A without a B is passed over and the next A is
    // tried.
    if (c->gameObject()->destroyed() || c->gameObject()->name != head) continue;
    if (slash == std::string::npos) return c;
    if (Transform* t = c->Find(path.substr(slash + 1))) return t;
  }
  return nullptr;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform* other) const {
  // Starts at this transform, so it counts as a child of itself.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

}  // namespace engine
