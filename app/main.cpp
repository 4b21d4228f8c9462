// busgame: the school-bus driving game. Windowed by default; --headless runs frames back to back.
#include <cstdio>

#include "app/Options.h"
#include "app/Platform.h"
#include "app/Runner.h"
#include "game/scenes/BuildList.h"

int main(int argc, char** argv) {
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
