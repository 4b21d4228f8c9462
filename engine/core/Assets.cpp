/*
 * Finds the data and art folders, an environment variable winning over the compiled-in default on
 * every call, and reads whole files into strings.
 */
#include "engine/core/Assets.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef BUSGAME_DEFAULT_DATA_DIR
#define BUSGAME_DEFAULT_DATA_DIR "assets"
#endif
#ifndef BUSGAME_DEFAULT_ART_DIR
#define BUSGAME_DEFAULT_ART_DIR "art"
#endif

namespace engine {

std::string Assets::DataDir() {
  if (const char* e = std::getenv("BUSGAME_ASSETS")) return e;
  return BUSGAME_DEFAULT_DATA_DIR;
}

std::string Assets::ArtDir() {
  if (const char* e = std::getenv("BUSGAME_ART")) return e;
  return BUSGAME_DEFAULT_ART_DIR;
}

std::string Assets::ArtPath(const std::string& name) { return ArtDir() + "/" + name + ".png"; }

// Binary mode keeps line endings as stored; when the file can't be opened, out keeps its old
// contents.
bool Assets::ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace engine
