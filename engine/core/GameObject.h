#pragma once
// A named, tagged object in a scene with a transform and components.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Operations.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class GameObject;

// An object's name or tag. Reads like a string; an assignment keeps its scene's index of objects
// by name and by tag current, so look-ups need not walk the scene.
class ObjectKey {
 public:
  enum Kind { kName = 0, kTag = 1 };
  ObjectKey(const ObjectKey&) = delete;  // it belongs to its object
  ObjectKey& operator=(const std::string& v);
  ObjectKey& operator=(const char* v) { return *this = std::string(v); }
  ObjectKey& operator=(const ObjectKey& v) { return *this = v.value_; }
  operator const std::string&() const { return value_; }
  const std::string& str() const { return value_; }
  const char* c_str() const { return value_.c_str(); }
  size_t size() const { return value_.size(); }
  size_t length() const { return value_.size(); }
  bool empty() const { return value_.empty(); }
  char operator[](size_t i) const { return value_[i]; }
  auto begin() const { return value_.begin(); }
  auto end() const { return value_.end(); }
  template <class... A> auto find(A&&... a) const { return value_.find(std::forward<A>(a)...); }
  template <class... A> auto rfind(A&&... a) const { return value_.rfind(std::forward<A>(a)...); }
  template <class... A> auto compare(A&&... a) const { return value_.compare(std::forward<A>(a)...); }
  template <class A> bool starts_with(A&& a) const { return value_.starts_with(std::forward<A>(a)); }
  template <class A> bool ends_with(A&& a) const { return value_.ends_with(std::forward<A>(a)); }
  std::string substr(size_t pos = 0, size_t n = std::string::npos) const { return value_.substr(pos, n); }
  friend bool operator==(const ObjectKey& a, const std::string& b) { return a.value_ == b; }
  friend bool operator==(const ObjectKey& a, const char* b) { return a.value_ == b; }
  friend bool operator==(const ObjectKey& a, const ObjectKey& b) { return a.value_ == b.value_; }
  friend bool operator<(const ObjectKey& a, const ObjectKey& b) { return a.value_ < b.value_; }
  friend std::string operator+(const ObjectKey& a, const std::string& b) { return a.value_ + b; }
  friend std::string operator+(const std::string& a, const ObjectKey& b) { return a + b.value_; }
  friend std::string operator+(const char* a, const ObjectKey& b) { return a + b.value_; }
  friend std::string operator+(const ObjectKey& a, const char* b) { return a.value_ + b; }
  friend std::string operator+(const ObjectKey& a, char b) { return a.value_ + b; }
  friend std::ostream& operator<<(std::ostream& os, const ObjectKey& k);

 private:
  friend class GameObject;
  ObjectKey(GameObject* owner, Kind kind, const char* v) : owner_(owner), kind_(kind), value_(v) {}
  GameObject* owner_;
  Kind kind_;
  std::string value_;
};

