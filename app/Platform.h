#pragma once
// The platform layer the runner uses: window, renderer, sound device and engine systems.
#include "app/Runner.h"

namespace app {
RunHooks PlatformHooks();
}
