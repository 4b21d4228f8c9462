#include "app/Platform.h"

#include <chrono>
#include <thread>

#include "engine/anim/Tween.h"
#include "engine/core/Time.h"
#include "engine/ui/UiSystem.h"

namespace app {

RunHooks PlatformHooks() {
  RunHooks h;
  // The window and renderer join here once the renderer lands.
  h.openWindow = [] { return false; };
  h.installSystems = [](bool) {
    engine::UiSystem::Install();
    engine::Tween::Install();
  };
  h.waitFrame = [] {
    using clock = std::chrono::steady_clock;
    static auto last = clock::now();
    int cap = engine::Application::targetFrameRate;
    if (cap > 0) {
      auto next = last + std::chrono::duration<double>(1.0 / cap);
      std::this_thread::sleep_until(next);
    }
    auto now = clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    return dt;
  };
  return h;
}

}  // namespace app