class GameObject {
 public:
  // Creates an object in the scene being built, or else the active scene.
  static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);
  // Copies an object and its children, every component copied by value; see Component::RemapReferences.
  static GameObject* Instantiate(const GameObject* original);
  static GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                                 Transform* parent = nullptr);
  static void Destroy(GameObject* obj, float delaySeconds = 0.f);
  static void Destroy(Component* c);
  static void DontDestroyOnLoad(GameObject* obj);

  // Look-ups across loaded scenes; active objects only. Find accepts "a/b" paths.
  static GameObject* Find(const std::string& name);
  static GameObject* FindWithTag(const std::string& tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);
  template <class T> static T* FindObjectOfType();
  template <class T> static std::vector<T*> FindObjectsOfType();

  ObjectKey name{this, ObjectKey::kName, ""};
  ObjectKey tag{this, ObjectKey::kTag, "Untagged"};
  int layer = 0;

  Transform* transform() { return transform_; }
  const Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool CompareTag(const std::string& t) const { return tag == t; }
  bool destroyed() const { return destroyed_; }
  unsigned long id() const { return id_; }

  template <class T, class... A> T* AddComponent(A&&... args);
  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  Component* GetComponentByClassName(const std::string& cls) const;

  ~GameObject();

 private:
  friend class Scene;
  friend class SceneManager;
  friend class Engine;
  friend class Transform;
  friend class Component;
  GameObject() = default;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  friend class ObjectKey;
  void KeyChanging(ObjectKey::Kind kind, const std::string& from, const std::string& to);
  bool ActiveChain() const;
  void IndexIn(Scene& scene);  // joins the scene's order and its indexes
  void UnindexFrom(Scene& scene);  // this and every parent active by itself, cached per hierarchy epoch
  Component* Attach(std::unique_ptr<Component> c, std::function<std::unique_ptr<Component>(const Component&)> cloner);
  void DeliverActivation();  // after an active change in the hierarchy
  static void CopyInto(const GameObject* src, GameObject* dst, bool isRoot);

  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  mutable bool activeCached_ = false;
  mutable unsigned long activeEpoch_ = 0;  // the hierarchy epoch activeCached_ was taken in
  unsigned long id_ = 0;
  unsigned long order_ = 0;  // place in its scene's order (grows as objects join a scene)
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::function<std::unique_ptr<Component>(const Component&)>> cloners_;
};

// ---- templates ----

template <class T, class... A> T* GameObject::AddComponent(A&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  RegisterOperationsOnce<T>();
  auto c = std::make_unique<T>(std::forward<A>(args)...);
  T* raw = c.get();
  std::function<std::unique_ptr<Component>(const Component&)> cloner;
  if constexpr (std::is_copy_constructible_v<T>) {
    cloner = [](const Component& from) -> std::unique_ptr<Component> {
      return std::make_unique<T>(static_cast<const T&>(from));
    };
  }
  Attach(std::move(c), std::move(cloner));
  return raw;
}

template <class T> T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->destroyed())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* ch : transform_->children())
    if (T* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* ch : transform_->children())
    for (T* t : ch->gameObject()->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T> T* GameObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (T* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const {
  return gameObject_->GetComponentInChildren<T>(inc);
}
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

// All live objects of the loaded scenes, in scene order (persistent scene first).
void ForEachLiveObject(const std::function<void(GameObject*)>& fn);

namespace detail {
// Grows whenever an object may have become active or inactive in the hierarchy (SetActive, a new
// parent, a copy, a destroy), so cached answers of activeInHierarchy know when to look again.
unsigned long HierarchyEpoch();
void HierarchyChanged();
// Grows whenever a component or object joins or leaves the loaded scenes, or moves between them.
unsigned long ComponentsEpoch();
void ComponentsChanged();

// The components of one type across the loaded scenes, in scene order, with their objects; kept
// until a component or object comes or goes. Look-ups by type filter it by activeInHierarchy.
template <class T> const std::vector<std::pair<GameObject*, T*>>& AllOfType() {
  static std::vector<std::pair<GameObject*, T*>> cached;
  static unsigned long epoch = 0;
  if (epoch != ComponentsEpoch()) {
    cached.clear();
    ForEachLiveObject([&](GameObject* o) {
      for (T* t : o->GetComponents<T>()) cached.emplace_back(o, t);
    });
    epoch = ComponentsEpoch();
  }
  return cached;
}
}  // namespace detail

template <class T> T* GameObject::FindObjectOfType() {
  for (const auto& [o, t] : detail::AllOfType<T>())
    if (o->activeInHierarchy()) return t;
  return nullptr;
}

template <class T> std::vector<T*> GameObject::FindObjectsOfType() {
  std::vector<T*> out;
  for (const auto& [o, t] : detail::AllOfType<T>())
    if (o->activeInHierarchy()) out.push_back(t);
  return out;
}

}  // namespace engine
