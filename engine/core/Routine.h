#pragma once
// Resumable routines: C++20 coroutines that wait scaled seconds, real seconds, a frame or a condition.
//   Routine Blink() { while (true) { Toggle(); co_await WaitForSeconds(0.5f); } }
//   StartCoroutine(Blink());
// A routine runs at once up to its first wait, then is resumed by the engine after the frame's updates.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Routine {
 public:
  struct promise_type {
    std::function<bool()> ready;  // the current wait; empty means "go on now"
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  // Resumes when the current wait is over; returns false once finished.
  bool Step();

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// The awaitables. Each records a readiness test in the promise.
struct WaitCondition {
  std::function<bool()> test;
  bool await_ready() const noexcept { return false; }
  template <class P> void await_suspend(std::coroutine_handle<P> h) { h.promise().ready = test; }
  void await_resume() const noexcept {}
};

WaitCondition WaitForSeconds(float seconds);          // scaled game time
WaitCondition WaitForSecondsRealtime(float seconds);  // unscaled time
WaitCondition NextFrame();                            // resume in the next frame's pass
WaitCondition WaitUntil(std::function<bool()> condition);
WaitCondition WaitWhile(std::function<bool()> condition);

}  // namespace engine
