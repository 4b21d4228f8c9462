#pragma once
// Runs the game: boots the engine systems, loads the first scene and drives frames, in a window
// or headless, applying an input script and writing what the options ask for.
#include <functional>
#include <string>
#include <vector>

#include "app/FrameTimes.h"
#include "app/Options.h"
#include "engine/core/SceneManager.h"

namespace app {

struct RunHooks {
  // Opens the window and installs the renderer and sound device; false when there is none.
  std::function<bool(const Options&)> openWindow;
  // Pumps window events into the input layer; false when the window was closed.
  std::function<bool()> pumpEvents;
  // Sleeps to hold the frame rate cap in a window; returns the real delta.
  std::function<double()> waitFrame;
  // Installs the engine systems that need no window (physics, sound without device, tweens, UI).
  std::function<void(bool headless)> installSystems;
  std::function<bool(const std::string& path)> saveScreenshot;
  // Called after the first frame of the start scene (career start from --level, autopilot...).
  std::function<void(const Options&)> afterBoot;
  // Opens the scene of --scene after the start scene's first frame; without it the runner
  // starts in that scene directly.
  std::function<void(const std::string& scene)> openScene;
  std::function<void()> shutdown;
  // Shows the player a message that stays up until called again with "" (the save failing).
  std::function<void(const std::string& message)> tellPlayer;
  // What the frame just drawn drew (triangles and draws by pass and by kind), for --frame-times.
  std::function<std::vector<FrameCount>()> frameCounts;
};

// Returns the process exit code.
int Run(const Options& options, std::vector<engine::SceneDefinition> buildList, const RunHooks& hooks);

}  // namespace app
