/*
 * Turns play, stop and pause calls into flags and a clock on voices: one main voice and a list of
 * one-shots. Nothing is started here; AudioSystem moves the clocks, drops finished voices and,
 * seeing restart, starts the OpenAL source from the voice's time. Constructors register the source
 * there and the destructor unregisters it, so the system's list keeps no pointer to a destroyed
 * source.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"

namespace engine {

float AudioListener::volume = 1.f;
bool AudioListener::pause = false;

AudioSource::AudioSource() { AudioSystem::Register(this); }

AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      volume(o.volume),
      pitch(o.pitch),
      loop(o.loop),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance),
      spatialBlend(o.spatialBlend),
      playOnAwake(o.playOnAwake),
      mute(o.mute),
      ignoreListenerPause(o.ignoreListenerPause) {
  AudioSystem::Register(this);
}

AudioSource::~AudioSource() {
  StopVoice(main_);
  for (auto& v : oneShots_) StopVoice(v);
  AudioSystem::Unregister(this);
}

void AudioSource::RegisterOperations(OperationTable<AudioSource>& t) {
  t.Add("Play", &AudioSource::Play);
  t.Add("Stop", &AudioSource::Stop);
  t.Add("Pause", &AudioSource::Pause);
  t.Add("UnPause", &AudioSource::UnPause);
}

float AudioSource::EffectivePitch() const { return std::clamp(pitch, 0.01f, 8.f); }

// Releases the OpenAL source before the clip, so the clip's buffer is no longer attached when it
// can be pruned. A one-shot stays in oneShots_, since BeginFrame calls this while walking that
// list and erases inactive entries afterwards.
void AudioSource::StopVoice(Voice& v) {
  AudioSystem::ReleaseNative(v.al);
  v.active = false;
  v.paused = false;
  v.restart = false;
  v.time = 0.f;
  v.clip.reset();
}

void AudioSource::ReleaseNativeVoices() {
  AudioSystem::ReleaseNative(main_.al);
  main_.restart = main_.active;
  for (auto& v : oneShots_) {
    AudioSystem::ReleaseNative(v.al);
    v.restart = v.active;
  }
}

void AudioSource::Play() {
  // Like the sound of a switched-off object: nothing to hear, nothing to track.
  if (!clip || clip->samples() == 0 || !isActiveAndEnabled()) return;
  main_.clip = clip;
  // A copy: changing loop during playback has no effect until the next Play.
  main_.loop = loop;
  main_.time = 0.f;
  main_.volumeScale = 1.f;
  main_.active = true;
  main_.paused = false;
  main_.restart = true;
}

void AudioSource::Stop() {
  StopVoice(main_);
  for (auto& v : oneShots_) StopVoice(v);
  oneShots_.clear();
}

void AudioSource::Pause() {
  if (main_.active) main_.paused = true;
}

void AudioSource::UnPause() {
  if (main_.active) main_.paused = false;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot || oneShot->samples() == 0 || !isActiveAndEnabled()) return;
  Voice v;
  v.clip = oneShot;
  v.volumeScale = std::max(0.f, volumeScale);
  v.active = true;
  v.restart = true;
  oneShots_.push_back(std::move(v));
}

// One-shots count even while the main voice is paused, and AudioListener::pause is not considered.
bool AudioSource::isPlaying() const {
  if (main_.active && !main_.paused) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [](const Voice& v) { return v.active; });
}

void AudioSource::set_time(float seconds) {
  if (!main_.clip) return;
  float len = main_.clip->length();
  // Kept just inside the clip: set_time(5) on a one-second clip gives 0.9999.
  main_.time = std::clamp(seconds, 0.f, std::max(0.f, len - 1e-4f));
  main_.restart = main_.active;
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
