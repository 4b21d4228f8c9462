/*
 * Collects frame durations, clock times and draw figures per scene and turns them into a text
 * report. A frame added with its clock times goes both into the scene's list of milliseconds and
 * into a list of runs, each run being consecutive frames of one scene. Print takes percentiles
 * from the first and load times from neighbouring runs in the second. Timed frames must therefore
 * be added in the order they ran.
 */
#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>

namespace app {

double FrameTimes::Quantile(std::vector<double> ms, double q) {
  if (ms.empty()) return 0.0;
  std::sort(ms.begin(), ms.end());
  const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(ms.size()));
  const size_t i = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
  return ms[std::min(i, ms.size() - 1)];
}

void FrameTimes::Add(const std::string& scene, double began, double ended) {
  Add(scene, ended - began);
  // firstEnded is set here once, while lastBegan moves on with every frame of the run.
  if (runs_.empty() || runs_.back().scene != scene) runs_.push_back({scene, began, ended, began});
  runs_.back().lastBegan = began;
}

void FrameTimes::AddCounts(const std::string& scene, const std::vector<FrameCount>& counts) {
  if (counts.empty()) return;
  Counted& c = counts_[scene];
  // The frame starts with a 0 for each key known so far; a new key lengthens this frame only, and
  // earlier ones stay shorter.
  auto& frame = c.frames.emplace_back(c.keys.size(), 0.0);
  for (const FrameCount& n : counts) {
    auto key = std::make_pair(n.row, n.column);
    auto at = std::find(c.keys.begin(), c.keys.end(), key);
    if (at == c.keys.end()) {
      c.keys.push_back(key);
      frame.push_back(0.0);
      at = std::prev(c.keys.end());
    }
    // Figures with the same row and column add up within a frame.
    frame[static_cast<size_t>(at - c.keys.begin())] += n.value;
  }
}

void FrameTimes::Print(std::FILE* out) const {
  for (const auto& [scene, ms] : bySceneMs_) {
    std::fprintf(out, "frame times %s: %zu frames, median %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms", scene.c_str(),
                 ms.size(), Quantile(ms, 0.5), Quantile(ms, 0.9), Quantile(ms, 0.99), Quantile(ms, 1.0));
    auto cpu = mainThreadMs_.find(scene);
    if (cpu != mainThreadMs_.end()) std::fprintf(out, ", main thread median %.1f ms", Quantile(cpu->second, 0.5));
    std::fprintf(out, "\n");
  }
  // The loading screen is a way through, not a destination: a load through it counts from the
  // scene before it.
  const std::string through = "Loading";
  for (size_t i = 1; i < runs_.size(); ++i) {
    if (runs_[i].scene == through) continue;
    // With runs Menu, Loading, Levels, the search for Levels steps back from index 1 to 0 and
    // measures from Menu.
    size_t from = i - 1;
    while (from > 0 && runs_[from].scene == through) --from;
    if (runs_[from].scene == through) continue;  // the run began on the loading screen
    const Run& to = runs_[i];
    std::fprintf(out, "scene load %s: %.0f ms from the last %s frame to the end of its first frame (first frame %.1f ms)\n",
                 to.scene.c_str(), (to.firstEnded - runs_[from].lastBegan) * 1000.0, runs_[from].scene.c_str(),
                 (to.firstEnded - to.firstBegan) * 1000.0);
  }
  for (const auto& [scene, c] : counts_) {
    std::vector<std::string> rows, lines;
    for (const auto& [row, column] : c.keys)
      if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    for (const std::string& row : rows) {
      std::string line = "  " + row + ":";
      bool first = true, any = false;
      for (size_t k = 0; k < c.keys.size(); ++k) {
        const auto& key = c.keys[k];
        if (key.first != row) continue;
        std::vector<double> values;
        values.reserve(c.frames.size());
        // Frames stored before key k was first seen are too short to hold it and count as 0.
        for (const auto& frame : c.frames) values.push_back(k < frame.size() ? frame[k] : 0.0);
        const double median = Quantile(values, 0.5);
        any = any || median != 0.0;
        char figure[96];
        std::snprintf(figure, sizeof figure, "%s %s %.0f", first ? "" : ",", key.second.c_str(), median);
        line += figure;
        first = false;
      }
      if (any) lines.push_back(line);  // a row that is 0 throughout says nothing
    }
    if (lines.empty()) continue;
    std::fprintf(out, "frame counts %s, median per frame:\n", scene.c_str());
    for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
  }
}

}  // namespace app
