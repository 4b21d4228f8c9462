#pragma once
// A named, tagged object in a scene with a transform and components.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Operations.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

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

  std::string name;
  std::string tag = "Untagged";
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
  Component* Attach(std::unique_ptr<Component> c, std::function<std::unique_ptr<Component>(const Component&)> cloner);
  void DeliverActivation();  // after an active change in the hierarchy
  static void CopyInto(const GameObject* src, GameObject* dst, bool isRoot);

  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  unsigned long id_ = 0;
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

template <class T> T* GameObject::FindObjectOfType() {
  T* found = nullptr;
  ForEachLiveObject([&](GameObject* o) {
    if (!found && o->activeInHierarchy())
      if (T* t = o->GetComponent<T>()) found = t;
  });
  return found;
}

template <class T> std::vector<T*> GameObject::FindObjectsOfType() {
  std::vector<T*> out;
  ForEachLiveObject([&](GameObject* o) {
    if (o->activeInHierarchy())
      for (T* t : o->GetComponents<T>()) out.push_back(t);
  });
  return out;
}

}  // namespace engine
