#pragma once
// Builds the town and every level from one seed. The same seed always gives byte-identical files.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/world/LevelData.h"

namespace levelgen {

inline constexpr std::uint64_t kDefaultSeed = 20240611;

struct Options {
  std::uint64_t seed = kDefaultSeed;
  int candidatesPerLevel = 1500;  // routes kept per level to choose from
};

struct Output {
  game::Town town;
  std::vector<game::LevelData> levels;  // levels[0] is level 1
  game::LevelData freeRide;
  std::vector<std::string> notes;       // anything the generator had to give up on
};

Output Generate(const Options& options = {});

// The files under assets/, as (relative path, text): town/town.json, levels/levelNN.json,
// levels/freeride.json and levels/index.json.
std::vector<std::pair<std::string, std::string>> RenderFiles(const Output& out);

}  // namespace levelgen
