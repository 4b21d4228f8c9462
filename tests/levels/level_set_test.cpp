// The game's set of worlds read from a copy of the assets with one thing broken at a time: what
// breaks costs only what depends on it, and every failure says where.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "game/world/LevelSet.h"

namespace fs = std::filesystem;

namespace {

// Each LevelSetTest works on its own temporary copy of the level and town folders, so damage never
// reaches the source tree. ReadLevelSet reads that copy, and the tests then ask Playable and
// WhyNot about single worlds, where an empty reason means playable. The breakage table drives one
// test that repeats copy, damage, read and check for each row. The InsideFolder and Resample tests
// need no files and call their functions directly.
std::string Assets() { return std::string(BUSGAME_SOURCE_DIR) + "/assets"; }

// A file that cannot be opened gives empty text, which ReadJson then turns into a parse exception.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
// The temporary stream closes at the end of the statement, so the text is written out before a
// later read opens the file.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

game::Json ReadJson(const fs::path& p) { return game::Json::parse(Read(p)); }

class LevelSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array; afterwards
    // it holds the real folder name.
    char tmpl[] = "/tmp/busgame-levelset-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // Without the recursive option, copy takes only the files directly inside the folder, not
    // those in nested folders.
    fs::copy(Assets() + "/levels", dir / "levels");
    fs::copy(Assets() + "/town", dir / "town");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

struct Breakage {
  const char* name;
  // Gets the root of the temporary copy, the folder that holds levels and town.
  std::function<void(const fs::path&)> apply;
  std::set<int> unplayable;  // career levels; 0 is the free ride; -1 everything
  const char* message;       // found in the reason of each unplayable world
};

// The rows damage a single world's file, one entry of the index, or the index or town that all
// worlds share; only the last sort uses -1. Entries in the index count from zero, so levels[2]
// belongs to level 3.
const Breakage kBreakages[] = {
    {"LevelFileNotJson", [](const fs::path& d) { Write(d / "levels/level17.json", "{ garbage"); }, {17},
     "level17.json: not valid JSON"},
    {"LevelWithoutBays",
     [](const fs::path& d) {
       auto j = ReadJson(d / "levels/level05.json");
       j["volumes"] = game::Json::array();
       Write(d / "levels/level05.json", j.dump(2));
     },
     {5}, "missing stop volume \"Trigger1\""},
    {"RouteCoordinateFarAway",
     [](const fs::path& d) {
       auto j = ReadJson(d / "levels/level02.json");
       // The expected message gives the JSON path of this very number: point 1, coordinate 0.
       j["route"]["points"][1][0] = 1e9;
       Write(d / "levels/level02.json", j.dump(2));
     },
     {2}, "/route/points/1/0: number out of range"},
    {"FreeRideMissing", [](const fs::path& d) { fs::remove(d / "levels/freeride.json"); }, {0},
     "cannot open the file"},
    {"IndexEntryClimbsOut",
     [](const fs::path& d) {
       auto j = ReadJson(d / "levels/index.json");
       j["levels"][2]["file"] = "../../../etc/passwd";
       Write(d / "levels/index.json", j.dump(2));
     },
     {3}, "lies outside the assets folder"},
    {"IndexEntryNamesAnotherLevel",
     [](const fs::path& d) {
       auto j = ReadJson(d / "levels/index.json");
       // Level 9's entry now names a sound file that holds another level. Level 10 stays playable,
       // since its own entry is untouched.
       j["levels"][8]["file"] = "level10.json";
       Write(d / "levels/index.json", j.dump(2));
     },
     {9}, "holds level 10"},
    {"IndexGarbage", [](const fs::path& d) { Write(d / "levels/index.json", "\x01\x02 not json"); }, {-1},
     "index.json: not valid JSON"},
    {"IndexTownOutside",
     [](const fs::path& d) {
       auto j = ReadJson(d / "levels/index.json");
       j["town"] = "/etc/passwd";
       Write(d / "levels/index.json", j.dump(2));
     },
     {-1}, "lies outside the assets folder"},
    {"TownUnreadable",
     [](const fs::path& d) {
       auto j = ReadJson(d / "town/town.json");
       j.erase("nodes");
       Write(d / "town/town.json", j.dump(2));
     },
     {-1}, "town.json: /: missing field 'nodes'"},
};

TEST_F(LevelSetTest, TheAssetsAsTheyAreAllLoad) {
  game::LevelSet set = game::ReadLevelSet(dir.string());
  ASSERT_TRUE(set.error.empty()) << set.error;
  for (int n = 1; n <= 30; ++n) EXPECT_TRUE(set.Playable(n)) << n << ": " << set.WhyNot(n, false);
  // The second argument selects the free ride, which goes by number 0.
  EXPECT_TRUE(set.Playable(0, true)) << set.freeRideError;
  EXPECT_EQ(set.levels[16].number, 17);
  EXPECT_FALSE(set.levels[16].route.points.empty());
  EXPECT_FALSE(set.Playable(31));
}

TEST_F(LevelSetTest, ABreakageCostsOnlyWhatDependsOnIt) {
  for (const Breakage& b : kBreakages) {
    SCOPED_TRACE(b.name);
    // The framework has already called SetUp once, so the first pass discards that copy. Starting
    // afresh for each row keeps one breakage from adding to the next, and the framework's own
    // TearDown removes the last copy.
    TearDown();
    SetUp();
    b.apply(dir);
    game::LevelSet set = game::ReadLevelSet(dir.string());
    const bool all = b.unplayable.count(-1) > 0;
    // The error of the whole set is filled exactly when the row breaks everything; damage to one
    // world must show up only in that world's reason.
    EXPECT_EQ(set.error.empty(), !all) << set.error;
    for (int n = 0; n <= 30; ++n) {
      const bool broken = all || b.unplayable.count(n) > 0;
      const std::string why = set.WhyNot(n, n == 0);
      // Checked in both directions: for LevelWithoutBays, world 5 must give a reason and the other
      // 30 must give none.
      EXPECT_EQ(why.empty(), !broken) << "world " << n << ": " << why;
      if (broken) {
        EXPECT_NE(why.find(b.message), std::string::npos) << "world " << n << ": " << why;
      }
    }
  }
}

// A level start reads the town and its own world only: another level's broken file does not
// matter to it, its own does, and what was not read says so rather than passing for playable.
TEST_F(LevelSetTest, APickReadsOnlyItsWorld) {
  Write(dir / "levels/level08.json", "{ garbage");
  game::LevelSet seven = game::ReadLevelSet(dir.string(), {}, game::WorldPick::Career(7));
  ASSERT_TRUE(seven.error.empty()) << seven.error;
  EXPECT_TRUE(seven.Playable(7)) << seven.WhyNot(7, false);
  EXPECT_FALSE(seven.levels[6].volumes.empty());
  for (int n = 1; n <= 30; ++n) {
    // The read flags are zero-based like the levels, so only read[6] is set for a pick of level 7.
    EXPECT_EQ(seven.read[static_cast<size_t>(n - 1)], n == 7) << n;
    if (n == 7) continue;
    EXPECT_NE(seven.WhyNot(n, false).find("was not read"), std::string::npos) << n;
    EXPECT_TRUE(seven.levels[static_cast<size_t>(n - 1)].volumes.empty()) << n;
  }
  EXPECT_FALSE(seven.freeRideRead);
  EXPECT_FALSE(seven.Playable(0, true));

  // The same damaged file now matters, because it belongs to the picked level.
  game::LevelSet eight = game::ReadLevelSet(dir.string(), {}, game::WorldPick::Career(8));
  EXPECT_NE(eight.WhyNot(8, false).find("level08.json: not valid JSON"), std::string::npos) << eight.WhyNot(8, false);

  game::LevelSet free = game::ReadLevelSet(dir.string(), {}, game::WorldPick::FreeRide());
  EXPECT_TRUE(free.Playable(0, true)) << free.freeRideError;
  EXPECT_FALSE(free.freeRide.signals.empty());
  for (bool r : free.read) EXPECT_FALSE(r);
}

// What counts is where the path ends up, not whether it contains "..": one row steps up and stays
// inside, another climbs out. "../assets2/x" would slip past a plain text prefix test, since
// "/a/assets2" begins with "/a/assets". Names that resolve to the folder itself, such as
// "levels/..", are refused too.
TEST(InsideFolder, KeepsNamesInsideTheFolder) {
  struct Case {
    const char* relative;
    const char* joined;  // nullptr: refused
  } cases[] = {
      {"levels/level01.json", "/a/assets/levels/level01.json"},
      {"levels/../town/town.json", "/a/assets/town/town.json"},
      {"./levels/x.json", "/a/assets/levels/x.json"},
      {"levels/../../secret", nullptr},
      {"../assets2/x", nullptr},
      {"/etc/passwd", nullptr},
      {"", nullptr},
      {".", nullptr},
      {"levels/..", nullptr},
  };
  for (const Case& c : cases) {
    auto got = game::InsideFolder("/a/assets", c.relative);
    if (c.joined) {
      ASSERT_TRUE(got) << c.relative;
      EXPECT_EQ(*got, c.joined) << c.relative;
    } else {
      EXPECT_FALSE(got) << c.relative << " -> " << got.value_or("");
    }
  }
}

}  // namespace

namespace {

// Paths far longer than a town (broken data at the edge of what the reader takes) are sampled
// into a bounded number of points, and long segments still advance in float.
TEST(Resample, LongPathsStayBounded) {
  const std::vector<glm::vec3> shortPath = {{0, 0, 0}, {10, 0, 0}};
  // Ten units at a step of 1 give 11 points, because both ends are included.
  EXPECT_EQ(game::Resample(shortPath, 1.f).size(), 11u);
  // About 48 million units long, so a step of 1 would need some 48 million points. Past 16,777,216
  // a float can no longer count in ones, so adding 1 to a distance there can leave it unchanged.
  const std::vector<glm::vec3> far = {{-1e7f, 0, -1e7f}, {1e7f, 0, 1e7f}, {-1e7f, 0, 1e7f}};
  auto pts = game::Resample(far, 1.f);
  EXPECT_LE(pts.size(), 1'000'002u);
  EXPECT_GE(pts.size(), 999'000u);
  EXPECT_EQ(pts.front(), far.front());
  EXPECT_EQ(pts.back(), far.back());
  // A step of zero must still finish, and gives just the two ends.
  EXPECT_EQ(game::Resample(shortPath, 0.f).size(), 2u);
}

}  // namespace
