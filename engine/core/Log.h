#pragma once
// The debug log: every line is kept (tests read them back) and echoed to standard output
// as "[frame N] text" unless echo is switched off.
#include <string>
#include <vector>

namespace engine {

class Log {
 public:
  static void Write(const std::string& line);
  static void Error(const std::string& line);  // same log, prefixed "error: "
  static const std::vector<std::string>& Lines();
  static void Clear();
  static bool Contains(const std::string& fragment);
  static void SetEcho(bool echo);
};

}  // namespace engine

// The name the game's code uses.
struct Debug {
  static void Log(const std::string& line) { engine::Log::Write(line); }
  static void LogError(const std::string& line) { engine::Log::Error(line); }
};
