// Broken level and town text gives a clear message, never an exception or a crash.
#include <string>

#include <gtest/gtest.h>

#include "tests/levels/Fixture.h"

namespace {

// Most bad texts are made from the fixture level written out as JSON with one piece swapped, so
// the refusal can be put down to that piece. ParseLevel must then fail with an error that holds
// both the source name it was given and the expected fragment. The plain Loader tests cover the
// other side: good text survives a round trip, missing files and bad towns are named, and damaged
// bytes end in a level or a message.
struct BadText {
  const char* name;
  std::string text;
  const char* expected;
};
// GoogleTest finds this by argument lookup and prints the short name instead of the whole struct,
// whose text can exceed the size limit for data files.
void PrintTo(const BadText& b, std::ostream* os) { *os << b.name; }

std::string Good() { return game::DumpJson(game::LevelToJson(levelfix::SmallLevel())); }

// Changes the first match only. If the pattern is not found the text stays valid, and the case
// then fails because ParseLevel accepts it.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  auto at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

class BadLevelText : public ::testing::TestWithParam<BadText> {};

TEST_P(BadLevelText, IsRefusedWithAMessage) {
  auto r = game::ParseLevel(GetParam().text, "fixture.json");
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("fixture.json"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find(GetParam().expected), std::string::npos) << r.error;
}

// The patterns rely on the exact layout DumpJson writes, including line breaks and indents, so a
// change of layout means changing them too. ShortVector removes the leading 2.0 and leaves a
// centre of two numbers. Oversized is one byte over the limit.
const BadText kBad[] = {
    {"NotJson", "{ this is not json", "not valid JSON"},
    {"Empty", "", "not valid JSON"},
    {"TopIsAnArray", "[1, 2, 3]", "expected a JSON object"},
    {"WrongFormat", Replace(Good(), "\"busgame-level\"", "\"busgame-bus\""), "/format"},
    {"MissingBusPos", Replace(Good(), "\"busPos\"", "\"busPosition\""), "missing field 'busPos'"},
    {"YawIsText", Replace(Good(), "\"yaw\": 0.0", "\"yaw\": \"north\""), "/busPos/yaw: expected a number"},
    {"ShortVector", Replace(Good(), "\"centre\": [\n        2.0,", "\"centre\": [\n"), "/volumes/0/centre"},
    {"NegativeSize", Replace(Good(), "\"size\": [\n        3.0,", "\"size\": [\n        -3.0,"), "sizes must be positive"},
    {"HugeNumber", Replace(Good(), "\"level\": 1", "\"level\": 1e300"), "/level"},
    {"BadCameraFrame", Replace(Good(), "\"frame\": \"bus\"", "\"frame\": \"moon\""), "expected \"world\" or \"bus\""},
    {"Oversized", std::string(game::kMaxDataFileBytes + 1, ' '), "larger than"},
};

INSTANTIATE_TEST_SUITE_P(Loader, BadLevelText, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadText>& i) { return std::string(i.param.name); });

TEST(Loader, GoodTextRoundTrips) {
  auto r = game::ParseLevel(Good(), "fixture.json");
  ASSERT_TRUE(r) << r.error;
  // Compared as text, so a value lost or altered in parsing shows up without comparing the structs
  // field by field.
  EXPECT_EQ(game::DumpJson(game::LevelToJson(*r.value)), Good());
  EXPECT_TRUE(game::ValidateLevel(levelfix::SmallTown(), *r.value).empty());
}

TEST(Loader, MissingFileSaysWhich) {
  auto r = game::LoadLevel("/nonexistent/level99.json");
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("/nonexistent/level99.json"), std::string::npos);
  auto t = game::LoadTown("/nonexistent/town.json");
  EXPECT_FALSE(t);
  EXPECT_NE(t.error.find("cannot open"), std::string::npos);
}

TEST(Loader, TownWithoutRoadPointsIsRefused) {
  game::Town t = levelfix::SmallTown();
  std::string text = game::DumpJson(game::TownToJson(t));
  auto ok = game::ParseTown(text, "town.json");
  // The untouched town must parse first; this ties the later refusal to the shortened road.
  ASSERT_TRUE(ok) << ok.error;
  EXPECT_EQ(ok.value->roads.size(), 1u);
  // Leaves one of the road's two points.
  t.roads[0].points.resize(1);
  auto bad = game::ParseTown(game::DumpJson(game::TownToJson(t)), "town.json");
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.error.find("/roads/0/points"), std::string::npos) << bad.error;
}

TEST(Loader, ArbitraryBytesNeverThrow) {
  std::string good = Good();
  // Cut the text at many places and flip bytes: every result is either a level or a message.
  for (size_t cut = 0; cut < good.size(); cut += 97) {
    std::string s = good.substr(0, cut);
    auto r = game::ParseLevel(s, "cut");
    EXPECT_TRUE(r || !r.error.empty());
  }
  for (size_t at = 0; at < good.size(); at += 131) {
    std::string s = good;
    // XOR with a non-zero value always changes the byte: '1' (0x31) becomes 'k' (0x6b). Some
    // flips, such as one letter inside a name, can still leave a valid level, so either outcome is
    // accepted.
    s[at] = static_cast<char>(s[at] ^ 0x5a);
    auto r = game::ParseLevel(s, "flip");
    EXPECT_TRUE(r || !r.error.empty());
  }
}

}  // namespace
