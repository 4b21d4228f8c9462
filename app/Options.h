#pragma once
// Command-line options of busgame. Scripts outside the repository drive the game through these,
// so their names and meaning stay as they are.
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  bool headless = false;
  std::optional<std::string> saveDir;
  std::optional<unsigned long long> seed;
  std::optional<long> frames;
  std::optional<double> seconds;
  std::optional<std::string> dumpStore;
  std::optional<std::string> scene;
  std::optional<std::string> script;
  std::vector<std::string> traces;
  std::optional<double> dt;
  std::optional<std::string> screenshot;
  std::optional<long> atFrame;
  std::optional<int> level;
  bool freeRide = false;
  bool autopilot = false;
  bool olderMenu = false;  // choose the older menu interface (kept in the save)
  bool gles = false;        // ask for an OpenGL ES 3.0 context, as phones have
  int windowWidth = 1280, windowHeight = 800;  // --window WxH: the window's size in pixels
  bool frameTimes = false;  // print what the frames cost at exit
  bool passTimes = false;   // and, pass by pass, what the calling thread and the drawing spent (implies frameTimes)
  bool noOcclusion = false;  // draw what stands behind the buildings too (the same picture, more work)
  bool wholeFrames = false;  // draw every frame of a still menu whole, not only what changed (the same picture)
  bool noPresentThread = false;  // show every frame from the main thread (the same pictures, one frame sooner)
  bool unpackedVertices = false;  // hand the driver 36-byte vertices and 32-bit indices (more memory)
  std::optional<int> renderScale;  // --render-scale PERCENT: the 3D view's share of the window for this run
  bool help = false;
  std::optional<std::string> record;  // --record FILE: write this run's input as a replayable script
  // Set by the runner, not an option: a recorded session is being replayed, so the outcome of each
  // drive is printed as the autopilot prints it.
  bool reportOutcome = false;
};

// Parses argv; on a bad option fills `error` and returns nullopt.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
std::string Usage();

}  // namespace app
