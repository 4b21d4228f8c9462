// How fast the headless game plays a level under the autopilot, how long a level takes to come up,
// and how much memory the process needs; with a display, how long a tap on the menu takes to show
// the level and what a rendered frame of a level and of the menu costs. Runs the real executable
// and prints its figures.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Measured {
  double wallSeconds = 0;
  long peakKiB = 0;
  int exitCode = -1;
};

Measured RunGame(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
  Measured m;
  std::fflush(stdout);  // the child must not print what the parent still holds
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::string exe = BUSGAME_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (!freopen(output.c_str(), "w", stdout)) _exit(126);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage use {};
  wait4(pid, &status, 0, &use);
  m.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakKiB = use.ru_maxrss;
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

// A fresh folder with an input script that sets up the save (and then plays `more`, script lines).
std::string Setup(const std::string& name, int level, bool shadows = true, const std::string& more = "") {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(BUSGAME_BINARY_DIR) / "tmp" / ("bench_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "setup.jsonl") << "{\"frame\": 0, \"set\": {\"Started\": 1, \"Steering\": 1, \"Unlock_Levels\": "
                                     << level << ", \"IsGotWelcomeGift\": \"true\", \"Shadows\": "
                                     << (shadows ? 1 : 0) << "}}\n"
                                     << more;
  return dir.string();
}

}  // namespace

int main() {
  std::printf("%-6s %8s %8s %10s %9s  %s\n", "level", "game s", "wall s", "game/wall", "peak MiB", "outcome");
  for (int level : {1, 30}) {
    std::string dir = Setup("level" + std::to_string(level), level);
    // Frame time is 1/20 s; --seconds bounds the run, the autopilot ends it at the result screen.
    std::string out = dir + "/out.txt";
    Measured m = RunGame({"--headless", "--autopilot", "--level", std::to_string(level), "--seconds", "400",
                          "--save-dir", dir + "/save", "--script", dir + "/setup.jsonl", "--dump-store",
                          dir + "/store.json"},
                         out);
    // Seconds of game time: the level's time minus what was left, from the saved store.
    std::ifstream in(dir + "/store.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double left = 0;
    auto at = text.find("\"Time\":");
    if (at != std::string::npos) left = std::strtod(text.c_str() + at + 7, nullptr);
    const double levelTime[] = {70, 200};
    double game = levelTime[level == 1 ? 0 : 1] - left;
    std::ifstream log(out);
    std::string line, last;
    while (std::getline(log, line))
      if (!line.empty()) last = line;
    std::printf("%-6d %8.1f %8.2f %10.1f %9.1f  %s\n", level, game, m.wallSeconds, game / m.wallSeconds,
                static_cast<double>(m.peakKiB) / 1024.0, last.c_str());
  }
  for (int level : {1, 30}) {
    std::string dir = Setup("start" + std::to_string(level), level);
    // The level scene comes up in the fourth frame (start scene, loading screen, then the level).
    Measured m = RunGame({"--headless", "--level", std::to_string(level), "--frames", "5", "--save-dir",
                          dir + "/save", "--script", dir + "/setup.jsonl"});
    std::printf("start of level %d: %.2f s to its first frames (exit %d)\n", level, m.wallSeconds, m.exitCode);
  }

  // Drawn frames, in a window at the design size (make bench provides a display).
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::printf("rendered frames: no display, skipped\n");
    return 0;
  }
  struct Drawn {
    const char* what;
    std::vector<std::string> args;
    const char* scene;  // whose frames to report
    bool shadows;
    const char* script = "";  // more input after the set-up
  };
  // The bus shop opens in the tenth frame; the menu scene's frames are then nearly all the shop's.
  const char* toShop = "{\"frame\": 10, \"call\": \"MenuNew.Busselection\"}\n";
  // The 3D view at half the window's width and height (the settings page's smallest choice),
  // beside the same rows at full size, which the game draws unless the player chooses less.
  const std::vector<std::string> half = {"--render-scale", "50"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& more) {
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  const Drawn drawn[] = {
      {"level1", {"--level", "1", "--autopilot"}, "Levels", true},
      {"level1, no shadows", {"--level", "1", "--autopilot"}, "Levels", false},
      {"level30", {"--level", "30", "--autopilot"}, "Levels", true},
      {"level30, no shadows", {"--level", "30", "--autopilot"}, "Levels", false},
      {"menu", {"--scene", "MenuManager"}, "MenuManager", true},
      {"menu, no shadows", {"--scene", "MenuManager"}, "MenuManager", false},
      {"bus shop", {"--scene", "MenuManager"}, "MenuManager", true, toShop},
      {"bus shop, no shadows", {"--scene", "MenuManager"}, "MenuManager", false, toShop},
      {"level1, 50% pixels", with({"--level", "1", "--autopilot"}, half), "Levels", true},
      {"level30, 50% pixels", with({"--level", "30", "--autopilot"}, half), "Levels", true},
      {"menu, 50% pixels", with({"--scene", "MenuManager"}, half), "MenuManager", true},
      {"bus shop, 50% pixels", with({"--scene", "MenuManager"}, half), "MenuManager", true, toShop},
  };
  // Menu tap to the first drawn frame of the level, in a window: the menu opens its level grid, a
  // tap on level 1 goes through the loading screen to the level. --dt makes the menu's page cover
  // take the same number of frames on any machine; the load itself runs on the clock.
  for (int run = 1; run <= 3; ++run) {
    std::string dir = Setup("menu_tap_" + std::to_string(run), 30);
    std::ofstream(dir + "/setup.jsonl", std::ios::app) << "{\"frame\": 10, \"call\": \"MenuNew.CareerMode\"}\n"
                                                        << "{\"frame\": 60, \"tap\": \"Level1\"}\n";
    std::string out = dir + "/out.txt";
    Measured m = RunGame({"--scene", "MenuManager", "--dt", "0.05", "--frame-times", "--frames", "160", "--seed", "1",
                          "--save-dir", dir + "/save", "--script", dir + "/setup.jsonl"},
                         out);
    std::ifstream log(out);
    std::string line, report = "the level did not come up";
    const std::string want = "scene load Levels: ";
    while (std::getline(log, line))
      if (line.rfind(want, 0) == 0) report = line.substr(want.size());
    std::printf("window level load, menu tap on level 1 (run %d): %s; peak %.1f MiB (exit %d)\n", run, report.c_str(),
                static_cast<double>(m.peakKiB) / 1024.0, m.exitCode);
  }

  int run = 0;
  for (const Drawn& d : drawn) {
    std::string dir = Setup("drawn_" + std::to_string(++run), 30, d.shadows, d.script);
    std::vector<std::string> args = d.args;
    for (const char* a : {"--frame-times", "--frames", "260", "--seed", "1"}) args.push_back(a);
    for (const std::string& a : {std::string("--save-dir"), dir + "/save", std::string("--script"), dir + "/setup.jsonl"})
      args.push_back(a);
    std::string out = dir + "/out.txt";
    Measured m = RunGame(args, out);
    std::ifstream log(out);
    std::string line, report = "no frames of " + std::string(d.scene), drew;
    const std::string want = std::string("frame times ") + d.scene + ":";
    const std::string counts = std::string("frame counts ") + d.scene + ",";
    bool inCounts = false;
    while (std::getline(log, line)) {
      if (line.rfind(want, 0) == 0) report = line.substr(want.size() + 1);
      if (inCounts && line.rfind("  all: ", 0) == 0) drew = line.substr(7);
      inCounts = line.rfind(counts, 0) == 0 || (inCounts && line.rfind("  ", 0) == 0);
    }
    std::printf("rendered %-20s 1280x800: %s; peak %.1f MiB (exit %d)\n", d.what, report.c_str(),
                static_cast<double>(m.peakKiB) / 1024.0, m.exitCode);
    if (!drew.empty()) std::printf("  drawn per frame (median): %s\n", drew.c_str());
  }
  return 0;
}
