// The real game, headless: a level won by the autopilot, then the +500 video on the level-complete
// screen watched through to the end, and the coins in the dumped store; and --scene with the
// start scene's services up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "../support/GameProcess.h"

namespace {
namespace fs = std::filesystem;

struct GameRun {
  std::string output;
  int exitCode = -1;
  nlohmann::json store;
};

GameRun Game(const std::string& name, const std::string& args, const std::string& script) {
  fs::path dir = fs::path(BUSGAME_BINARY_DIR) / "tmp" / ("services_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "script.jsonl") << script;
  std::string cmd = std::string(BUSGAME_EXE) + " --headless --seed 7 --seconds 300 " + args + " --save-dir " +
                    (dir / "save").string() + " --script " + (dir / "script.jsonl").string() + " --dump-store " +
                    (dir / "store.json").string() + " 2>&1";
  GameRun r;
  testsupport::ProcessResult run = testsupport::RunProcess(cmd);
  r.exitCode = run.exitCode;
  r.output = std::move(run.output);
  std::ifstream in(dir / "store.json");
  if (in) r.store = nlohmann::json::parse(in, nullptr, false);
  return r;
}

long FrameOf(const std::string& output, const std::string& line) {
  std::smatch m;
  std::regex re("\\[frame (\\d+)\\] " + line);
  return std::regex_search(output, m, re) ? std::stol(m[1]) : -1;
}

const char* kSetup =
    R"({"frame": 0, "set": {"Started": 1, "Steering": 1, "Unlock_Levels": 1, "IsGotWelcomeGift": "true"}})"
    "\n";

TEST(HeadlessRun, AWonLevelAndAWatchedClipShowTheCoinsInTheStore) {
  // First the drive alone, to learn when the result screen comes (runs with a seed repeat).
  GameRun drive = Game("drive", "--level 1 --autopilot", kSetup);
  ASSERT_EQ(drive.exitCode, 0) << drive.output;
  ASSERT_NE(drive.output.find("level 1: complete"), std::string::npos) << drive.output;
  const long lc = FrameOf(drive.output, "scene: LevelComplete");
  ASSERT_GT(lc, 0);
  ASSERT_EQ(drive.store.value("Total_Coins", -1), 10000);

  // Again, with the +500 video tapped on the result screen and closed after its clip.
  std::string script = kSetup;
  script += R"({"frame": )" + std::to_string(lc + 2) + R"(, "tap": "WatchVideoBtn"})" "\n";
  script += R"({"frame": )" + std::to_string(lc + 2 + 130) + R"(, "tap": "HouseVideoCloseBtn"})" "\n";
  GameRun watch = Game("watch", "--level 1 --autopilot", script);
  ASSERT_EQ(watch.exitCode, 0) << watch.output;
  EXPECT_EQ(FrameOf(watch.output, "scene: LevelComplete"), lc);
  EXPECT_NE(watch.output.find("clip watched to the end"), std::string::npos);
  EXPECT_NE(watch.output.find("VideoWatchedSuccessfully isRewarded=True"), std::string::npos);
  EXPECT_NE(watch.output.find("level 1: complete"), std::string::npos);
  EXPECT_EQ(watch.store.value("Total_Coins", -1), 10500);
}

TEST(HeadlessRun, ASceneOpenedOnItsOwnHasTheServicesOfTheStartScene) {
  struct Case {
    const char* name;
    const char* close;  // the button that ends the clip
    int coins;
  } cases[] = {{"scene_watch", "HouseVideoCloseBtn", 10500}, {"scene_skip", "HouseSkipBtn", 10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script = std::string(R"({"frame": 30, "tap": "WatchVideoBtn"})") + "\n" + R"({"frame": )" +
                         (std::string(c.close) == "HouseSkipBtn" ? "60" : "160") + R"(, "tap": ")" + c.close +
                         R"("})" + "\n";
    GameRun r = Game(c.name, "--scene LevelComplete --frames 200", script);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("scene: LevelComplete"), std::string::npos);
    EXPECT_NE(r.output.find("house ads Kelvane: rewarded video opened"), std::string::npos);
    EXPECT_EQ(r.output.find("scene: MenuManager"), std::string::npos);  // start-up does not open the menu over it
    EXPECT_EQ(r.store.value("Total_Coins", -1), c.coins);
    // The clip and its count-down run on game time: the same run again prints the same lines.
    GameRun again = Game(std::string(c.name) + "_again", "--scene LevelComplete --frames 200", script);
    EXPECT_EQ(again.output, r.output);
  }
}

}  // namespace

namespace {

TEST(HeadlessRun, AScriptCanLeaveEverySlotWithoutAVideo) {
  std::string script;
  for (int slot = 1; slot <= 3; ++slot)
    script += R"({"frame": 0, "call": "AdController.SetHouseNetwork", "args": [)" + std::to_string(slot) +
              R"(, "fill", 0]})" "\n";
  script += R"({"frame": 30, "tap": "WatchVideoBtn"})" "\n";
  GameRun r = Game("scene_no_fill", "--scene LevelComplete --frames 60", script);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("house ads Kelvane: fill = 0"), std::string::npos);
  EXPECT_NE(r.output.find("toast: Video not ready to display"), std::string::npos);
  EXPECT_EQ(r.output.find("rewarded video opened"), std::string::npos);
  EXPECT_EQ(r.store.value("Total_Coins", -1), 10000);
}

}  // namespace
