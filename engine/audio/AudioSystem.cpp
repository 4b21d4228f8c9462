/*
 * Runs playback in two steps a frame. BeginFrame moves each voice's software clock and ends voices
 * that pass their clip's end, with or without a device; AfterLateUpdate then, if a device is open,
 * has Sync bring the OpenAL sources in line with those voices. Both work on one shared State,
 * which holds the registered sources, the device and context, and one buffer per clip. OpenAL
 * never feeds back into the clocks, so game logic doesn't depend on it.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

struct Buffer {
  // Weak, so the cache doesn't keep a clip alive; once it expires, PruneBuffers may delete the
  // buffer.
  std::weak_ptr<AudioClip> clip;
  ALuint id = 0;
};

struct State {
  std::vector<AudioSource*> sources;  // creation order
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool deviceFailed = false;  // said once; the game stays silent
  std::map<uint64_t, Buffer> buffers;
  long framesSincePrune = 0;
};

// Never freed: sources of the last scene are torn down during static destruction at exit.
State& S() {
  static State* s = new State;
  return *s;
}

// Uploads a clip on its first use and shares the buffer among all voices playing it. Needs a
// current context, so it is reached only through Sync.
ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
  State& s = S();
  auto it = s.buffers.find(clip->serial());
  if (it != s.buffers.end()) return it->second.id;
  ALuint id = 0;
  alGenBuffers(1, &id);
  std::vector<int16_t> pcm = clip->ToPCM16();
  alBufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
               clip->frequency());
  s.buffers[clip->serial()] = Buffer{clip, id};
  clip->ReleaseSamples();  // the device holds them now; a clip from the pack reads them again if asked
  return id;
}

// An expired clip has no voice left, because a voice holds its clip until StopVoice has released
// the OpenAL source. That matters: OpenAL refuses to delete a buffer still attached to a source.
void PruneBuffers() {
  State& s = S();
  for (auto it = s.buffers.begin(); it != s.buffers.end();) {
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.id);
      it = s.buffers.erase(it);
    } else {
      ++it;
    }
  }
}

// Leaves device and context both set or both null, so the rest of the code can test device alone.
bool OpenDevice(std::string& reason) {
  State& s = S();
  s.device = alcOpenDevice(nullptr);
  if (!s.device) {
    const ALCchar* name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    reason = std::string("cannot open the default device") + (name && *name ? std::string(" \"") + name + "\"" : "");
    return false;
  }
  s.context = alcCreateContext(s.device, nullptr);
  if (!s.context || !alcMakeContextCurrent(s.context)) {
    reason = "cannot create a context on \"" + std::string(alcGetString(s.device, ALC_DEVICE_SPECIFIER)) + "\"";
    if (s.context) alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.context = nullptr;
    s.device = nullptr;
    return false;
  }
  // Gain falls as minDistance over distance: with minDistance 1, a source 4 units away plays at a
  // quarter. Beyond maxDistance it falls no further.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alDopplerFactor(0.f);  // the train's sweep is in its clip; moving cameras should not warble
  return true;
}

void CloseDevice() {
  State& s = S();
  if (!s.device) return;
  // Sources go first, since they hold the buffers, and both go while the context is current.
  // ReleaseNative also needs s.device still set, or it would only forget the ids.
  for (AudioSource* src : s.sources) src->ReleaseNativeVoices();
  for (auto& [serial, b] : s.buffers) alDeleteBuffers(1, &b.id);
  s.buffers.clear();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s.context);
  alcCloseDevice(s.device);
  s.context = nullptr;
  s.device = nullptr;
}

}  // namespace

AudioSystem& AudioSystem::Instance() {
  static AudioSystem sys;
  return sys;
}

// A failed open is remembered, so later calls neither retry nor log again until Shutdown clears
// the flag. The system is added even without a device, because the clocks need BeginFrame.
void AudioSystem::Install(bool useDevice) {
  State& s = S();
  if (useDevice) {
    if (!s.device && !s.deviceFailed) {
      std::string reason;
      if (!OpenDevice(reason)) {
        s.deviceFailed = true;
        Log::Write("audio: no sound device (" + reason + "); running silent");
      }
    }
  } else {
    CloseDevice();
  }
  Engine::AddSystem(&Instance());
}

bool AudioSystem::hasDevice() { return S().device != nullptr; }
std::string AudioSystem::deviceName() {
  if (!S().device) return "";
  const ALCchar* n = alcGetString(S().device, ALC_DEVICE_SPECIFIER);
  return n ? n : "";
}

size_t AudioSystem::sourceCount() { return S().sources.size(); }

void AudioSystem::Shutdown() {
  CloseDevice();
  S().deviceFailed = false;
}

void AudioSystem::Register(AudioSource* s) { S().sources.push_back(s); }

void AudioSystem::Unregister(AudioSource* s) {
  auto& v = S().sources;
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

// Zeroes the caller's id in every case, so a second call does nothing and Sync knows to create a
// new source.
void AudioSystem::ReleaseNative(unsigned int& alSource) {
  if (alSource && S().device) {
    alSourceStop(alSource);
    alSourcei(alSource, AL_BUFFER, 0);
    alDeleteSources(1, &alSource);
  }
  alSource = 0;
}

void AudioSystem::BeginFrame() {
  float dt = Time::unscaledDeltaTime;
  for (AudioSource* src : std::vector<AudioSource*>(S().sources)) {
    if (!src->isActiveAndEnabled()) {
      src->Stop();
      continue;
    }
    bool held = AudioListener::pause && !src->ignoreListenerPause;
    float rate = src->EffectivePitch();
    auto advance = [&](AudioSource::Voice& v) {
      if (!v.active || v.paused || held) return;
      float len = v.clip->length();
      // Clip time, not real time: a 0.02 s frame at pitch 2 moves the clock 0.04 s.
      v.time += dt * rate;
      if (v.time < len) return;
      if (v.loop && len > 0.f) {
        // Keeps the overshoot: 1.05 s in a one-second loop becomes 0.05. No restart is set, as
        // OpenAL loops by itself.
        v.time = std::fmod(v.time, len);
      } else {
        src->StopVoice(v);
      }
    };
    advance(src->main_);
    for (auto& v : src->oneShots_) advance(v);
    // Erased only after the walk, because StopVoice merely marks a voice inactive.
    src->oneShots_.erase(std::remove_if(src->oneShots_.begin(), src->oneShots_.end(),
                                        [](const AudioSource::Voice& v) { return !v.active; }),
                         src->oneShots_.end());
  }
}

void AudioSystem::AfterLateUpdate() {
  if (S().device) Sync();
}

void AudioSystem::Sync() {
  State& s = S();
  alListenerf(AL_GAIN, std::clamp(AudioListener::volume, 0.f, 1.f));
  AudioListener* listener = GameObject::FindObjectOfType<AudioListener>();
  // Without an enabled listener, the ears sit at the world origin, unrotated.
  Vector3 earPos(0.f);
  Quaternion earRot = Quat::identity();
  if (listener && listener->enabled()) {
    earPos = listener->transform()->position();
    earRot = listener->transform()->rotation();
  }
  Quaternion toEar = glm::inverse(earRot);

  for (AudioSource* src : s.sources) {
    if (!src->gameObject()) continue;
    // The offset is turned into the listener's frame, then shortened by spatialBlend: a source 10
    // units away at blend 0.5 is heard from 5, and at 0 from the listener itself.
    // AL_SOURCE_RELATIVE below makes OpenAL read it that way, so its own listener is never moved.
    Vector3 rel = toEar * (src->transform()->position() - earPos) * std::clamp(src->spatialBlend, 0.f, 1.f);
    bool held = AudioListener::pause && !src->ignoreListenerPause;
    auto sync = [&](AudioSource::Voice& v) {
      if (!v.active) return;
      if (!v.al) {
        alGenSources(1, &v.al);
        if (alGetError() != AL_NO_ERROR) {
          v.al = 0;  // out of voices: this one stays silent, its clock still runs
          return;
        }
        alSourcei(v.al, AL_BUFFER, static_cast<ALint>(BufferFor(v.clip)));
        alSourcei(v.al, AL_SOURCE_RELATIVE, AL_TRUE);
        // A new source joins at the voice's clock. One that failed to get a source is tried again
        // at the next Sync, and after waiting 0.5 s at pitch 1 it starts 0.5 s further in.
        v.restart = true;
      }
      // OpenAL is right-handed with -Z ahead; the game looks down +Z.
      alSource3f(v.al, AL_POSITION, rel.x, rel.y, -rel.z);
      // Muting only silences; the voice plays on and ends on time.
      alSourcef(v.al, AL_GAIN, src->mute ? 0.f : std::clamp(src->volume, 0.f, 1.f) * v.volumeScale);
      alSourcef(v.al, AL_PITCH, src->EffectivePitch());
      alSourcef(v.al, AL_REFERENCE_DISTANCE, std::max(0.01f, src->minDistance));
      alSourcef(v.al, AL_MAX_DISTANCE, std::max(src->minDistance, src->maxDistance));
      alSourcei(v.al, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
      ALint state = AL_INITIAL;
      alGetSourcei(v.al, AL_SOURCE_STATE, &state);
      if (v.restart) {
        if (v.paused || held) return;  // starts from its clock once it may sound
        v.restart = false;
        alSourceStop(v.al);
        alSourcef(v.al, AL_SEC_OFFSET, v.time);
        alSourcePlay(v.al);
        return;
      }
      // Only playing and paused sources are switched. One that OpenAL has already stopped,
      // slightly ahead of the clock, is left alone until BeginFrame ends its voice.
      if ((v.paused || held) && state == AL_PLAYING) alSourcePause(v.al);
      if (!v.paused && !held && state == AL_PAUSED) alSourcePlay(v.al);
    };
    sync(src->main_);
    for (auto& v : src->oneShots_) sync(v);
  }
  // Clips rarely expire, so the whole cache is searched only on every 601st Sync.
  if (++s.framesSincePrune > 600) {
    s.framesSincePrune = 0;
    PruneBuffers();
  }
}

}  // namespace engine
