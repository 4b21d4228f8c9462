/*
 * Reads the town and the worlds played in it from the data folder and records, for each world, why
 * it cannot be played. The index names the files, the town is loaded and checked next, and only
 * then the worlds, because each is checked against that town. A failure in the index or the town
 * ends the reading with one error for the whole set, while a bad level only marks itself. A
 * separate cached set keeps just the verdicts for the process.
 */
#include "game/world/LevelSet.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"

namespace game {
namespace fs = std::filesystem;

namespace {

std::string Joined(const std::vector<std::string>& problems) {
  std::string out;
  for (size_t i = 0; i < problems.size(); ++i) out += (i ? "; " : "") + problems[i];
  return out;
}

// The index: which file holds the town and each level. A missing index means the usual names.
struct Index {
  std::string town = "town/town.json";
  std::array<std::string, kCareerLevels> levels;
  std::string freeRide = "freeride.json";
};

// Fills in the usual names first, so a missing index or a level it leaves out still has a file. On
// failure error is set and the result is false.
bool ReadIndex(const std::string& dataDir, Index& index, std::string& error) {
  for (int n = 1; n <= kCareerLevels; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "level%02d.json", n);
    index.levels[static_cast<size_t>(n - 1)] = name;
  }
  const std::string path = dataDir + "/levels/index.json";
  std::error_code ec;
  // With the error code nothing is thrown, and a lookup that fails counts as a missing index.
  if (!fs::exists(path, ec)) return true;
  std::string text;
  if (!engine::Assets::ReadText(path, text)) return error = path + ": cannot read the file", false;
  if (text.size() > kMaxDataFileBytes) return error = path + ": file too large", false;
  // Parses without exceptions; broken text comes back as a discarded value.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) return error = path + ": not valid JSON", false;
  if (!j.is_object()) return error = path + ": expected a JSON object at the top", false;
  if (j.contains("town")) {
    if (!j["town"].is_string()) return error = path + ": /town: expected a file name", false;
    index.town = j["town"].get<std::string>();
  }
  if (j.contains("levels")) {
    const Json& list = j["levels"];
    if (!list.is_array() || list.size() > kMaxArrayEntries) return error = path + ": /levels: expected an array", false;
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& e = list[i];
      const std::string at = path + ": /levels/" + std::to_string(i);
      if (!e.is_object() || !e.contains("level") || !e["level"].is_number_integer())
        return error = at + ": expected {\"level\": n, \"file\": name}", false;
      if (!e.contains("file")) continue;
      if (!e["file"].is_string()) return error = at + "/file: expected a file name", false;
      const long long n = e["level"].get<long long>();
      // The range test guards the array index. If a level is listed twice, the later entry wins.
      if (n >= 1 && n <= kCareerLevels) index.levels[static_cast<size_t>(n - 1)] = e["file"].get<std::string>();
      // Other numbers are spare entries the game has no use for.
    }
  }
  return true;
}

}  // namespace

// Works on the path text alone, so the file need not exist. With folder "assets", "levels/a.json"
// gives "assets/levels/a.json", while "levels/../../a.json" climbs out and gives nullopt.
std::optional<std::string> InsideFolder(const std::string& folder, const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
  const fs::path rel(relative);
  // Joining a rooted path would replace the folder instead of extending it.
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  const fs::path base = fs::path(folder).lexically_normal();
  const fs::path joined = (fs::path(folder) / rel).lexically_normal();
  const fs::path back = joined.lexically_relative(base);
  // A leading ".." means the path left the folder, and "." means it names the folder itself, which
  // is no file.
  if (back.empty() || *back.begin() == ".." || back == ".") return std::nullopt;
  return joined.string();
}

// An empty answer means the world was read and passed. The set-wide error comes first because no
// world is read after it, and the range check must precede the array lookups.
std::string LevelSet::WhyNot(int level, bool freeRideWorld) const {
  if (!error.empty()) return error;
  if (freeRideWorld) return freeRideRead ? freeRideError : "the free ride was not read";
  if (level < 1 || level > kCareerLevels) return "there is no level " + std::to_string(level);
  if (!read[static_cast<size_t>(level - 1)]) return "level " + std::to_string(level) + " was not read";
  return levelErrors[static_cast<size_t>(level - 1)];
}

