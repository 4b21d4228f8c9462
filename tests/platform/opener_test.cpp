// The address opener launches the system handler without a shell and leaves no zombie behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/AddressOpener.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Children of this process that have ended but were not waited for.
int ZombieChildren() {
  int n = 0;
  const std::string self = std::to_string(getpid());
  DIR* d = opendir("/proc");
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // pid (comm) state ppid ...: the command may hold spaces, so read after the last ')'.
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && state == 'Z' &&
        std::to_string(ppid) == self)
      ++n;
  }
  closedir(d);
  return n;
}

TEST(AddressOpener, TheLaunchedOpenerIsWaitedFor) {
  Log::SetEcho(false);
  char tmpl[] = "/tmp/busgame-opener-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  const fs::path marker = dir / "opened";
  {
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << marker.string() << "'\n";
  }
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

  AddressOpener::UseSystemLauncher();
  EXPECT_FALSE(AddressOpener::Open("https://example.org/a b"));  // a space: refused
  ASSERT_TRUE(AddressOpener::Open("https://example.org/page?a=1&b=$(id)"));

  // The opener ends at once; once it has, nothing of it may linger.
  for (int i = 0; i < 250 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int zombies = ZombieChildren();

  setenv("PATH", oldPath.c_str(), 1);
  AddressOpener::SetLauncher([](const std::string&) { return true; });
  std::ifstream in(marker);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "https://example.org/page?a=1&b=$(id)");  // one argument, no shell
  EXPECT_EQ(zombies, 0);
  fs::remove_all(dir);
}

}  // namespace
