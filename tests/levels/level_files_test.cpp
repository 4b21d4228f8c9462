// The checked-in town and levels: every one loads and passes the checks, and the career grows harder.
#include <cstdio>
#include <fstream>
#include <numeric>
#include <sstream>

#include <gtest/gtest.h>

#include "game/world/LevelData.h"

namespace {

// Paths start at BUSGAME_SOURCE_DIR, so the tests read the source tree's assets whatever the
// working directory is. The town is loaded once and shared; the parameterised tests load one world
// each and check it against that town. The Career tests load levels 1 to 30 afresh and compare
// them with each other by position, where index i holds level i + 1.
std::string Assets() { return std::string(BUSGAME_SOURCE_DIR) + "/assets"; }

// Pads the number to two digits, so 7 gives "level07.json". The free ride has its own file name,
// so callers handle 0 before coming here.
std::string LevelFile(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "level%02d.json", n);
  return Assets() + "/levels/" + buf;
}

// Loaded on the first call, so a load error is reported in whichever test asks first. An empty
// town is then returned, which keeps later callers from dereferencing a missing value.
const game::Town& TheTown() {
  static const game::Town town = [] {
    auto t = game::LoadTown(Assets() + "/town/town.json");
    EXPECT_TRUE(t) << t.error;
    return t ? *t.value : game::Town{};
  }();
  return town;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += "  " + x + "\n";
  return s;
}

TEST(TownFile, LoadsAndPassesItsChecks) {
  const auto& t = TheTown();
  EXPECT_GE(t.roads.size(), 30u);
  EXPECT_GE(t.buildings.size(), 100u);
  EXPECT_EQ(t.materials.size(), 7u);
  EXPECT_FALSE(t.crossings.empty());
  EXPECT_GE(t.parks.size(), 1u);
  // Each kind adds at most 1, so a hundred houses cannot make up for a missing school.
  int kinds = 0;
  for (const char* k : {"school", "church", "fuel_station", "house", "shop", "flats"})
    kinds += std::any_of(t.buildings.begin(), t.buildings.end(), [&](const game::Building& b) { return b.kind == k; });
  EXPECT_EQ(kinds, 6);
  auto problems = game::ValidateTown(t);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

class LevelFile_ : public ::testing::TestWithParam<int> {};

TEST_P(LevelFile_, LoadsAndPassesTheChecks) {
  const int n = GetParam();
  auto level = n == 0 ? game::LoadLevel(Assets() + "/levels/freeride.json") : game::LoadLevel(LevelFile(n));
  ASSERT_TRUE(level) << level.error;
  EXPECT_EQ(level.value->number, n);
  EXPECT_EQ(level.value->freeRide, n == 0);
  auto problems = game::ValidateLevel(TheTown(), *level.value);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  // The free ride, world 0, is not held to a time budget here.
  if (n > 0) {
    EXPECT_GE(level.value->budget.margin, game::kRequiredMargin);
    EXPECT_FLOAT_EQ(level.value->budget.levelTime, game::LevelTimeSeconds(n));
  }
}

// Read in binary and compared as text, so a field the parser drops, or a hand edit with other
// spacing, shows up as a difference.
TEST_P(LevelFile_, WritesBackByteForByte) {
  const int n = GetParam();
  std::string path = n == 0 ? Assets() + "/levels/freeride.json" : LevelFile(n);
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  auto level = game::ParseLevel(ss.str(), path);
  ASSERT_TRUE(level) << level.error;
  EXPECT_EQ(game::DumpJson(game::LevelToJson(*level.value)), ss.str());
}

// The upper end of Range is exclusive: this runs 0 to 30.
INSTANTIATE_TEST_SUITE_P(AllLevels, LevelFile_, ::testing::Range(0, 31),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param == 0 ? std::string("FreeRide") : "Level" + std::to_string(i.param);
                         });

