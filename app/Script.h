#pragma once
// Input scripts for the headless runner: JSON Lines, one action per line, each applied before the
// updates of its frame ("frame": N, counted from 0).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Input.h"

namespace app {

// Key names of the "key" action: "<name>_down" and "<name>_up" ("jump" is the space bar, "back" a
// press and release of Escape). Empty / None when the key has no name.
std::string KeyName(engine::KeyCode k);
engine::KeyCode KeyFromName(const std::string& name);

struct ScriptAction {
  int line = 0;   // 1-based line in the file, for messages
  long frame = 0;
  nlohmann::json body;
};

class Script {
 public:
  // Parses the whole text; on a malformed line returns false with a message naming it.
  bool Parse(const std::string& text, std::string& error);
  bool Load(const std::string& path, std::string& error);
  // Applies the actions due before `frame`'s updates. Returns false with a message naming the
  // line when an action cannot be carried out (unknown object or operation).
  bool ApplyDue(long frame, std::string& error);
  bool finished() const { return next_ >= actions_.size() && releases_.empty(); }
  long lastFrame() const { return actions_.empty() ? -1 : actions_.back().frame; }

  // A recorded session ("recorded" lines, written by --record): the seed it ran with, the frame
  // its recording ended at, and the frame delta of each frame ("dt" lines: from that frame on).
  bool recorded() const { return recorded_; }
  std::optional<unsigned long long> recordedSeed() const { return seed_; }
  std::optional<long> endFrame() const { return end_; }
  // The drive the recorded run's command line started: a level, or the free ride.
  std::optional<int> recordedLevel() const { return level_; }
  bool recordedFreeRide() const { return freeRide_; }
  std::optional<double> DtAt(long frame) const;

 private:
  bool Apply(const ScriptAction& a, std::string& error);
  bool recorded_ = false;
  std::optional<unsigned long long> seed_;
  std::optional<long> end_;
  std::optional<int> level_;
  bool freeRide_ = false;
  std::vector<std::pair<long, double>> dts_;
  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  std::map<long, int> releases_;  // taps: pointer up one frame after the down
};

}  // namespace app
