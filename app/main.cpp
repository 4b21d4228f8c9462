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
  // A rendered frame's triangles go into the software driver's 64 KB blocks (12-19 MB a frame),
  // freed once the frame is drawn and asked for again by the next: with the heap's top handed
  // back to the system on those frees, the next frame takes every page of it in again as page
  // faults. Free memory at the top is kept up to 64 MB (a level's build still hands all of it
  // back with malloc_trim); blocks of 4 MB and more are mapped on their own.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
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
