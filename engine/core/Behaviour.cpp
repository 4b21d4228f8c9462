/*
 * Keeps each behaviour's timers and routines in its own lists, which the engine's frame walks
 * later. Whatever adds to a list calls Engine::NoteTimers first, since the engine visits only the
 * behaviours it has listed. Cancelling just removes entries: the engine looks each one up again by
 * number before running it.
 */
#include "engine/core/Behaviour.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Operations.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
unsigned long g_invokeSeq = 0;
RoutineId g_routineSeq = 0;
}  // namespace

Behaviour::Behaviour() { behaviour_ = true; }
Behaviour::Behaviour(const Behaviour& o) : Component(o) {}  // a copy starts with no timers or routines
Behaviour::~Behaviour() { Engine::Unregister(this); }

// Due in scaled game time, a negative delay counting as zero: at time 10, a delay of -2 gives 10.
// The sequence number orders calls due together.
void Behaviour::Invoke(const std::string& op, float delaySeconds) {
  Engine::NoteTimers(this);
  invocations_.push_back({op, Time::time + std::max(0.f, delaySeconds), 0.f, ++g_invokeSeq});
}

void Behaviour::InvokeRepeating(const std::string& op, float delaySeconds, float repeatSeconds) {
  Engine::NoteTimers(this);
  invocations_.push_back({op, Time::time + std::max(0.f, delaySeconds), repeatSeconds, ++g_invokeSeq});
}

void Behaviour::CancelInvoke(const std::string& op) {
  invocations_.remove_if([&](const Invocation& i) { return i.op == op; });
}

void Behaviour::CancelInvoke() { invocations_.clear(); }

bool Behaviour::IsInvoking(const std::string& op) const {
  return std::any_of(invocations_.begin(), invocations_.end(), [&](const Invocation& i) { return i.op == op; });
}

bool Behaviour::IsInvoking() const { return !invocations_.empty(); }

RoutineId Behaviour::StartCoroutine(Routine routine) {
  if (!routine.valid()) return 0;
  if (!gameObject() || !gameObject()->activeInHierarchy() || destroyed()) {
    Log::Error(std::string("StartCoroutine on inactive ") + ClassName() + (gameObject() ? " \"" + name() + "\"" : ""));
    return 0;
  }
  Engine::NoteTimers(this);
  // Listed before its first step, so that the step can already stop it; the local pointer keeps
  // the routine alive if that happens.
  auto r = std::make_shared<Routine>(std::move(routine));
  RoutineId id = ++g_routineSeq;
  routines_.push_back({id, r});
  // Runs at once up to its first wait.
  if (!r->Step()) routines_.remove_if([id](const Running& x) { return x.id == id; });
  return id;
}

void Behaviour::StopCoroutine(RoutineId id) {
  routines_.remove_if([id](const Running& x) { return x.id == id; });
}

void Behaviour::StopAllCoroutines() { routines_.clear(); }

void Operations::StartReturnedRoutine(Component& target, Routine&& r) {
  if (auto* b = dynamic_cast<Behaviour*>(&target)) b->StartCoroutine(std::move(r));
}

}  // namespace engine
