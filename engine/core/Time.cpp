/*
 * Holds the clock and the application flags as plain statics; nothing here advances the time.
 * Time::Reset repeats the initial values, so change both together, and it leaves Application as it
 * is.
 */
#include "engine/core/Time.h"

namespace engine {

float Time::deltaTime = 0.f;
float Time::unscaledDeltaTime = 0.f;
float Time::fixedDeltaTime = 0.02f;
float Time::timeScale = 1.f;
double Time::time = 0.0;
double Time::unscaledTime = 0.0;
double Time::fixedTime = 0.0;
long Time::frameCount = 0;
bool Time::inFixedStep = false;

void Time::Reset() {
  deltaTime = unscaledDeltaTime = 0.f;
  fixedDeltaTime = 0.02f;
  timeScale = 1.f;
  time = unscaledTime = fixedTime = 0.0;
  frameCount = 0;
  inFixedStep = false;
}

int Application::targetFrameRate = -1;
bool Application::quitRequested = false;
int Application::exitCode = 0;
void Application::Quit() { quitRequested = true; }
void Application::Fail(int code) {
  quitRequested = true;
  // The first failure wins: Fail(2) and then Fail(3) leaves 2.
  if (exitCode == 0) exitCode = code;
}

}  // namespace engine
