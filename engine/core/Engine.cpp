#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Operations.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

struct State {
  std::vector<EngineSystem*> systems;
  std::vector<Behaviour*> behaviours;  // creation order; null slots are compacted at the end of a frame
  size_t behaviourHoles = 0;
  // The behaviours whose OnEnable is delivered, by creation order: what a pass of the frame calls.
  // One that stops running leaves a hole (its place kept, filled again if it runs again before
  // the holes are swept at the end of the frame); insertions bump runningShape.
  struct Running {
    unsigned long seq;
    Behaviour* b;
  };
  std::vector<Running> running;
  size_t runningHoles = 0;
  unsigned long runningShape = 0;
  std::vector<Behaviour*> startQueue;  // enabled, not yet started
  std::vector<Behaviour*> timed;       // with invocations or routines, creation order
  unsigned long nextSeq = 1;
  double fixedAccumulator = 0.0;
  struct DestroyRequest {
    GameObject* obj;
    double at;
  };
  std::vector<DestroyRequest> destroys;
};

State& S() {
  static State s;
  return s;
}

// Enabled, awake and on an active object: exactly the behaviours whose OnEnable has been delivered
// and not yet matched by OnDisable, which saves a walk up the hierarchy per call.
bool Runs(Behaviour* b) { return b && b->enabledDelivered(); }

auto RunningAt(unsigned long seq) {
  auto& r = S().running;
  return std::lower_bound(r.begin(), r.end(), seq, [](const State::Running& e, unsigned long s) { return e.seq < s; });
}

// Every running, started behaviour in creation order. A callback may start or stop others: the
// pass goes on after the last one it called, so one switched on further down runs in this pass as
// before, and behaviours created during the pass wait for the next one.
template <class F> void ForEachRunning(F&& f) {
  State& s = S();
  const unsigned long limit = s.nextSeq;
  unsigned long shape = s.runningShape;
  unsigned long last = 0;
  for (size_t i = 0;;) {
    if (shape != s.runningShape) {
      shape = s.runningShape;
      i = static_cast<size_t>(RunningAt(last + 1) - s.running.begin());
    }
    if (i >= s.running.size()) break;
    const State::Running e = s.running[i++];
    if (e.seq >= limit) break;
    last = e.seq;
    if (Runs(e.b) && e.b->started()) f(e.b);
  }
}

void SweepRunning() {
  State& s = S();
  if (s.runningHoles == 0) return;
  s.running.erase(std::remove_if(s.running.begin(), s.running.end(), [](const State::Running& e) { return !e.b; }),
                  s.running.end());
  s.runningHoles = 0;
  ++s.runningShape;
}

}  // namespace

float Engine::maximumDeltaTime = 0.3333333f;

void Engine::AddSystem(EngineSystem* s) {
  auto& v = S().systems;
  if (std::find(v.begin(), v.end(), s) != v.end()) return;
  v.push_back(s);
  std::stable_sort(v.begin(), v.end(), [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); });
}

void Engine::RemoveSystem(EngineSystem* s) {
  auto& v = S().systems;
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

void Engine::Register(Behaviour* b) {
  b->seq_ = S().nextSeq++;
  b->slot_ = S().behaviours.size();
  S().behaviours.push_back(b);
}

void Engine::NoteRunning(Behaviour* b, bool on) {
  State& s = S();
  if (b->seq_ == 0) return;  // not registered yet: a copy being made
  if (!on) {
    auto it = RunningAt(b->seq_);
    if (it != s.running.end() && it->seq == b->seq_ && it->b) {
      it->b = nullptr;
      ++s.runningHoles;
    }
    return;
  }
  if (s.running.empty() || s.running.back().seq < b->seq_) {
    s.running.push_back({b->seq_, b});
    ++s.runningShape;
    return;
  }
  auto it = RunningAt(b->seq_);
  if (it != s.running.end() && it->seq == b->seq_) {
    if (!it->b) --s.runningHoles;
    it->b = b;
    return;
  }
  s.running.insert(it, {b->seq_, b});
  ++s.runningShape;
}

void Engine::Unregister(Behaviour* b) {
  // The behaviour knows its slot, so destroying a scene of many behaviours stays linear; the
  // queues are only searched when the behaviour is in them.
  auto& list = S().behaviours;
  if (b->slot_ < list.size() && list[b->slot_] == b) {
    list[b->slot_] = nullptr;
    ++S().behaviourHoles;
  }
  b->slot_ = size_t(-1);
  NoteRunning(b, false);
  if (b->startQueued_)
    for (auto& slot : S().startQueue)
      if (slot == b) slot = nullptr;
  if (b->timersListed_)
    for (auto& slot : S().timed)
      if (slot == b) slot = nullptr;
}

void Engine::QueueStart(Behaviour* b) {
  if (b->started_ || b->startQueued_) return;
  b->startQueued_ = true;
  S().startQueue.push_back(b);
}

void Engine::NoteTimers(Behaviour* b) {
  if (b->timersListed_) return;
  b->timersListed_ = true;
  auto& t = S().timed;
  // Keep creation order so timers of different behaviours run in scene order.
  auto at = std::upper_bound(t.begin(), t.end(), b, [](Behaviour* x, Behaviour* y) {
    return y && (!x || x->seq_ < y->seq_);
  });
  t.insert(at, b);
}

void Engine::ForEachBehaviour(const std::function<void(Behaviour*)>& fn) {
  auto& list = S().behaviours;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]) fn(list[i]);
}

