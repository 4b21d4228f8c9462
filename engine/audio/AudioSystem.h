#pragma once
// Advances playback of every AudioSource and, with a device, drives OpenAL.
//   AudioSystem::Install(true);   // the game: opens the default device, or runs silent
//   AudioSystem::Install(false);  // headless runs and tests: no device at all
#include <cstddef>
#include <string>

#include "engine/core/Engine.h"

namespace engine {

class AudioSource;

class AudioSystem : public EngineSystem {
 public:
  // Adds the system to the engine (again after Engine::Reset). With useDevice it opens the default
  // OpenAL device once; if that fails it logs one line and the game runs silent. Without, it closes
  // any open device.
  static void Install(bool useDevice);
  static AudioSystem& Instance();
  static bool hasDevice();
  static size_t sourceCount();
  static std::string deviceName();  // empty without a device  // live AudioSource components
  // Closes the device and forgets the failure, so a later Install(true) tries again.
  static void Shutdown();

  void BeginFrame() override;       // playback clocks advance by the real frame time
  void AfterLateUpdate() override;  // positions and states go to OpenAL
  int order() const override { return 50; }

  // Engine-facing.
  static void Register(AudioSource* s);
  static void Unregister(AudioSource* s);
  static void ReleaseNative(unsigned int& alSource);

 private:
  void Sync();
};

}  // namespace engine
