// busgame: the school-bus driving game. Windowed by default; --headless runs frames back to back.
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/Options.h"
#include "app/Platform.h"
#include "app/Runner.h"
#include "game/scenes/BuildList.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Two malloc arenas in all: the threads that load a level (town geometry, pictures, models) then
  // share one beside the main thread's, so what one frees the next reuses, where an arena of its
  // own for each would stay resident after its thread is done. Said before any thread starts.
  mallopt(M_ARENA_MAX, 2);
#endif
  std::string error;
  auto options = app::ParseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "busgame: %s\n%s", error.c_str(), app::Usage().c_str());
    return 2;
  }
  if (options->help) {
    std::printf("%s", app::Usage().c_str());
    return 0;
  }
  app::RunHooks hooks = app::PlatformHooks();
  return app::Run(*options, game::BuildList(), hooks);
}
