#pragma once
// Which worlds the game can offer: the town, the thirty career levels and the free ride, read from
// the assets (levels/index.json names the files) and checked. One bad level file costs that level
// only; a bad town or index costs everything, since every world stands in the town.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "game/world/LevelData.h"

namespace game {

inline constexpr int kCareerLevels = 30;

struct LevelSet {
  std::string error;                              // town or index unusable: nothing can be played
  Town town;
  std::array<LevelData, kCareerLevels> levels;    // level n at n - 1; empty where it failed
  std::array<std::string, kCareerLevels> levelErrors;
  LevelData freeRide;
  std::string freeRideError;

  // Empty when that world can be played, else why not. `level` counts from 1.
  std::string WhyNot(int level, bool freeRideWorld) const;
  bool Playable(int level, bool freeRideWorld = false) const { return WhyNot(level, freeRideWorld).empty(); }
};

// Reads and checks everything under `dataDir`. `progress` gets 0..1.
LevelSet ReadLevelSet(const std::string& dataDir, const std::function<void(float)>& progress = {});

// The set of the game's own data folder, read once per run: the menu asks it what to offer.
const LevelSet& AvailableLevels();

// `relative` joined to `folder`, when the result stays inside `folder` (no absolute paths, no
// climbing out with ".."); nullopt otherwise.
std::optional<std::string> InsideFolder(const std::string& folder, const std::string& relative);

}  // namespace game
