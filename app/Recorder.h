#pragma once
// --record FILE: writes what the player did in this run as an input script the runner replays
// (JSON Lines, the format of Script.h). Every fed input is written for the frame that takes it in,
// with screen positions in 0..1 chosen to land on the very same pixel again, and every frame's
// delta is kept, so a headless replay with the recorded seed runs the same frames.
#include <cstdio>
#include <string>

#include "engine/platform/Input.h"

namespace app {

class Recorder {
 public:
  ~Recorder();
  // Starts the file with the seed of the run and the drive the command line started (a level, or
  // 0; the free ride); false with a message when it cannot be written.
  bool Open(const std::string& path, unsigned long long seed, int level, bool freeRide, std::string& error);
  // Inputs fed from now on are taken in by this frame.
  void SetFrame(long frame) { frame_ = frame; }
  // The delta the coming frame runs with (written when it differs from the last one).
  void FrameDelta(long frame, double dt);
  void Feed(const engine::InputFeed& f);
  // Marks where the recording ended and closes the file.
  void End(long frame);

 private:
  void Line(const std::string& body);
  std::FILE* out_ = nullptr;
  long frame_ = 0;
  double lastDt_ = -1.0;
};

}  // namespace app
