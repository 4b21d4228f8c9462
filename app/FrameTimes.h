#pragma once
// What each frame cost to make (input, simulation, drawing; not the wait for the frame-rate cap),
// kept per scene and reported as percentiles at exit: `busgame --frame-times`.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace app {

class FrameTimes {
 public:
  void Add(const std::string& scene, double seconds) { bySceneMs_[scene].push_back(seconds * 1000.0); }
  // One line per scene: "frame times Levels: 400 frames, median 7.9 ms, p90 9.1 ms, p99 12.0 ms, max 31.2 ms".
  void Print(std::FILE* out) const;
  // The q-quantile (0..1) of a list of times, nearest rank; 0 for an empty list.
  static double Quantile(std::vector<double> ms, double q);

 private:
  std::map<std::string, std::vector<double>> bySceneMs_;
};

}  // namespace app