void Engine::DeliverStarts() {
  // In the order they were enabled (creation order for a scene); a Start may enable behaviours that
  // also need their Start before this frame's updates: they join the end of the queue. Behaviours
  // destroyed meanwhile have their slots nulled by Unregister.
  auto& q = S().startQueue;
  for (size_t i = 0; i < q.size(); ++i) {
    Behaviour* b = q[i];
    if (!b) continue;
    q[i] = nullptr;
    b->startQueued_ = false;
    if (b->started_ || !Runs(b)) continue;  // disabled again before its first frame: queued anew on its next enable
    b->started_ = true;
    b->Start();
  }
  q.clear();
}

void Engine::NotifySceneUnloading(Scene& scene) {
  for (EngineSystem* s : std::vector<EngineSystem*>(S().systems)) s->OnSceneUnloading(scene);
}

void Engine::ScheduleDestroy(GameObject* obj, double at) { S().destroys.push_back({obj, at}); }

void Engine::ProcessDestroys(bool all) {
  auto& reqs = S().destroys;
  std::vector<GameObject*> due;
  for (auto it = reqs.begin(); it != reqs.end();) {
    if (all || it->at <= Time::time + 1e-9) {
      due.push_back(it->obj);
      it = reqs.erase(it);
    } else {
      ++it;
    }
  }
  for (GameObject* obj : due) {
    if (obj->destroyed()) continue;
    // Children first, then the object itself. Memory stays with the scene until it unloads, so a
    // pointer kept by another component can still ask destroyed().
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
      GameObject* g = stack.back();
      stack.pop_back();
      order.push_back(g);
      for (Transform* c : g->transform()->children()) stack.push_back(c->gameObject());
    }
    std::reverse(order.begin(), order.end());
    for (GameObject* g : order) {
      for (auto& c : g->components_) GameObject::Destroy(c.get());
      g->destroyed_ = true;
      if (g->scene_) g->UnindexFrom(*g->scene_);
    }
    detail::HierarchyChanged();
    detail::ComponentsChanged();
    obj->transform()->SetParent(nullptr, true);
  }
}

void Engine::RunInvocations() {
  // Due invocations across all behaviours, earliest first, then in the order they were asked for.
  struct Due {
    Behaviour* b;
    std::string op;
    double due;
    unsigned long seq;
  };
  std::vector<Due> due;
  for (Behaviour* b : S().timed) {
    if (!b || b->destroyed()) continue;
    for (auto& inv : b->invocations_)
      if (inv.due <= Time::time + 1e-9) due.push_back({b, inv.op, inv.due, inv.seq});
  }
  if (due.empty()) return;
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    return a.due != b.due ? a.due < b.due : a.seq < b.seq;
  });
  for (auto& d : due) {
    Behaviour* b = d.b;
    if (b->destroyed()) continue;
    auto it = std::find_if(b->invocations_.begin(), b->invocations_.end(),
                           [&](const Behaviour::Invocation& i) { return i.seq == d.seq; });
    if (it == b->invocations_.end()) continue;  // cancelled by an earlier call this frame
    if (it->repeat > 0.f) {
      it->due += it->repeat;
    } else {
      b->invocations_.erase(it);
    }
    if (!Operations::Call(*b, d.op))
      Log::Error(std::string("Invoke: ") + b->ClassName() + " has no operation \"" + d.op + "\"");
  }
}

