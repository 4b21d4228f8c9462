#include "app/Options.h"

#include <cstdlib>

namespace app {

std::string Usage() {
  return "usage: busgame [--headless] [--save-dir DIR] [--seed N] [--frames N] [--seconds S] [--dt SECONDS]\n"
         "               [--dump-store FILE] [--scene NAME] [--script FILE] [--trace NAME]...\n"
         "               [--screenshot FILE --at-frame N] [--level N | --free-ride] [--autopilot]\n"
         "               [--gles] [--frame-times] [--record FILE]\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  auto need = [&](int& i, const std::string& flag) -> const char* {
    if (i + 1 >= argc) {
      error = flag + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  auto number = [&](const char* s, const std::string& flag, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    if (!end || *end != '\0' || end == s) {
      error = flag + ": not a number: " + s;
      return false;
    }
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    double num = 0;
    const char* v = nullptr;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--free-ride") {
      o.freeRide = true;
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--gles") {
      o.gles = true;
    } else if (a == "--frame-times") {
      o.frameTimes = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--record") {
      if (!(v = need(i, a))) return std::nullopt;
      o.record = v;
    } else if (a == "--save-dir" || a == "--dump-store" || a == "--scene" || a == "--script" || a == "--trace" ||
               a == "--screenshot") {
      if (!(v = need(i, a))) return std::nullopt;
      if (a == "--save-dir") o.saveDir = v;
      if (a == "--dump-store") o.dumpStore = v;
      if (a == "--scene") o.scene = v;
      if (a == "--script") o.script = v;
      if (a == "--trace") o.traces.push_back(v);
      if (a == "--screenshot") o.screenshot = v;
    } else if (a == "--seed" || a == "--frames" || a == "--seconds" || a == "--dt" || a == "--at-frame" ||
               a == "--level") {
      if (!(v = need(i, a)) || !number(v, a, num)) return std::nullopt;
      if ((a == "--seconds" || a == "--dt") ? num <= 0 : num < 0) {
        error = a + ": out of range: " + v;
        return std::nullopt;
      }
      if (a == "--seed") o.seed = static_cast<unsigned long long>(num);
      if (a == "--frames") o.frames = static_cast<long>(num);
      if (a == "--seconds") o.seconds = num;
      if (a == "--dt") o.dt = num;
      if (a == "--at-frame") o.atFrame = static_cast<long>(num);
      if (a == "--level") o.level = static_cast<int>(num);
    } else {
      error = "unknown option: " + a;
      return std::nullopt;
    }
  }
  if (o.screenshot && !o.atFrame) o.atFrame = 1;
  return o;
}

}  // namespace app
