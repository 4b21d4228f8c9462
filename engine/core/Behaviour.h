#pragma once
// A scripted component: the game's code. The engine calls these in the frame order of the game loop.
#include <list>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
struct Collision;

// Handle to a started routine, for StopCoroutine.
using RoutineId = unsigned long;

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  // Game callbacks.
  void Awake() override {}
  void OnEnable() override {}
  void OnDisable() override {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(Collision& /*collision*/) {}
  void OnDestroy() override {}

  // Timed invocations of this component's operations by name ("ActivateBus").
  void Invoke(const std::string& op, float delaySeconds);
  void InvokeRepeating(const std::string& op, float delaySeconds, float repeatSeconds);
  void CancelInvoke(const std::string& op);
  void CancelInvoke();
  bool IsInvoking(const std::string& op) const;
  bool IsInvoking() const;

  // Routines; they stop when the object is deactivated or destroyed, as players of the game expect.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();
  size_t runningRoutines() const { return routines_.size(); }

  bool started() const { return started_; }

 protected:
  Behaviour();
  Behaviour(const Behaviour& o);
  Behaviour& operator=(const Behaviour&) = delete;

 private:
  friend class Engine;
  struct Invocation {
    std::string op;
    double due;
    float repeat;  // <= 0: once
    unsigned long seq;
  };
  struct Running {
    RoutineId id;
    std::shared_ptr<Routine> routine;
  };
  std::list<Invocation> invocations_;
  std::list<Running> routines_;
  bool started_ = false;
  bool startQueued_ = false;
  bool timersListed_ = false;  // in the engine's list of behaviours with timers or routines
  unsigned long seq_ = 0;  // creation order, for the stable update order
  size_t slot_ = size_t(-1);  // index in the engine's list of behaviours, kept up to date by the engine
};

using MonoBehaviour = Behaviour;

}  // namespace engine
