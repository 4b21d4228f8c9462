#pragma once
// The game loop. One call of Frame() is one frame, in this order:
//   input; as many fixed steps as the scaled time owes (each: every FixedUpdate, then the physics
//   step with its trigger and collision callbacks); Start of new behaviours; every Update; due timed
//   invocations and resumed routines; every LateUpdate; rendering; the immediate-mode interface pass;
//   end of frame (store commit, destroys, scene switch).
#include <functional>
#include <vector>

namespace engine {

class Behaviour;
class GameObject;
class Scene;

// Subsystems (physics, renderer, audio, input, store) hook into the frame here.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void BeginFrame() {}            // input
  virtual void FixedStep(float /*dt*/) {}  // after every FixedUpdate of the step
  virtual void AfterLateUpdate() {}
  virtual void Render() {}
  virtual void BeginGUI() {}
  virtual void EndGUI() {}
  virtual void EndFrame() {}              // after the interface pass, before destroys and scene switch
  virtual void OnSceneUnloading(Scene& /*scene*/) {}
  virtual int order() const { return 0; }  // lower runs first
};

class Engine {
 public:
  static void AddSystem(EngineSystem* s);
  static void RemoveSystem(EngineSystem* s);
  // Runs one frame with this much unscaled time since the last.
  static void Frame(float unscaledDelta);
  // Clears every scene, system and clock (tests).
  static void Reset();
  // At most this many fixed steps per frame, so a long stall does not spiral.
  static float maximumDeltaTime;

  // Behaviour bookkeeping, used by the object model.
  static void Register(Behaviour* b);
  static void Unregister(Behaviour* b);
  static void NoteRunning(Behaviour* b, bool running);  // its OnEnable was delivered, or undone
  static void ForEachBehaviour(const std::function<void(Behaviour*)>& fn);
  static void DeliverStarts();
  static void QueueStart(Behaviour* b);   // on its first enable
  static void NoteTimers(Behaviour* b);   // it has asked for an invocation or a routine
  static void NotifySceneUnloading(Scene& scene);
  static void ScheduleDestroy(GameObject* obj, double at);
  static void ProcessDestroys(bool all = false);

 private:
  static void RunInvocations();
  static void RunRoutines();
};

}  // namespace engine
