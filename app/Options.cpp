/*
 * Turns the command line into an Options value or a single error text. ParseOptions walks the
 * arguments once: switches set a flag, text options take the argument after them, and numeric
 * options are looked up in two tables whose entries hold the allowed range and a function that
 * stores the result. The helpers fill the caller's error text before they report failure. Parsing
 * stops at the first bad option, so the caller gets no half-filled Options.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace app {

std::string Usage() {
  return "usage: busgame [--headless] [--save-dir DIR] [--seed N] [--frames N] [--seconds S] [--dt SECONDS]\n"
         "               [--dump-store FILE] [--scene NAME] [--script FILE] [--trace NAME]...\n"
         "               [--screenshot FILE --at-frame N] [--level N | --free-ride] [--autopilot]\n"
         "               [--gles] [--window WxH] [--frame-times] [--pass-times] [--render-scale PERCENT] [--older-menu]\n"
         "               [--record FILE] [--no-occlusion] [--whole-frames] [--no-present-thread]\n"
         "               [--unpacked-vertices]\n";
}

namespace {

// Numeric options, each with its range; the text must be the number and nothing else.
struct WholeOption {
  const char* flag;
  unsigned long long min, max;
  // Called only after the range check, so the stored value may be cast to a narrower type as long
  // as max fits it.
  void (*store)(Options&, unsigned long long);
};
struct RealOption {
  const char* flag;
  double above, max;  // above < value <= max
  void (*store)(Options&, double);
};

// Both bounds are inclusive. A limit of 1'000'000'000 fits a long even where that has 32 bits. The
// seed may use the whole range of its type, so only an overflow while reading can put it out of
// range.
const WholeOption kWholeOptions[] = {
    {"--seed", 0, std::numeric_limits<unsigned long long>::max(), [](Options& o, unsigned long long v) { o.seed = v; }},
    {"--frames", 0, 1'000'000'000, [](Options& o, unsigned long long v) { o.frames = static_cast<long>(v); }},
    {"--at-frame", 0, 1'000'000'000, [](Options& o, unsigned long long v) { o.atFrame = static_cast<long>(v); }},
    {"--level", 1, 30, [](Options& o, unsigned long long v) { o.level = static_cast<int>(v); }},
    {"--render-scale", 25, 100, [](Options& o, unsigned long long v) { o.renderScale = static_cast<int>(v); }},
};
// The lower bound is itself refused: --dt 0 is an error, --dt 1 is accepted.
const RealOption kRealOptions[] = {
    {"--seconds", 0.0, 1'000'000.0, [](Options& o, double v) { o.seconds = v; }},
    {"--dt", 0.0, 1.0, [](Options& o, double v) { o.dt = v; }},
};

bool ParseWhole(const WholeOption& opt, const std::string& text, Options& o, std::string& error) {
  unsigned long long v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // from_chars takes no leading space or plus sign, nor a minus for an unsigned type, so "-5" ends
  // here, as does "12x" with its leftover letter. A number too large for the type is still a whole
  // number and goes on to the range message below.
  if (text.empty() || ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    error = std::string(opt.flag) + ": not a whole number: \"" + text + "\"";
    return false;
  }
  // On overflow from_chars leaves v at 0, which would pass for options whose minimum is 0, so ec
  // has to be tested as well.
  if (ec == std::errc::result_out_of_range || v < opt.min || v > opt.max) {
    error = std::string(opt.flag) + ": out of range (" + std::to_string(opt.min) + " to " + std::to_string(opt.max) +
            "): " + text;
    return false;
  }
  opt.store(o, v);
  return true;
}

// Gives limits in short form for messages: 1 instead of the 1.000000 that std::to_string would
// print.
std::string Short(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool ParseReal(const RealOption& opt, const std::string& text, Options& o, std::string& error) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    error = std::string(opt.flag) + ": not a number: \"" + text + "\"";
    return false;
  }
  // from_chars also reads "inf" and "nan". A NaN compares false with both limits, so without
  // isfinite it would be stored.
  if (ec == std::errc::result_out_of_range || !std::isfinite(v) || v <= opt.above || v > opt.max) {
    error = std::string(opt.flag) + ": out of range (above " + Short(opt.above) + ", at most " + Short(opt.max) +
            "): " + text;
    return false;
  }
  opt.store(o, v);
  return true;
}

// "1920x1080": two whole numbers from 64 to 8192 joined by an x, and nothing else.
bool ParseWindowSize(const std::string& text, Options& o, std::string& error) {
  const std::size_t x = text.find('x');
  // Reads one side from the characters in [from, to). An empty part fails, which covers "x1080"
  // and "1920x"; in "64x64x64" the second part is "64x64" and fails because reading stops before
  // its end.
  auto side = [&](std::size_t from, std::size_t to, int& out) {
    unsigned v = 0;
    auto [ptr, ec] = std::from_chars(text.data() + from, text.data() + to, v);
    if (from == to || ptr != text.data() + to || ec != std::errc() || v < 64 || v > 8192) return false;
    out = static_cast<int>(v);
    return true;
  };
  int w = 0, h = 0;
  if (x == std::string::npos || !side(0, x, w) || !side(x + 1, text.size(), h)) {
    error = "--window: not a size such as 1920x1080 (each side 64 to 8192): \"" + text + "\"";
    return false;
  }
  // Stored only when both sides are good, so a bad height does not leave a new width behind.
  o.windowWidth = w;
  o.windowHeight = h;
  return true;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  // Returns the argument after the option and moves i onto it, so the main loop does not read it
  // as an option. The value is taken whatever it looks like: "--scene --headless" names a scene
  // "--headless".
  auto need = [&](int& i, const std::string& flag) -> const char* {
    if (i + 1 >= argc) {
      error = flag + " needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  auto whole = [&](const std::string& flag) -> const WholeOption* {
    for (const auto& w : kWholeOptions)
      if (flag == w.flag) return &w;
    return nullptr;
  };
  auto real = [&](const std::string& flag) -> const RealOption* {
    for (const auto& r : kRealOptions)
      if (flag == r.flag) return &r;
    return nullptr;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* v = nullptr;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--free-ride") {
      o.freeRide = true;
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--older-menu") {
      o.olderMenu = true;
    } else if (a == "--gles") {
      o.gles = true;
    } else if (a == "--frame-times") {
      o.frameTimes = true;
    } else if (a == "--pass-times") {
      // Pass times are part of the frame-times report, so both are switched on.
      o.frameTimes = o.passTimes = true;
    } else if (a == "--no-occlusion") {
      o.noOcclusion = true;
    } else if (a == "--whole-frames") {
      o.wholeFrames = true;
    } else if (a == "--no-present-thread") {
      o.noPresentThread = true;
    } else if (a == "--unpacked-vertices") {
      o.unpackedVertices = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option further along still gives an error.
      o.help = true;
    } else if (a == "--window") {
      if (!(v = need(i, a)) || !ParseWindowSize(v, o, error)) return std::nullopt;
    } else if (a == "--record") {
      if (!(v = need(i, a))) return std::nullopt;
      o.record = v;
    } else if (a == "--save-dir" || a == "--dump-store" || a == "--scene" || a == "--script" || a == "--trace" ||
               a == "--screenshot") {
      if (!(v = need(i, a))) return std::nullopt;
      if (*v == '\0') {
        error = a + " needs a value, not an empty text";
        return std::nullopt;
      }
      // A repeated option replaces its earlier value, except --trace, which collects all its
      // names.
      if (a == "--save-dir") o.saveDir = v;
      if (a == "--dump-store") o.dumpStore = v;
      if (a == "--scene") o.scene = v;
      if (a == "--script") o.script = v;
      if (a == "--trace") o.traces.push_back(v);
      if (a == "--screenshot") o.screenshot = v;
    } else if (const WholeOption* w = whole(a)) {
      if (!(v = need(i, a)) || !ParseWhole(*w, v, o, error)) return std::nullopt;
    } else if (const RealOption* r = real(a)) {
      if (!(v = need(i, a)) || !ParseReal(*r, v, o, error)) return std::nullopt;
    } else {
      error = "unknown option: " + a;
      return std::nullopt;
    }
  }
  // Done after the loop so that --at-frame may stand before or after --screenshot.
  if (o.screenshot && !o.atFrame) o.atFrame = 1;
  return o;
}

}  // namespace app