LevelSet ReadLevelSet(const std::string& dataDir, const std::function<void(float)>& progress, const WorldPick& pick,
                      const std::function<void(const Town&)>& townReady) {
  LevelSet set;
  auto report = [&](float f) {
    if (progress) progress(f);
  };
  Index index;
  if (!ReadIndex(dataDir, index, set.error)) return set;
  auto townPath = InsideFolder(dataDir, index.town);
  if (!townPath) {
    set.error = dataDir + "/levels/index.json: the town file \"" + index.town + "\" lies outside the assets folder";
    return set;
  }
  auto town = LoadTown(*townPath);
  if (!town) {
    set.error = town.error;
    return set;
  }
  // One problem in the town stops everything, since the levels would be measured against wrong
  // roads.
  if (auto problems = ValidateTown(*town.value); !problems.empty()) {
    set.error = *townPath + ": " + Joined(problems);
    return set;
  }
  // Must happen before readWorld runs, which checks levels against set.town.
  set.town = std::move(*town.value);
  if (townReady) townReady(set.town);
  report(0.2f);

  // Reads one world; "" when it loaded and passed its checks.
  auto readWorld = [&](const std::string& file, int number, bool free, LevelData& out) -> std::string {
    auto path = InsideFolder(dataDir, "levels/" + file);
    if (!path) return "the file \"" + file + "\" lies outside the assets folder";
    auto level = LoadLevel(*path);
    if (!level) return level.error;
    // Catches an index that points a level at another level's file, which might pass its own
    // checks and then be played under the wrong number.
    if (level.value->freeRide != free || (!free && level.value->number != number))
      return *path + ": holds " + (level.value->freeRide ? std::string("the free ride")
                                                          : "level " + std::to_string(level.value->number));
    if (auto problems = ValidateLevel(set.town, *level.value); !problems.empty())
      return *path + ": " + Joined(problems);
    // Only a world that passed replaces the entry; a failed one keeps its bare number or free-ride
    // flag.
    out = std::move(*level.value);
    return "";
  };
  for (int n = 1; n <= kCareerLevels; ++n) {
    const size_t i = static_cast<size_t>(n - 1);
    set.levels[i].number = n;
    if (pick.Wants(n)) {
      set.levelErrors[i] = readWorld(index.levels[i], n, false, set.levels[i]);
      set.read[i] = true;
    }
    // Levels not picked advance the progress too: it reaches 0.575 after level 15 and 0.95 after
    // level 30, leaving the rest for the free ride.
    report(0.2f + 0.75f * static_cast<float>(n) / kCareerLevels);
  }
  set.freeRide.freeRide = true;
  if (pick.WantsFreeRide()) {
    set.freeRideError = readWorld(index.freeRide, 0, true, set.freeRide);
    set.freeRideRead = true;
  }
  report(1.f);
  return set;
}

// Reads on the first call and returns the same set afterwards, so later changes to the files go
// unnoticed. Threads calling during that first read wait until it is done.
const LevelSet& AvailableLevels() {
  static std::once_flag once;
  static LevelSet set;
  std::call_once(once, [] {
    set = ReadLevelSet(engine::Assets::DataDir());
    // The menu needs the verdicts only; the data is read again, for one world, when a level starts.
    set.town = Town{};
    // Assigning an empty LevelData drops the bulky contents; the number is saved first because it
    // would be reset too.
    for (LevelData& level : set.levels) {
      const int number = level.number;
      level = LevelData{};
      level.number = number;
    }
    set.freeRide = LevelData{};
    set.freeRide.freeRide = true;
    if (!set.error.empty()) engine::Log::Error("levels: " + set.error);
    for (int n = 1; n <= kCareerLevels; ++n)
      if (!set.levelErrors[static_cast<size_t>(n - 1)].empty())
        engine::Log::Error("levels: level " + std::to_string(n) + " cannot be played: " +
                           set.levelErrors[static_cast<size_t>(n - 1)]);
    if (!set.freeRideError.empty()) engine::Log::Error("levels: the free ride cannot be played: " + set.freeRideError);
  });
  return set;
}

}  // namespace game
