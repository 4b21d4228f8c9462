// Command-line options: numbers are read strictly and within their ranges, or the option is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

// Builds the argument array that main would receive, with the program name first. The pointers are
// taken only after the insertion, since inserting can move the strings, and args is a local copy
// that outlives the call because argv points into it.
std::optional<app::Options> Parse(std::vector<std::string> args, std::string& error) {
  args.insert(args.begin(), "busgame");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return app::ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(Options, BadNumbersAreRefusedNamingTheOption) {
  // Each pair is an option and a value it must refuse: not a number, out of range, or followed or
  // preceded by stray characters. Some sit just past a limit, such as level 31 where 30 is
  // accepted, or seed 2^64 where 2^64 - 1 is.
  const std::vector<std::vector<std::string>> bad = {
      {"--seconds", "nan"}, {"--seconds", "inf"},  {"--seconds", "1e300"}, {"--seconds", "0"},
      {"--seconds", "-5"},  {"--seconds", "3s"},   {"--seconds", ""},      {"--dt", "nan"},
      {"--dt", "0"},        {"--dt", "-0.05"},     {"--dt", "5"},          {"--level", "0"},
      {"--level", "31"},    {"--level", "100"},    {"--level", "1e10"},    {"--level", "nan"},
      {"--level", "2.5"},   {"--level", "-1"},     {"--level", " 3"},      {"--frames", "1e10"},
      {"--frames", "nan"},  {"--frames", "-1"},    {"--frames", "99999999999999999999"},
      {"--seed", "1e10"},   {"--seed", "nan"},     {"--seed", "-1"},       {"--seed", "18446744073709551616"},
      {"--at-frame", "x"},  {"--at-frame", "1.5"},  {"--render-scale", "24"}, {"--render-scale", "101"},
      {"--render-scale", "0.5"}, {"--render-scale", "50%"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(Parse(args, error)) << args[0] << " " << args[1];
    // The message must begin with the option's name and a colon, so the user can tell which
    // argument was wrong.
    EXPECT_EQ(error.rfind(args[0] + ":", 0), 0u) << error;
  }
}

TEST(Options, GoodNumbersAtTheEdgesOfTheirRanges) {
  std::string error;
  auto o = Parse({"--seed", "18446744073709551615", "--level", "30", "--seconds", "0.5", "--dt", "1", "--frames",
                  "0", "--at-frame", "1000000000"},
                 error);
  ASSERT_TRUE(o) << error;
  // This is the largest 64-bit value. Reading it through a double would round it up to 2^64, so
  // the match shows that every digit was kept.
  EXPECT_EQ(*o->seed, 18446744073709551615ull);
  EXPECT_EQ(*o->level, 30);
  EXPECT_DOUBLE_EQ(*o->seconds, 0.5);
  EXPECT_DOUBLE_EQ(*o->dt, 1.0);
  EXPECT_EQ(*o->frames, 0);
  EXPECT_EQ(*o->atFrame, 1000000000);
  ASSERT_TRUE(Parse({"--level", "1", "--seconds", "1e6", "--dt", "0.05"}, error)) << error;
  // Both ends of the percentage range are accepted, while 24 and 101 are refused above.
  for (int percent : {25, 100}) {
    auto scaled = Parse({"--render-scale", std::to_string(percent)}, error);
    ASSERT_TRUE(scaled) << error;
    EXPECT_EQ(scaled->renderScale, percent);
  }
  EXPECT_FALSE(Parse({}, error)->renderScale) << "a run without the option keeps the saved choice";
}

TEST(Options, WindowSizeIsTwoSidesInRange) {
  std::string error;
  auto o = Parse({}, error);
  ASSERT_TRUE(o) << error;
  // Without the option the window is 1280 by 800.
  EXPECT_EQ(o->windowWidth, 1280);
  EXPECT_EQ(o->windowHeight, 800);
  o = Parse({"--window", "2400x1080"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->windowWidth, 2400);
  EXPECT_EQ(o->windowHeight, 1080);
  // The form is strict: two whole numbers joined by a lower-case x, with no spaces, signs,
  // exponents or third part. Sides of 63 and 8193 are refused as out of range.
  for (const char* bad : {"", "1920", "1920x", "x1080", "1920x1080x", "1920X1080", "63x800", "1280x8193", "-1x800",
                          "1280x 800", "1e3x800", "99999999999x800"}) {
    EXPECT_FALSE(Parse({"--window", bad}, error)) << bad;
    EXPECT_EQ(error.rfind("--window:", 0), 0u) << error;
  }
}

TEST(Options, EmptyTextsAreNotFolders) {
  // These options take text, so no number check would catch an empty argument; it is reported as a
  // missing value instead.
  for (const char* flag : {"--save-dir", "--script", "--dump-store", "--scene"}) {
    std::string error;
    EXPECT_FALSE(Parse({flag, ""}, error)) << flag;
    EXPECT_EQ(error.rfind(std::string(flag) + " needs a value", 0), 0u) << error;
  }
}

}  // namespace
