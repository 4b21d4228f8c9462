#pragma once
// A sound emitter on an object. Playback is tracked in software (real, unscaled frame time), so game
// logic and headless tests see the same isPlaying and time with or without a sound device; when a
// device is open, OpenAL plays the same voices and follows the object's position each frame.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Operations.h"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
  BUSGAME_COMPONENT(AudioSource)
 public:
  AudioSource();
  AudioSource(const AudioSource& o);  // a copy keeps the settings, not the playback
  AudioSource& operator=(const AudioSource&) = delete;
  ~AudioSource() override;

  std::shared_ptr<AudioClip> clip;
  float volume = 1.f;        // 0..1
  float pitch = 1.f;         // playback rate; clamped to 0.01..8
  bool loop = false;
  float minDistance = 1.f;   // full volume inside this distance
  float maxDistance = 500.f; // no further attenuation beyond
  float spatialBlend = 0.f;  // 0 = 2D (heard as if at the listener), 1 = fully 3D
  bool playOnAwake = true;   // plays when the object becomes active
  bool mute = false;
  bool ignoreListenerPause = false;  // menu clicks while the game is paused

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Plays a clip over whatever is playing, without touching clip, loop or time.
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.f);

  bool isPlaying() const;  // the main clip or a one-shot is sounding (a paused source is not)
  bool isPaused() const { return main_.active && main_.paused; }
  float time() const { return main_.time; }  // seconds into the main clip
  void set_time(float seconds);

  // The OpenAL source of the main voice, 0 without a device or when stopped (tests compare states).
  unsigned int nativeSource() const { return main_.al; }
  size_t oneShotCount() const { return oneShots_.size(); }
  // Engine-facing: the device goes away; playback clocks go on and restart on the next device.
  void ReleaseNativeVoices();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void RegisterOperations(OperationTable<AudioSource>& t);

 private:
  friend class AudioSystem;
  struct Voice {
    std::shared_ptr<AudioClip> clip;
    float time = 0.f;
    float volumeScale = 1.f;
    bool loop = false;
    bool active = false;
    bool paused = false;
    bool restart = false;  // the device must (re)start it from `time`
    unsigned int al = 0;
  };
  float EffectivePitch() const;
  void StopVoice(Voice& v);
  Voice main_;
  std::vector<Voice> oneShots_;
};

// The ears: put one on the camera.
class AudioListener : public Component {
  BUSGAME_COMPONENT(AudioListener)
 public:
  // The global volume, 0..1: the settings' master volume and the pause menu set it.
  static float volume;
  // Pauses every source (those with ignoreListenerPause go on).
  static bool pause;
};

}  // namespace engine
