#pragma once
// Game clock. Scaled values stop at time scale 0; unscaled ones always run.
namespace engine {

struct Time {
  static float deltaTime;            // scaled frame delta (fixed step inside FixedUpdate)
  static float unscaledDeltaTime;
  static float fixedDeltaTime;       // default 0.02 s; the bus sets 0.03 s
  static float timeScale;
  static double time;                // scaled game time since start
  static double unscaledTime;
  static double fixedTime;           // scaled time of the last fixed step
  static long frameCount;
  static bool inFixedStep;
  static void Reset();
};

struct Application {
  static int targetFrameRate;   // -1: uncapped
  static void Quit();
  // Ends the run with a message and a non-zero exit code (data the game cannot start with).
  static void Fail(int code);
  static bool quitRequested;
  static int exitCode;  // 0 unless Fail was called
};

}  // namespace engine
