/*
 * Keeps lines in call order in one shared list and, while echo is on, prints each with the current
 * frame number.
 */
#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/Time.h"

namespace engine {
namespace {
// Built on first use, so logging from another file's static initialiser works.
std::vector<std::string>& Store() {
  static std::vector<std::string> lines;
  return lines;
}
bool g_echo = true;
}  // namespace

void Log::Write(const std::string& line) {
  Store().push_back(line);
  if (g_echo) {
    std::printf("[frame %ld] %s\n", Time::frameCount, line.c_str());
    // Flushed per line, so output survives a crash.
    std::fflush(stdout);
  }
}
void Log::Error(const std::string& line) { Write("error: " + line); }
const std::vector<std::string>& Log::Lines() { return Store(); }
void Log::Clear() { Store().clear(); }
bool Log::Contains(const std::string& fragment) {
  for (auto& l : Store())
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}
void Log::SetEcho(bool echo) { g_echo = echo; }

}  // namespace engine
