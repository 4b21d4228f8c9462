// modelgen: writes the game's own models (assets/models/*.gltf and their .bin buffers) from the
// bus catalogue and the shapes in this folder.
//
//   modelgen [--out DIR] [--check]
//
// --check writes nothing there and fails when the files in DIR differ from what would be written.
#include <cstdio>
#include <string>

#include "tools/modelgen/Generate.h"

int main(int argc, char** argv) {
  std::string outDir = std::string(BUSGAME_SOURCE_DIR) + "/assets/models";
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      outDir = argv[++i];
    } else if (a == "--check") {
      check = true;
    } else {
      std::fprintf(stderr, "usage: modelgen [--out DIR] [--check]\n");
      return 2;
    }
  }
  const bool ok = modelgen::WriteOrCheck(outDir, check);
  std::printf("%s the models in %s\n", check ? (ok ? "checked" : "found stale") : (ok ? "wrote" : "failed to write"),
              outDir.c_str());
  return ok ? 0 : 1;
}
