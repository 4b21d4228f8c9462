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

// Which worlds to read: every one (what the menu asks, to know what it may offer) or only the one
// a level start places, so that a start does not read and check thirty levels it will not show.
struct WorldPick {
  bool all = true;
  int level = 0;          // without `all`: the career level to read, 1..30 (0: none)
  bool freeRide = false;  // without `all`: read the free ride too
  static WorldPick Career(int n) { return {false, n, false}; }
  static WorldPick FreeRide() { return {false, 0, true}; }
  bool Wants(int n) const { return all || n == level; }
  bool WantsFreeRide() const { return all || freeRide; }
};

struct LevelSet {
  std::string error;                              // town or index unusable: nothing can be played
  Town town;
  std::array<LevelData, kCareerLevels> levels;    // level n at n - 1; empty where it failed
  std::array<std::string, kCareerLevels> levelErrors;
  LevelData freeRide;
  std::string freeRideError;
  std::array<bool, kCareerLevels> read{};         // which levels were read (all, or the picked one)
  bool freeRideRead = false;

  // Empty when that world can be played, else why not. `level` counts from 1.
  std::string WhyNot(int level, bool freeRideWorld) const;
  bool Playable(int level, bool freeRideWorld = false) const { return WhyNot(level, freeRideWorld).empty(); }
};

// Reads and checks the town and the picked worlds under `dataDir`; a world not picked is left empty
// and unread, and WhyNot says so. `progress` gets 0..1. `townReady`, when given, is called with the
// town as soon as it has passed its checks, before the worlds are read (work that needs the town
// only can start then).
LevelSet ReadLevelSet(const std::string& dataDir, const std::function<void(float)>& progress = {},
                      const WorldPick& pick = {}, const std::function<void(const Town&)>& townReady = {});

// Which worlds of the game's own data folder can be played, found once per run by reading them
// all: the menu asks it what to offer. Only the verdicts are kept (the town and the levels
// themselves are dropped once checked), so `town`, `levels` and `freeRide` are empty here.
const LevelSet& AvailableLevels();

// `relative` joined to `folder`, when the result stays inside `folder` (no absolute paths, no
// climbing out with ".."); nullopt otherwise.
std::optional<std::string> InsideFolder(const std::string& folder, const std::string& relative);

}  // namespace game
