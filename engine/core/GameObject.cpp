/*
 * Creates, copies, wakes, finds and destroys scene objects. Create and AddComponent lead through
 * Attach to DeliverActivation, which compares the active state with per-component flags and sends
 * the callbacks still owed. Instantiate holds the copy inactive while CopyInto fills it, then
 * activates it once. Two counters shared with the header's templates tell cached answers when they
 * are stale, so a change to activity or membership must raise the matching one before anything
 * reads the cache.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <ostream>
#include <unordered_map>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace engine {
namespace detail {
bool SceneBuilding();
}

namespace {
// The epochs start at 1 because caches start at 0, which makes their first use a miss.
unsigned long g_nextObjectId = 1;
unsigned long g_nextOrder = 1;
unsigned long g_hierarchyEpoch = 1;
unsigned long g_componentsEpoch = 1;

}  // namespace

namespace detail {
unsigned long HierarchyEpoch() { return g_hierarchyEpoch; }
void HierarchyChanged() { ++g_hierarchyEpoch; }
unsigned long ComponentsEpoch() { return g_componentsEpoch; }
void ComponentsChanged() { ++g_componentsEpoch; }
}  // namespace detail

// The owner hears of the change while value_ still holds the old text, so the index entry under
// the old key can be removed first. Assigning an equal value touches no index.
ObjectKey& ObjectKey::operator=(const std::string& v) {
  if (v == value_) return *this;
  owner_->KeyChanging(kind_, value_, v);
  value_ = v;
  return *this;
}

std::ostream& operator<<(std::ostream& os, const ObjectKey& k) { return os << k.value_; }

// An object outside a scene has no index entries to move. Create relies on this when it sets the
// name before IndexIn.
void GameObject::KeyChanging(ObjectKey::Kind kind, const std::string& from, const std::string& to) {
  if (!scene_ || destroyed_) return;
  scene_->Unindex(kind, this, from);
  scene_->Index(kind, this, to);
}

// Each join takes a new order number, so an object moved to another scene ranks after those that
// joined earlier.
void GameObject::IndexIn(Scene& scene) {
  scene_ = &scene;
  order_ = g_nextOrder++;
  scene.Index(ObjectKey::kName, this, name);
  scene.Index(ObjectKey::kTag, this, tag);
}

void GameObject::UnindexFrom(Scene& scene) {
  scene.Unindex(ObjectKey::kName, this, name);
  scene.Unindex(ObjectKey::kTag, this, tag);
}

GameObject::~GameObject() = default;

// A parent's scene wins over the target scene, so parent and child start out in the same one.
GameObject* GameObject::Create(const std::string& name, Transform* parent) {
  Scene& scene = parent ? *parent->gameObject()->scene() : SceneManager::TargetScene();
  auto obj = std::unique_ptr<GameObject>(new GameObject());
  GameObject* raw = obj.get();
  raw->name = name;  // not in a scene yet: indexed below
  raw->id_ = g_nextObjectId++;
  scene.objects_.push_back(std::move(obj));
  raw->IndexIn(scene);
  detail::ComponentsChanged();
  auto t = std::make_unique<Transform>();
  // Attach reaches ActiveChain, which reads transform_, so the pointer must be set first. The
  // Transform also takes slot 0, which CopyInto counts on.
  raw->transform_ = t.get();
  raw->Attach(std::move(t), nullptr);
  if (parent) raw->transform_->SetParent(parent, false);
  return raw;
}

// components_ and cloners_ grow together and share indexes; an empty cloner marks a type that
// cannot be copied. On an active object Awake and OnEnable run before this returns, unless the
// scene is still being built.
Component* GameObject::Attach(std::unique_ptr<Component> c,
                              std::function<std::unique_ptr<Component>(const Component&)> cloner) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  cloners_.push_back(std::move(cloner));
  detail::ComponentsChanged();
  if (auto* b = dynamic_cast<Behaviour*>(raw)) Engine::Register(b);
  DeliverActivation();
  return raw;
}

// The answer holds for one epoch. If it was cached at epoch 7 and a SetActive raises the counter
// to 8, the next call walks up again, refreshing each ancestor it asks. An object inactive by
// itself does not ask its parents.
bool GameObject::ActiveChain() const {
  if (activeEpoch_ != g_hierarchyEpoch) {
    const Transform* up = transform_->parent();
    activeCached_ = activeSelf_ && (!up || up->gameObject()->ActiveChain());
    activeEpoch_ = g_hierarchyEpoch;
  }
  return activeCached_;
}

bool GameObject::activeInHierarchy() const { return !destroyed_ && ActiveChain(); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Raised before delivery, or DeliverActivation would read the old cached answer and send
  // nothing.
  detail::HierarchyChanged();
  DeliverActivation();
}

// Safe to call repeatedly: awoken_ and enabledCalled_ record what was sent, so only the
// differences go out. Components come before children, and a child inactive by itself stays
// unwoken under an active parent.
void GameObject::DeliverActivation() {
  bool active = activeInHierarchy();
  bool building = detail::SceneBuilding() && scene_ && !scene_->isLoaded();
  // Index loops: a callback may add components or children.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (!active) {
      if (c->enabledCalled_) {
        // Marked before the callback, so a nested pass started by OnDisable does not send it
        // twice.
        c->SetDelivered(false);
        c->OnDisable();
        // Routines stop when the object goes inactive; merely disabling the component, further
        // down, leaves them running.
        if (auto* b = dynamic_cast<Behaviour*>(c)) b->StopAllCoroutines();
      }
      continue;
    }
    if (!c->awoken_) {
      // awoken_ stays false here, so a later pass still delivers Awake.
      if (building) continue;
      c->awoken_ = true;
      c->Awake();
      // Awake may have destroyed the component or deactivated the object, so the state is read
      // again before OnEnable.
      if (c->destroyed_ || !activeInHierarchy()) continue;
    }
    if (c->enabled_ && !c->enabledCalled_) {
      c->SetDelivered(true);
      if (auto* b = dynamic_cast<Behaviour*>(c)) Engine::QueueStart(b);
      c->OnEnable();
    } else if (!c->enabled_ && c->enabledCalled_) {
      c->SetDelivered(false);
      c->OnDisable();
    }
  }
  for (size_t i = 0; i < transform_->children().size(); ++i)
    transform_->children()[i]->gameObject()->DeliverActivation();
}

Component* GameObject::GetComponentByClassName(const std::string& cls) const {
  for (auto& c : components_)
    if (!c->destroyed_ && cls == c->ClassName()) return c.get();
  return nullptr;
}

void GameObject::CopyInto(const GameObject* src, GameObject* dst, bool isRoot) {
  dst->tag = src->tag;
  dst->layer = src->layer;
  // The root's flag is left alone because Instantiate keeps it false until the tree is complete.
  if (!isRoot && dst->activeSelf_ != src->activeSelf_) {
    dst->activeSelf_ = src->activeSelf_;
    detail::HierarchyChanged();
  }
  dst->transform_->set_localPosition(src->transform_->localPosition());
  dst->transform_->set_localRotation(src->transform_->localRotation());
  dst->transform_->set_localScale(src->transform_->localScale());
  // Starts at 1: slot 0 is the Transform that Create already made for the copy.
  for (size_t i = 1; i < src->components_.size(); ++i) {
    const Component* c = src->components_[i].get();
    if (c->destroyed_) continue;
    if (!src->cloners_[i]) {
      Log::Error(std::string("Instantiate: ") + c->ClassName() + " on \"" + src->name + "\" cannot be copied");
      continue;
    }
    auto copy = src->cloners_[i](*c);
    // Copying by value also brings the source's life-cycle flags. Without this reset a copy of a
    // running component would never get its own Awake or OnEnable.
    copy->awoken_ = false;
    copy->enabledCalled_ = false;
    copy->destroyed_ = false;
    copy->gameObject_ = nullptr;
    auto cloner = src->cloners_[i];
    Component* raw = copy.get();
    raw->gameObject_ = dst;
    dst->components_.push_back(std::move(copy));
    dst->cloners_.push_back(std::move(cloner));
    detail::ComponentsChanged();
    if (auto* b = dynamic_cast<Behaviour*>(raw)) Engine::Register(b);
  }
  for (Transform* ch : src->transform_->children()) {
    if (ch->gameObject()->destroyed_) continue;
    GameObject* c = Create(ch->gameObject()->name, dst->transform_);
    // Create woke nothing yet that matters: the copy is inactive until the whole tree exists.
    CopyInto(ch->gameObject(), c, false);
  }
}

GameObject* GameObject::Instantiate(const GameObject* original) {
  return Instantiate(original, original->transform()->position(), original->transform()->rotation(), nullptr);
}

GameObject* GameObject::Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                                    Transform* parent) {
  if (!original) return nullptr;
  GameObject* copy = Create(original->name + "(Clone)", parent);
  bool wantActive = original->activeSelf_;
  copy->activeSelf_ = false;  // hold every callback until the tree is complete
  detail::HierarchyChanged();
  CopyInto(original, copy, true);
  copy->transform_->set_position(position);
  copy->transform_->set_rotation(rotation);
  if (parent == nullptr) copy->transform_->set_localScale(original->transform()->localScale());
  // Let components point at their counterparts in the copy.
  std::vector<GameObject*> stack{copy};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // Every component receives both roots, and this must precede SetActive so that Awake sees
    // references already remapped.
    for (auto& c : g->components_) c->RemapReferences(const_cast<GameObject*>(original), copy);
    for (Transform* ch : g->transform_->children()) stack.push_back(ch->gameObject());
  }
  // If the original was inactive this returns at once, and the callbacks wait until someone
  // activates the copy.
  copy->SetActive(wantActive);
  return copy;
}

// Only schedules: at time 10 with a delay of 2.5 the object is due at 12.5 and can still be found
// until it is processed.
void GameObject::Destroy(GameObject* obj, float delaySeconds) {
  if (!obj || obj->destroyed_) return;
  Engine::ScheduleDestroy(obj, Time::time + delaySeconds);
}

// Takes effect at once, unlike destroying an object. The component stays in its slot, flagged, so
// indexes and running loops hold; look-ups skip it. OnDestroy goes only to components that had
// Awake, and a Transform is refused.
void GameObject::Destroy(Component* c) {
  if (!c || c->destroyed_ || dynamic_cast<Transform*>(c)) return;
  if (c->enabledCalled_) {
    c->SetDelivered(false);
    c->OnDisable();
  }
  if (c->awoken_) c->OnDestroy();
  c->destroyed_ = true;
  detail::ComponentsChanged();
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    b->StopAllCoroutines();
    b->CancelInvoke();
    Engine::Unregister(b);
  }
}

// Moves the whole tree from its root, even when given a child. Ownership passes between the
// scenes' lists, so object addresses stay valid.
void GameObject::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  Transform* rootT = obj->transform_->root();
  GameObject* root = rootT->gameObject();
  Scene& target = SceneManager::PersistentScene();
  if (root->scene_ == &target) return;
  Scene* from = root->scene_;
  std::vector<GameObject*> subtree;
  std::vector<Transform*> stack{rootT};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    subtree.push_back(t->gameObject());
    for (Transform* c : t->children()) stack.push_back(c);
  }
  for (GameObject* g : subtree) {
    auto it = std::find_if(from->objects_.begin(), from->objects_.end(),
                           [g](const std::unique_ptr<GameObject>& p) { return p.get() == g; });
    if (it == from->objects_.end()) continue;
    target.objects_.push_back(std::move(*it));
    from->objects_.erase(it);
    // Must come before IndexIn, which replaces scene_ and the order number.
    g->UnindexFrom(*from);
    g->IndexIn(target);
  }
  detail::ComponentsChanged();
}

void ForEachLiveObject(const std::function<void(GameObject*)>& fn) {
  for (Scene* s : {&SceneManager::PersistentScene(), &SceneManager::GetActiveScene()})
    for (size_t i = 0; i < s->objects().size(); ++i) {
      GameObject* o = s->objects()[i].get();
      if (!o->destroyed()) fn(o);
    }
}

// For "a/b/c" the index finds objects named "a" and each one's transform is asked for "b/c". An
// "a" without that path does not end the search; the next one is tried.
GameObject* GameObject::Find(const std::string& name) {
  size_t slash = name.find('/');
  std::string head = name.substr(0, slash);
  GameObject* found = nullptr;
  for (Scene* s : {&SceneManager::PersistentScene(), &SceneManager::GetActiveScene()}) {
    s->ForEachWith(ObjectKey::kName, head, [&](GameObject* o) {
      if (!o->activeInHierarchy()) return false;
      if (slash == std::string::npos) {
        found = o;
      } else if (Transform* t = o->transform_->Find(name.substr(slash + 1))) {
        if (t->gameObject()->activeInHierarchy()) found = t->gameObject();
      }
      return found != nullptr;
    });
    if (found) break;
  }
  return found;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
  GameObject* found = nullptr;
  for (Scene* s : {&SceneManager::PersistentScene(), &SceneManager::GetActiveScene()}) {
    s->ForEachWith(ObjectKey::kTag, tag, [&](GameObject* o) {
      if (o->activeInHierarchy()) found = o;
      return found != nullptr;
    });
    if (found) break;
  }
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
  std::vector<GameObject*> out;
  for (Scene* s : {&SceneManager::PersistentScene(), &SceneManager::GetActiveScene()})
    s->ForEachWith(ObjectKey::kTag, tag, [&](GameObject* o) {
      // Returning false afterwards keeps the walk going, where the single look-ups return true to
      // stop at their first match.
      if (o->activeInHierarchy()) out.push_back(o);
      return false;
    });
  return out;
}

}  // namespace engine
