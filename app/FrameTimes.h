#pragma once
// What each frame cost to make (input, simulation, drawing; not the wait for the frame-rate cap),
// kept per scene and reported as percentiles at exit: `busgame --frame-times`. With the frames'
// clock times it also reports how long each scene took to come up after the one before it left.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace app {

// One figure of a drawn frame: `row` says what was counted ("all", "buildings"), `column` which
// figure of it ("triangles", "draws").
struct FrameCount {
  std::string row, column;
  double value = 0;
};

class FrameTimes {
 public:
  void Add(const std::string& scene, double seconds) { bySceneMs_[scene].push_back(seconds * 1000.0); }
  // A frame of `scene` that began and ended at these clock times (seconds, any fixed origin).
  void Add(const std::string& scene, double began, double ended);
  // What a frame of `scene` drew; printed as medians over the scene's frames that reported any
  // figures, a figure a frame did not report counting as 0 in it.
  void AddCounts(const std::string& scene, const std::vector<FrameCount>& counts);
  // The CPU time the main thread itself spent on a frame of `scene` (not waiting for the driver's
  // drawing threads): what a frame cannot share out. Printed on the scene's frame-times line.
  void AddMainThread(const std::string& scene, double seconds) { mainThreadMs_[scene].push_back(seconds * 1000.0); }
  // One line per scene: "frame times Levels: 400 frames, median 7.9 ms, p90 9.1 ms, p99 12.0 ms, max 31.2 ms"
  // (and ", main thread median 5.2 ms" when AddMainThread was told);
  // then one line per scene change: "scene load Levels: 412 ms from the last MenuManager frame to
  // the end of its first frame (first frame 48.0 ms)". The time counts from the start of the frame
  // that asked for the load (a tap on the menu) and passes through the loading screen "Loading".
  // Then, for each scene with counts, "frame counts Levels, median per frame:" and one line per
  // row in the order first seen: "  buildings: triangles 20112, draws 14" (rows whose medians are
  // all 0 left out).
  void Print(std::FILE* out) const;
  // The q-quantile (0..1) of a list of times, nearest rank; 0 for an empty list.
  static double Quantile(std::vector<double> ms, double q);

 private:
  struct Run {  // consecutive frames of one scene
    std::string scene;
    double firstBegan = 0, firstEnded = 0, lastBegan = 0;
  };
  std::map<std::string, std::vector<double>> bySceneMs_, mainThreadMs_;
  struct Counted {
    std::vector<std::pair<std::string, std::string>> keys;  // (row, column), in the order first seen
    // Per frame, the figure of each key by its place in `keys` (keys first seen later: 0 before).
    std::vector<std::vector<double>> frames;
  };
  std::map<std::string, Counted> counts_;
  std::vector<Run> runs_;
};

}  // namespace app
