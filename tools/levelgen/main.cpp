// levelgen: writes assets/town/town.json and assets/levels/*.json from a seed, checks every level,
// and prints the route and time table.
//
//   levelgen [--seed N] [--out DIR] [--check]
//
// --check writes nothing and fails when the files in DIR differ from what the seed gives.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/levelgen/LevelGen.h"

namespace fs = std::filesystem;

// Problems found in the generated data don't stop the run: files are still written or compared,
// and the exit code reports them at the end. It is 0 for success, 1 for problems, differences or a
// failed write, and 2 for bad arguments.
int main(int argc, char** argv) {
  levelgen::Options options;
  std::string outDir = std::string(BUSGAME_SOURCE_DIR) + "/assets";
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option given last without its value fails this test and falls through to the usage
    // message.
    if (a == "--seed" && i + 1 < argc) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--out" && i + 1 < argc) {
      outDir = argv[++i];
    } else if (a == "--check") {
      check = true;
    } else {
      std::fprintf(stderr, "usage: levelgen [--seed N] [--out DIR] [--check]\n");
      return 2;
    }
  }

  levelgen::Output out = levelgen::Generate(options);
  int failures = 0;
  for (const auto& n : out.notes) {
    std::fprintf(stderr, "note: %s\n", n.c_str());
    ++failures;
  }

  std::printf("level  time  route m  turns  signals  crossings  obstacles  estimate s  margin\n");
  for (const auto& L : out.levels) {
    const auto& b = L.budget;
    // The margin is held as a fraction, so 0.25 prints as 25%.
    std::printf("%5d  %4.0f  %7.0f  %5d  %7d  %9d  %9zu  %10.1f  %5.0f%%\n", L.number, b.levelTime, b.routeLength,
                b.turns, b.signals, b.crossings, L.obstacles.size(), b.estimate, b.margin * 100.f);
    for (const auto& p : game::ValidateLevel(out.town, L)) {
      std::fprintf(stderr, "level %d: %s\n", L.number, p.c_str());
      ++failures;
    }
  }
  for (const auto& p : game::ValidateLevel(out.town, out.freeRide)) {
    std::fprintf(stderr, "free ride: %s\n", p.c_str());
    ++failures;
  }

  int differ = 0;
  for (const auto& [rel, text] : levelgen::RenderFiles(out)) {
    fs::path path = fs::path(outDir) / rel;
    if (check) {
      // Binary mode stops newline translation, which would make matching text compare as different
      // on Windows.
      std::ifstream f(path, std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      // A file that can't be opened leaves the stream failed, so a missing file counts as
      // differing.
      if (!f || ss.str() != text) {
        std::fprintf(stderr, "differs: %s\n", path.string().c_str());
        ++differ;
      }
      continue;
    }
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f) {
      std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
      // Stops at the first failure, leaving files from earlier passes already replaced.
      return 1;
    }
  }
  std::printf("%s %zu levels, free ride and town in %s (seed %llu)\n", check ? "checked" : "wrote",
              out.levels.size(), outDir.c_str(), static_cast<unsigned long long>(options.seed));
  // Without --check, differ stays 0: two notes and one validation message give "3 problems, 0
  // files differ" and exit code 1.
  if (failures || differ) {
    std::fprintf(stderr, "%d problems, %d files differ\n", failures, differ);
    return 1;
  }
  return 0;
}
