// The autopilot obeys a red light and a closed railway crossing: on a level with both it stands
// before the stop line while the light is red and before the lowered barrier while the train goes
// by, then drives on and completes the level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

struct Pos {
  double x, z;
};

// The longest run of frames the bus stood still in the stretch of lane before a line: at most
// `before` metres short of it, across the lane no more than 3 m from it, facing along `yaw`.
int LongestWaitBefore(const std::vector<Pos>& track, Pos line, double yaw, double before) {
  const double rad = yaw * 3.14159265358979 / 180.0;
  const double hx = std::sin(rad), hz = std::cos(rad);
  int best = 0, run = 0;
  for (size_t i = 1; i < track.size(); ++i) {
    double dx = track[i].x - line.x, dz = track[i].z - line.z;
    double along = dx * hx + dz * hz, across = std::fabs(dx * hz - dz * hx);
    double step = std::hypot(track[i].x - track[i - 1].x, track[i].z - track[i - 1].z);
    bool waiting = along < 0.0 && along > -before && across < 3.0 && step < 0.01;
    run = waiting ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

TEST(StopLines, TheAutopilotWaitsAtTheRedLightAndForTheTrainThenDrivesOn) {
  namespace fs = std::filesystem;
  std::ifstream levelFile(std::string(BUSGAME_SOURCE_DIR) + "/assets/levels/level04.json");
  nlohmann::json level = nlohmann::json::parse(levelFile, nullptr, false);
  ASSERT_TRUE(level.is_object());
  ASSERT_FALSE(level["signals"].empty());
  ASSERT_FALSE(level["crossings"].empty());
  const auto& blocker = level["signals"][0]["blockers"];
  Pos stopLine{blocker["centre"][0].get<double>(), blocker["centre"][2].get<double>()};
  const auto& crossing = level["crossings"][0];
  const auto& trigger = crossing["trigger"];
  Pos trig{trigger["centre"][0].get<double>(), trigger["centre"][2].get<double>()};
  // The barrier in the bus's lane is the one on the trigger's side of the track.
  Pos barrier{0, 0};
  double nearest = 1e9;
  for (const auto& g : crossing["gates"]) {
    Pos p{g["position"][0].get<double>(), g["position"][2].get<double>()};
    double d = std::hypot(p.x - trig.x, p.z - trig.z);
    if (d < nearest) {
      nearest = d;
      barrier = p;
    }
  }

  fs::path dir = fs::path(BUSGAME_BINARY_DIR) / "tmp" / "career_stoplines";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "setup.jsonl") << "{\"frame\": 0, \"set\": {\"Started\": 1, \"Steering\": 1, \"Unlock_Levels\": 4, "
                                        "\"IsGotWelcomeGift\": \"true\"}}\n";
  std::string cmd = std::string(BUSGAME_EXE) + " --headless --autopilot --level 4 --seed 7 --seconds 900 --trace Player" +
                    " --save-dir " + (dir / "save").string() + " --script " + (dir / "setup.jsonl").string() + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<Pos> track;
  std::string last;
  std::vector<std::string> knocks;  // the bus logs "Col" and the name of whatever it runs into
  char buf[4096];
  const std::regex trace(R"(\[frame \d+\] trace Player (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+))");
  while (fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    std::smatch m;
    if (std::regex_search(line, m, trace))
      track.push_back({std::stod(m[1]), std::stod(m[3])});
    else if (line.rfind("level ", 0) == 0)
      last = line;
    else if (line.find("] ColSignalBlock") != std::string::npos || line.find("] ColGateBlock") != std::string::npos)
      knocks.push_back(line);
  }
  pclose(p);
  ASSERT_GT(track.size(), 100u);
  EXPECT_EQ(last.rfind("level 4: complete", 0), 0u) << last;

  // The barrier's lane runs across the road from the barrier's post; the bus heads the trigger's way.
  const double triggerYaw = trigger["yaw"].get<double>();
  const double signalYaw = blocker["yaw"].get<double>();
  int atRed = LongestWaitBefore(track, stopLine, signalYaw, 16.0);
  Pos laneAtBarrier{barrier.x, trig.z};
  int atTrain = LongestWaitBefore(track, laneAtBarrier, triggerYaw, 22.0);
  std::printf("stood %d frames at the red light, %d frames at the crossing\n", atRed, atTrain);
  EXPECT_GE(atRed, 20) << "the bus did not wait at the red light";
  EXPECT_GE(atTrain, 150) << "the bus did not wait for the train";
  EXPECT_TRUE(knocks.empty()) << "the bus ran into a red light's or a barrier's blocker: " << knocks.front();
}

}  // namespace
