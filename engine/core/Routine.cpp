/*
 * Runs coroutines by polling: a wait is a closure kept in the promise, and Step resumes the body
 * once that closure returns true.
 */
#include "engine/core/Routine.h"

#include "engine/core/Time.h"

namespace engine {

bool Routine::Step() {
  if (!h_ || h_.done()) return false;
  auto& p = h_.promise();
  if (p.ready && !p.ready()) return true;
  // Cleared before resuming, because the body may store its next wait during resume and a later
  // clear would erase it.
  p.ready = nullptr;
  h_.resume();
  return !h_.done();
}

WaitCondition WaitForSeconds(float seconds) {
  double until = Time::time + seconds;
  // The slack absorbs rounding in the summed clock.
  return {[until] { return Time::time >= until - 1e-9; }};
}

WaitCondition WaitForSecondsRealtime(float seconds) {
  double until = Time::unscaledTime + seconds;
  return {[until] { return Time::unscaledTime >= until - 1e-9; }};
}

WaitCondition NextFrame() {
  long frame = Time::frameCount;
  return {[frame] { return Time::frameCount > frame; }};
}

WaitCondition WaitUntil(std::function<bool()> condition) { return {std::move(condition)}; }

WaitCondition WaitWhile(std::function<bool()> condition) {
  return {[c = std::move(condition)] { return !c(); }};
}

}  // namespace engine
