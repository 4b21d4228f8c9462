#pragma once
// Base of everything attached to a GameObject.
#include <string>

#include "engine/core/Mathf.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

// Each concrete component names its class once; the name is what operations are registered under.
#define BUSGAME_COMPONENT(Cls)                                        \
 public:                                                              \
  static constexpr const char* StaticClassName() { return #Cls; }     \
  const char* ClassName() const override { return #Cls; }             \
                                                                      \
 private:

class Component {
 public:
  virtual ~Component() = default;
  virtual const char* ClassName() const = 0;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(const std::string& t) const;
  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Engine-facing lifecycle; behaviours forward these to the game's callbacks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // A component that occupies a rectangle of the screen reports it here (pixels, bottom-left origin),
  // so that scripts and tests can tap it without a GPU.
  virtual bool GetScreenRect(Rect& /*out*/) const { return false; }

  // Enabled flag for components that can be switched (behaviours, colliders, renderers, sources).
  bool enabled() const { return enabled_; }
  void set_enabled(bool e);
  // Enabled and on an active object.
  bool isActiveAndEnabled() const;

  // Called on a copy made by Instantiate, with the original's hierarchy mapped to the copy's.
  virtual void RemapReferences(GameObject* /*originalRoot*/, GameObject* /*copyRoot*/) {}

 protected:
  Component() = default;
  Component(const Component&) = default;
  Component& operator=(const Component&) = default;

 private:
  friend class GameObject;
  friend class Engine;
  friend class SceneManager;
  friend class Behaviour;
  // Marks OnEnable delivered (or undone); the engine keeps its list of running behaviours by it.
  void SetDelivered(bool on);
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  bool destroyed_ = false;
  bool behaviour_ = false;  // a Behaviour, run by the engine's frame

 public:
  bool awoken() const { return awoken_; }
  bool destroyed() const { return destroyed_; }
  // OnEnable delivered and not yet undone: enabled, awake and on an active object.
  bool enabledDelivered() const { return enabledCalled_ && !destroyed_; }
};

}  // namespace engine
