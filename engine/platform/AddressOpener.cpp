#include "engine/platform/AddressOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {
namespace {

bool SystemLaunch(const std::string& url) {
  // xdg-open gets the address as its only argument; no shell sees it.
  pid_t pid = 0;
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // The opener may take a while (or hand over to a browser and return); whenever it ends, it is
  // waited for, so that no finished child lingers as a zombie while the game runs.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::function<bool(const std::string&)>& Launcher() {
  static std::function<bool(const std::string&)> l = [](const std::string&) { return true; };
  return l;
}

}  // namespace

bool AddressOpener::SchemeAllowed(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (url.find_first_of("\r\n\t ") != std::string::npos) return false;
  return scheme == "https" || scheme == "http" || scheme == "market";
}

bool AddressOpener::Open(const std::string& url) {
  if (!SchemeAllowed(url)) {
    Log::Write("open address refused: \"" + url + "\"");
    return false;
  }
  Log::Write("open address: " + url);
  return Launcher()(url);
}

void AddressOpener::SetLauncher(std::function<bool(const std::string&)> launcher) { Launcher() = std::move(launcher); }
void AddressOpener::UseSystemLauncher() { Launcher() = SystemLaunch; }

}  // namespace engine
