// The autopilot plays each career level through the same controls a player touches, in the real
// executable, from a fresh save with the tutorial done; the outcome line and the saved store tell
// whether the level was won and rewarded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "../support/GameProcess.h"

namespace {

struct DriveResult {
  int exitCode = -1;
  std::string output;
  nlohmann::json store;
};

DriveResult Drive(const std::string& name, const std::string& modeArgs, int steering, int unlocked) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(BUSGAME_BINARY_DIR) / "tmp" / ("career_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  // What a player would have done before: finished the tutorial, reached the level, chosen a control scheme.
  std::ofstream(dir / "setup.jsonl") << "{\"frame\": 0, \"set\": {\"Started\": 1, \"Steering\": " << steering
                                     << ", \"Unlock_Levels\": " << unlocked << ", \"IsGotWelcomeGift\": \"true\"}}\n";
  std::string cmd = std::string(BUSGAME_EXE) + " --headless --autopilot " + modeArgs + " --seed 7 --seconds 900" +
                    " --save-dir " + (dir / "save").string() + " --script " + (dir / "setup.jsonl").string() +
                    " --dump-store " + (dir / "store.json").string() + " 2>&1";
  DriveResult r;
  testsupport::ProcessResult run = testsupport::RunProcess(cmd);
  r.exitCode = run.exitCode;
  r.output = std::move(run.output);
  std::ifstream in(dir / "store.json");
  if (in) r.store = nlohmann::json::parse(in, nullptr, false);
  return r;
}

std::string LastLine(const std::string& out) {
  size_t end = out.find_last_not_of("\n");
  if (end == std::string::npos) return "";
  size_t start = out.rfind('\n', end);
  return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// A level and the control scheme the bot steers with: 1 the arrow buttons, 0 the on-screen wheel.
class CareerLevel : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(CareerLevel, AutopilotCompletesItWithTimeToSpare) {
  const auto [level, scheme] = GetParam();
  DriveResult r = Drive("level" + std::to_string(level) + (scheme == 1 ? "_arrows" : "_wheel"),
                        "--level " + std::to_string(level), scheme, level);
  ASSERT_EQ(r.exitCode, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
  std::string last = LastLine(r.output);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(last, m, std::regex("level (\\d+): complete, time left (\\d+) s, crashes (\\d+)")))
      << last;
  EXPECT_EQ(std::stoi(m[1]), level);
  EXPECT_GE(std::stoi(m[2]), 10) << "too little time left";
  EXPECT_LE(std::stoi(m[3]), 1) << "too many crashes";
  // The level-complete screen granted its coins and unlocked the next level.
  ASSERT_TRUE(r.store.is_object());
  EXPECT_GE(r.store.value("Total_Coins", 0), 5000);
  if (level < 30) {
    EXPECT_GE(r.store.value("Unlock_Levels", 0), level + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(AllThirty, CareerLevel, ::testing::Combine(::testing::Range(1, 31), ::testing::Values(1, 0)),
                         [](const ::testing::TestParamInfo<CareerLevel::ParamType>& info) {
                           return "Level" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) == 1 ? "Arrows" : "Wheel");
                         });

TEST(FreeRide, AutopilotDrivesTheWholeTimeWithoutFallingOrTurningOver) {
  DriveResult r = Drive("freeride", "--free-ride", 1, 1);
  ASSERT_EQ(r.exitCode, 0) << LastLine(r.output);
  std::string last = LastLine(r.output);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      last, m,
      std::regex("free ride: time up, crashes (\\d+), driven ([0-9]+) m, lowest (-?[0-9.]+) m, most tilt ([0-9.]+) deg")))
      << last;
  EXPECT_GT(std::stof(m[2]), 1000.0f) << "the bus hardly moved";
  EXPECT_GT(std::stof(m[3]), -1.0f) << "the bus fell through the ground";
  EXPECT_LT(std::stof(m[4]), 60.0f) << "the bus turned over";
}

}  // namespace