void Engine::RunRoutines() {
  auto& list = S().timed;
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (!b || b->destroyed() || b->routines_.empty()) continue;
    std::vector<std::pair<RoutineId, std::shared_ptr<Routine>>> snapshot;
    for (auto& r : b->routines_) snapshot.emplace_back(r.id, r.routine);
    for (auto& [id, r] : snapshot) {
      if (list[i] != b) break;  // the behaviour went away during a routine
      bool stillThere = std::any_of(b->routines_.begin(), b->routines_.end(),
                                    [id = id](const Behaviour::Running& x) { return x.id == id; });
      if (!stillThere) continue;
      if (!r->Step()) b->StopCoroutine(id);
    }
  }
}

void Engine::Frame(float unscaledDelta) {
  State& s = S();
  Time::unscaledDeltaTime = unscaledDelta;
  Time::unscaledTime += unscaledDelta;
  float dt = std::min(unscaledDelta, maximumDeltaTime) * Time::timeScale;
  Time::deltaTime = dt;
  Time::time += dt;

  SceneManager::PollBackgroundLoads();
  for (EngineSystem* sys : std::vector<EngineSystem*>(s.systems)) sys->BeginFrame();
  DeliverStarts();

  s.fixedAccumulator += dt;
  while (Time::fixedDeltaTime > 0.f && s.fixedAccumulator >= Time::fixedDeltaTime - 1e-7) {
    float step = Time::fixedDeltaTime;
    s.fixedAccumulator -= step;
    Time::inFixedStep = true;
    Time::deltaTime = step;
    Time::fixedTime += step;
    ForEachRunning([](Behaviour* b) { b->FixedUpdate(); });
    for (EngineSystem* sys : std::vector<EngineSystem*>(s.systems)) sys->FixedStep(step);
    Time::inFixedStep = false;
    Time::deltaTime = dt;
  }

  DeliverStarts();
  ForEachRunning([](Behaviour* b) { b->Update(); });
  RunInvocations();
  RunRoutines();
  ForEachRunning([](Behaviour* b) { b->LateUpdate(); });
  for (EngineSystem* sys : std::vector<EngineSystem*>(s.systems)) sys->AfterLateUpdate();
  for (EngineSystem* sys : std::vector<EngineSystem*>(s.systems)) sys->Render();
  for (EngineSystem* sys : std::vector<EngineSystem*>(s.systems)) sys->BeginGUI();
  ForEachRunning([](Behaviour* b) { b->OnGUI(); });
  for (EngineSystem* sys : std::vector<EngineSystem*>(s.systems)) sys->EndGUI();
  for (EngineSystem* sys : std::vector<EngineSystem*>(s.systems)) sys->EndFrame();

  ProcessDestroys();
  SceneManager::ProcessPendingLoad();
  if (s.behaviourHoles > 0) {
    size_t kept = 0;
    for (Behaviour* b : s.behaviours) {
      if (!b) continue;
      b->slot_ = kept;
      s.behaviours[kept++] = b;
    }
    s.behaviours.resize(kept);
    s.behaviourHoles = 0;
  }
  SweepRunning();
  s.startQueue.erase(std::remove(s.startQueue.begin(), s.startQueue.end(), nullptr), s.startQueue.end());
  // Drop behaviours whose timers and routines are all done.
  s.timed.erase(std::remove_if(s.timed.begin(), s.timed.end(),
                               [](Behaviour* b) {
                                 if (!b) return true;
                                 if (!b->invocations_.empty() || !b->routines_.empty()) return false;
                                 b->timersListed_ = false;
                                 return true;
                               }),
                s.timed.end());
  ++Time::frameCount;
}

void Engine::Reset() {
  SceneManager::Reset();
  S().destroys.clear();
  S().behaviours.clear();
  S().behaviourHoles = 0;
  S().running.clear();
  S().runningHoles = 0;
  S().startQueue.clear();
  S().timed.clear();
  S().systems.clear();
  S().fixedAccumulator = 0.0;
  Time::Reset();
  Application::targetFrameRate = -1;
  Application::quitRequested = false;
  Application::exitCode = 0;
}

}  // namespace engine
