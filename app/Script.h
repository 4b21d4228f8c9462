#pragma once
// Input scripts for the headless runner: JSON Lines, one action per line, each applied before the
// updates of its frame ("frame": N, counted from 0).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace app {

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

 private:
  bool Apply(const ScriptAction& a, std::string& error);
  std::vector<ScriptAction> actions_;
  size_t next_ = 0;
  std::map<long, int> releases_;  // taps: pointer up one frame after the down
};

}  // namespace app
