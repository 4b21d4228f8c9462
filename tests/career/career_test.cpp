// The autopilot plays each career level through the same controls a player touches, in the real
// executable: from a save with the tutorial done and the level reached, and from a fresh save (the
// tutorial open and tapped through, the default steering wheel, or tilt); the outcome line and the
// saved store tell whether the level was won and rewarded.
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

// A store write for frame 0, as a script line.
std::string SetLine(const std::string& keys) { return "{\"frame\": 0, \"set\": {" + keys + "}}\n"; }

// `script` is an input script ("" for none: a fresh save, as a new player has it); `driver` is
// "--autopilot" or "" for a run that only the script drives.
DriveResult DriveWith(const std::string& name, const std::string& modeArgs, const std::string& script,
                      const std::string& driver = "--autopilot", const std::string& length = "--seconds 900") {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(BUSGAME_BINARY_DIR) / "tmp" / ("career_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string scriptArg;
  if (!script.empty()) {
    std::ofstream(dir / "script.jsonl") << script;
    scriptArg = " --script " + (dir / "script.jsonl").string();
  }
  std::string cmd = std::string(BUSGAME_EXE) + " --headless " + driver + " " + modeArgs + " --seed 7 " + length +
                    " --save-dir " + (dir / "save").string() + scriptArg +
                    " --dump-store " + (dir / "store.json").string() + " 2>&1";
  DriveResult r;
  testsupport::ProcessResult run = testsupport::RunProcess(cmd);
  r.exitCode = run.exitCode;
  r.output = std::move(run.output);
  std::ifstream in(dir / "store.json");
  if (in) r.store = nlohmann::json::parse(in, nullptr, false);
  return r;
}

// What a player would have done before: finished the tutorial, reached the level, chosen a control scheme.
DriveResult Drive(const std::string& name, const std::string& modeArgs, int steering, int unlocked) {
  return DriveWith(name, modeArgs,
                   SetLine("\"Started\": 1, \"Steering\": " + std::to_string(steering) + ", \"Unlock_Levels\": " +
                           std::to_string(unlocked) + ", \"IsGotWelcomeGift\": \"true\""));
}

std::string LastLine(const std::string& out) {
  size_t end = out.find_last_not_of("\n");
  if (end == std::string::npos) return "";
  size_t start = out.rfind('\n', end);
  return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The run ended with the level won: its outcome line, with time to spare and few crashes.
void ExpectComplete(const DriveResult& r, int level, int minTimeLeft, int maxCrashes) {
  ASSERT_EQ(r.exitCode, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
  std::string last = LastLine(r.output);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(last, m, std::regex("level (\\d+): complete, time left (\\d+) s, crashes (\\d+)")))
      << last;
  EXPECT_EQ(std::stoi(m[1]), level);
  EXPECT_GE(std::stoi(m[2]), minTimeLeft) << "too little time left";
  EXPECT_LE(std::stoi(m[3]), maxCrashes) << "too many crashes";
}

// A level and the control scheme the bot steers with: 1 the arrow buttons, 0 the on-screen wheel.
class CareerLevel : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(CareerLevel, AutopilotCompletesItWithTimeToSpare) {
  const auto [level, scheme] = GetParam();
  DriveResult r = Drive("level" + std::to_string(level) + (scheme == 1 ? "_arrows" : "_wheel"),
                        "--level " + std::to_string(level), scheme, level);
  ExpectComplete(r, level, 10, 1);
  if (HasFatalFailure()) return;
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

// A new player: nothing in the save, so the tutorial opens (the bot taps through it), the welcome
// gift is offered, and the bus steers with the default wheel, or with tilt once chosen. Level 1 is
// the highest unlocked level then: it grants the full 10000 coins and unlocks level 2; any other
// level started from the command line is a replay (5000 coins, nothing unlocked).
class FreshSave : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(FreshSave, AutopilotCompletesItAfterTheTutorial) {
  const auto [level, scheme] = GetParam();
  DriveResult r = DriveWith("fresh" + std::to_string(level) + (scheme == 2 ? "_tilt" : "_wheel"),
                            "--level " + std::to_string(level), scheme == 2 ? SetLine("\"Steering\": 2") : "");
  // A win, with at most one crash more than the drives above allow: the tutorial's seconds put the
  // traffic elsewhere, and a tight slalom between cones and bins is now and then brushed twice.
  // Level 30 with the wheel, waiting at its lights and for its traffic, ends with 4 s to spare.
  ExpectComplete(r, level, 3, 2);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(r.store.is_object());
  EXPECT_EQ(r.store.value("Started", 0), 1) << "the tutorial was finished";
  EXPECT_EQ(r.store.value("Total_Coins", 0), level == 1 ? 10000 : 5000);
  EXPECT_EQ(r.store.value("Unlock_Levels", 0), level == 1 ? 2 : 1);
  EXPECT_EQ(r.store.value("BusStatus1", 0), 1) << "the first bus is owned, as after the menu";
}

INSTANTIATE_TEST_SUITE_P(AllThirty, FreshSave, ::testing::Combine(::testing::Range(1, 31), ::testing::Values(0, 2)),
                         [](const ::testing::TestParamInfo<FreshSave::ParamType>& info) {
                           return "Level" + std::to_string(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) == 2 ? "Tilt" : "Wheel");
                         });

// A drive kept with --record and played back headless without the bot: the same outcome line and
// the same saved store.
TEST(RecordedDrive, ReplaysToTheSameOutcomeAndStore) {
  namespace fs = std::filesystem;
  fs::path rec = fs::path(BUSGAME_BINARY_DIR) / "tmp" / "career_recorded.jsonl";
  fs::create_directories(rec.parent_path());
  DriveResult played = DriveWith("recorded_play", "--level 1 --record " + rec.string(), "");
  ExpectComplete(played, 1, 5, 2);
  if (HasFatalFailure()) return;
  fs::path dir = fs::path(BUSGAME_BINARY_DIR) / "tmp" / "career_recorded_replay";
  fs::remove_all(dir);
  std::string cmd = std::string(BUSGAME_EXE) + " --headless --save-dir " + (dir / "save").string() + " --script " +
                    rec.string() + " --dump-store " + (dir / "store.json").string() + " 2>&1";
  DriveResult replay;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) replay.output += buf;
  ASSERT_EQ(pclose(p), 0) << LastLine(replay.output);
  EXPECT_EQ(LastLine(replay.output), LastLine(played.output));
  std::ifstream in(dir / "store.json");
  nlohmann::json store = nlohmann::json::parse(in, nullptr, false);
  EXPECT_EQ(store, played.store);
}

// Free ride, foot down and straight on out of town: the fence at the world's edge stops the bus;
// it never drives off the ground.
TEST(FreeRide, HoldingTheGasOutOfTownEndsAtTheFence) {
  DriveResult r = DriveWith("freeride_edge", "--free-ride --trace Player",
                            SetLine("\"Started\": 1, \"Steering\": 1, \"IsGotWelcomeGift\": \"true\", \"DrivePop\": 2") +
                                "{\"frame\": 20, \"key\": \"up_down\"}\n",
                            "", "--seconds 60");
  ASSERT_EQ(r.exitCode, 0) << LastLine(r.output);
  std::regex trace("trace Player (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) ");
  float lowest = 1e9f, farthest = 0.f;
  int lines = 0;
  for (std::sregex_iterator it(r.output.begin(), r.output.end(), trace), end; it != end; ++it, ++lines) {
    lowest = std::min(lowest, std::stof((*it)[2]));
    farthest = std::max({farthest, std::fabs(std::stof((*it)[1])), std::fabs(std::stof((*it)[3]))});
  }
  ASSERT_GT(lines, 1000);
  EXPECT_GT(lowest, -1.f) << "the bus fell off the world";
  EXPECT_GT(farthest, 300.f) << "it did drive out of town";
  EXPECT_TRUE(r.output.find("ColEdgeFence") != std::string::npos) << "and met the fence";
}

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
