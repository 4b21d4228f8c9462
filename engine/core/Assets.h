#pragma once
// Where the game's files are: the checked-in data under assets/ and the art made from it at build time.
#include <string>

namespace engine {

struct Assets {
  // Root of the checked-in data (assets/). BUSGAME_ASSETS overrides it.
  static std::string DataDir();
  // Folder of pictures made at build time (PNG from our SVG sources). BUSGAME_ART overrides it.
  static std::string ArtDir();
  static std::string DataPath(const std::string& relative) { return DataDir() + "/" + relative; }
  static std::string ArtPath(const std::string& name);  // "pauseButton" -> <ArtDir>/pauseButton.png
  static bool ReadText(const std::string& path, std::string& out);
};

}  // namespace engine