// A level that fails to load is left out and shifts the later ones down, so callers assert a size
// of 30 before they index.
std::vector<game::LevelData> Career() {
  std::vector<game::LevelData> out;
  for (int n = 1; n <= 30; ++n) {
    auto l = game::LoadLevel(LevelFile(n));
    EXPECT_TRUE(l) << l.error;
    if (l) out.push_back(*l.value);
  }
  return out;
}

TEST(Career, RoutesGrowLonger) {
  auto levels = Career();
  ASSERT_EQ(levels.size(), 30u);
  std::vector<float> len;
  for (const auto& l : levels) len.push_back(game::PolylineLength(l.route.points));
  EXPECT_GT(len[29], len[0]);
  float blocks[3];
  // Averages over levels 1-10, 11-20 and 21-30 (b = 1 covers len[10] to len[19]), so a single
  // level may be shorter than the one before it.
  for (int b = 0; b < 3; ++b) blocks[b] = std::accumulate(len.begin() + b * 10, len.begin() + b * 10 + 10, 0.f) / 10.f;
  EXPECT_LT(blocks[0], blocks[1]);
  EXPECT_LT(blocks[1], blocks[2]);
}

TEST(Career, LaterLevelsCarryMoreToDealWith) {
  auto levels = Career();
  ASSERT_EQ(levels.size(), 30u);
  // The argument from is a zero-based index: sum(20, turns) adds up levels 21 to 30.
  auto sum = [&](int from, auto pick) {
    int s = 0;
    for (int i = from; i < from + 10; ++i) s += pick(levels[static_cast<size_t>(i)]);
    return s;
  };
  auto turns = [](const game::LevelData& l) { return game::CountTurns(l.route.points); };
  auto obstacles = [](const game::LevelData& l) { return static_cast<int>(l.obstacles.size()); };
  auto signals = [](const game::LevelData& l) { return static_cast<int>(l.signals.size()); };
  EXPECT_LT(sum(0, turns), sum(20, turns));
  EXPECT_LT(sum(0, obstacles), sum(10, obstacles));
  EXPECT_LT(sum(10, obstacles), sum(20, obstacles));
  EXPECT_LT(sum(0, signals), sum(20, signals));
  int crossings = 0;
  for (const auto& l : levels) crossings += static_cast<int>(l.crossings.size());
  EXPECT_GE(crossings, 10);
}

TEST(Career, EachLevelHasItsOwnRootsAndPlaces) {
  auto levels = Career();
  std::set<std::string> roots;
  for (const auto& l : levels) {
    roots.insert(l.root);
    roots.insert(l.objsRoot);
  }
  // 30 levels with two names each: 60 only if no name is repeated, not even between a root and an
  // objsRoot.
  EXPECT_EQ(roots.size(), 60u);
  // Not the same start and bays over and over.
  std::set<std::pair<int, int>> starts;
  // Casting drops the fraction, so starts at x = 1.75 and x = 1.25 with the same z count as one
  // place.
  for (const auto& l : levels) starts.insert({static_cast<int>(l.busPos.position.x), static_cast<int>(l.busPos.position.z)});
  EXPECT_GE(starts.size(), 25u);
}

TEST(LevelIndex, ListsThirtyLevelsAndTheSpareEntry) {
  std::ifstream f(Assets() + "/levels/index.json");
  ASSERT_TRUE(f);
  // With exceptions switched off, malformed text comes back as a discarded value, which the next
  // line tests.
  auto j = game::Json::parse(f, nullptr, false);
  ASSERT_FALSE(j.is_discarded());
  ASSERT_EQ(j["levels"].size(), 30u);
  // The level set-up only reaches the last level when its array has one entry more.
  ASSERT_EQ(j["levelsArray"].size(), 31u);
  EXPECT_EQ(j["levelsArray"][29], "Level30");
  EXPECT_EQ(j["freeRide"]["file"], "freeride.json");
}

}  // namespace
