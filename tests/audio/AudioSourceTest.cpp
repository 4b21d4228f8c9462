/*
 * Steps the engine by hand and checks where each audio source is in its clip, first with no sound
 * device and then against OpenAL. The fixture tests pass time through Engine::Frame, so they need
 * no real waiting. The device tests choose an OpenAL backend through environment variables, which
 * must be set before AudioSystem::Install, and skip if that backend is not to be had. The last
 * group records the output to a WAV file and measures its power. Engine, log, listener and audio
 * system are global, so tests reset what they use.
 */
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Makes a 440 Hz sine of amplitude 0.5. The sample count fixes the length the clock tests count
// against: 0.5 s at 22050 gives 11025 samples.
std::shared_ptr<AudioClip> Tone(float seconds, int rate = 22050) {
  std::vector<float> s(static_cast<size_t>(seconds * static_cast<float>(rate)));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(6.2831853f * 440.f * static_cast<float>(i) / static_cast<float>(rate));
  return AudioClip::FromFloat("tone", rate, std::move(s));
}

// Gives each test one source on an object called "bus", with the audio system installed without a
// device, so only the software clock is under test.
class AudioFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Log::SetEcho(false);
    Log::Clear();
    // Listener settings are static and would carry over from a test that changed them.
    AudioListener::pause = false;
    AudioListener::volume = 1.f;
    AudioSystem::Install(false);
    obj = GameObject::Create("bus");
    src = obj->AddComponent<AudioSource>();
  }
  void TearDown() override {
    Engine::Reset();
    AudioListener::pause = false;
    Log::SetEcho(true);
  }
  // Advances the engine by n steps of dt seconds; no real time has to pass.
  static void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) Engine::Frame(dt);
  }
  GameObject* obj = nullptr;
  AudioSource* src = nullptr;
};

}  // namespace

// One row of the clock table: how to play the clip, for how many frames, and what must hold
// afterwards.
struct PlayCase {
  const char* what;
  float pitch;
  bool loop;
  int frames;  // of 0.1 s
  bool playing;
  // Position in the clip, not time since Play; 0 once the clip has ended.
  float time;
};

TEST_F(AudioFixture, PlaybackClockTable) {
  // A 0.5 s clip.
  const PlayCase cases[] = {
      {"midway", 1.f, false, 3, true, 0.3f},
      {"just before the end", 1.f, false, 4, true, 0.4f},
      {"ended", 1.f, false, 6, false, 0.f},
      {"double pitch ends twice as soon", 2.f, false, 3, false, 0.f},
      {"half pitch", 0.5f, false, 8, true, 0.4f},
      {"loop wraps round", 1.f, true, 12, true, 0.2f},
      {"fast loop", 2.f, true, 4, true, 0.3f},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.what);
    src->clip = Tone(0.5f);
    src->pitch = c.pitch;
    src->loop = c.loop;
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    Frames(c.frames, 0.1f);
    EXPECT_EQ(src->isPlaying(), c.playing);
    EXPECT_NEAR(src->time(), c.time, 1e-3f);
    // All rows share one source, so it is stopped before the next row changes its settings.
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
  }
}

TEST_F(AudioFixture, ClockRunsOnRealTimeEvenWhenTheGameIsPaused) {
  src->clip = Tone(1.f);
  src->Play();
  // Stops game time but not the dt given to the engine, so five frames still move the clip by 0.5
  // s.
  Time::timeScale = 0.f;
  Frames(5, 0.1f);
  EXPECT_NEAR(src->time(), 0.5f, 1e-3f);
}

TEST_F(AudioFixture, PauseAndListenerPauseHoldTheClock) {
  src->clip = Tone(1.f);
  auto* menuClick = GameObject::Create("menu")->AddComponent<AudioSource>();
  menuClick->clip = Tone(1.f);
  // Makes this source the control: it has to keep running while the listener is paused.
  menuClick->ignoreListenerPause = true;
  src->Play();
  menuClick->Play();
  Frames(2, 0.1f);
  src->Pause();
  EXPECT_FALSE(src->isPlaying());
  Frames(3, 0.1f);
  EXPECT_NEAR(src->time(), 0.2f, 1e-3f);
  src->UnPause();
  // The source's own pause ends just as the listener's begins, so src stays at 0.2 for another
  // three frames. menuClick runs through all eight: 0.2 + 0.3 + 0.3 = 0.8.
  AudioListener::pause = true;
  Frames(3, 0.1f);
  EXPECT_NEAR(src->time(), 0.2f, 1e-3f);
  EXPECT_NEAR(menuClick->time(), 0.8f, 1e-3f);
  AudioListener::pause = false;
  Frames(1, 0.1f);
  EXPECT_NEAR(src->time(), 0.3f, 1e-3f);
}

TEST_F(AudioFixture, DeactivatingOrDestroyingStopsAndActivatingPlaysOnAwake) {
  src->clip = Tone(1.f);
  src->loop = true;
  src->Play();
  Frames(1, 0.1f);
  obj->SetActive(false);
  EXPECT_FALSE(src->isPlaying());
  src->Play();  // nothing to hear on a switched-off object
  EXPECT_FALSE(src->isPlaying());
  // Starts the clip again from 0 instead of going on from 0.1, where it was when the object was
  // switched off.
  obj->SetActive(true);  // playOnAwake
  EXPECT_TRUE(src->isPlaying());
  EXPECT_FLOAT_EQ(src->time(), 0.f);
  GameObject::Destroy(obj);
  Frames(1, 0.1f);
  EXPECT_FALSE(src->isPlaying());

  GameObject* quiet = GameObject::Create("quiet");
  // Switched off before the component is added, so that clip and playOnAwake are both set by the
  // time the object first becomes active.
  quiet->SetActive(false);
  auto* q = quiet->AddComponent<AudioSource>();
  q->clip = Tone(1.f);
  q->playOnAwake = false;
  quiet->SetActive(true);
  EXPECT_FALSE(q->isPlaying());
}

TEST_F(AudioFixture, OneShotsOverlapAndEndOnTheirOwn) {
  src->clip = Tone(2.f);
  src->Play();
  // At 0.4 s the 0.3 s clip is over and the 0.5 s one is not; at 0.6 s both are. The main clip
  // lasts 2 s and so spans the whole check.
  src->PlayOneShot(Tone(0.3f), 0.5f);
  src->PlayOneShot(Tone(0.5f));
  EXPECT_EQ(src->oneShotCount(), 2u);
  Frames(4, 0.1f);
  EXPECT_EQ(src->oneShotCount(), 1u);
  Frames(2, 0.1f);
  EXPECT_EQ(src->oneShotCount(), 0u);
  EXPECT_NEAR(src->time(), 0.6f, 1e-3f);  // the main clip was not disturbed
  // A one-shot alone counts as playing.
  src->Stop();
  src->PlayOneShot(Tone(0.3f));
  EXPECT_TRUE(src->isPlaying());
  Frames(4, 0.1f);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioFixture, SourcesOfAnUnloadedSceneAreReleased) {
  SceneManager::SetBuildList({{"Level", [](Scene&, const std::shared_ptr<void>&) {
                                 // The clip is set after the component is added, so playing on
                                 // awake has to happen later than this builder.
                                 auto* s = GameObject::Create("horn")->AddComponent<AudioSource>();
                                 s->clip = Tone(1.f);
                                 s->loop = true;
                               }, nullptr},
                              {"Menu", nullptr, nullptr}});
  SceneManager::LoadScene("Level");
  Frames(1, 0.1f);
  // From here on obj and src of the fixture are gone and must not be used.
  ASSERT_EQ(AudioSystem::sourceCount(), 1u);  // the fixture's scene went with the load
  auto* s = GameObject::Find("horn")->GetComponent<AudioSource>();
  EXPECT_TRUE(s->isPlaying());  // played on awake
  SceneManager::LoadScene("Menu");
  Frames(2, 0.1f);
  EXPECT_EQ(AudioSystem::sourceCount(), 0u);
}

TEST_F(AudioFixture, CopiesKeepSettingsButNotPlayback) {
  src->clip = Tone(1.f);
  src->volume = 0.3f;
  src->loop = true;
  // With this on, the copy could start by itself, and the test could not tell that from playback
  // being copied.
  src->playOnAwake = false;
  src->Play();
  Frames(2, 0.1f);
  GameObject* copy = GameObject::Instantiate(obj);
  auto* c = copy->GetComponent<AudioSource>();
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->volume, 0.3f);
  EXPECT_FALSE(c->isPlaying());
  EXPECT_NEAR(src->time(), 0.2f, 1e-3f);
}

// A real OpenAL device on the null backend must agree with the software clock.
TEST(AudioDevice, NullBackendAgreesWithTheClock) {
  // OpenAL reads this when it starts up, so it has to come before Install.
  setenv("ALSOFT_DRIVERS", "null", 1);
  Engine::Reset();
  Log::SetEcho(false);
  AudioSystem::Shutdown();
  AudioSystem::Install(true);
  if (!AudioSystem::hasDevice()) {
    AudioSystem::Shutdown();
    GTEST_SKIP() << "no OpenAL null device here";
  }
  // Asks OpenAL itself, not the engine, for the state. If the query fails the value stays
  // AL_INITIAL, which none of the checks below accept.
  auto state = [](const AudioSource* s) {
    ALint st = AL_INITIAL;
    alGetSourcei(s->nativeSource(), AL_SOURCE_STATE, &st);
    return st;
  };
  auto* looped = GameObject::Create("engine")->AddComponent<AudioSource>();
  looped->clip = Tone(0.5f);
  looped->loop = true;
  // One source is spatial and the other is not, so both kinds go through the device.
  looped->spatialBlend = 1.f;
  looped->Play();
  auto* once = GameObject::Create("click")->AddComponent<AudioSource>();
  once->clip = Tone(0.3f);
  once->Play();
  Engine::Frame(0.1f);
  ASSERT_NE(looped->nativeSource(), 0u);
  ASSERT_NE(once->nativeSource(), 0u);
  EXPECT_EQ(state(looped), AL_PLAYING);
  EXPECT_EQ(state(once), AL_PLAYING);
  ALint looping = AL_FALSE;
  alGetSourcei(looped->nativeSource(), AL_LOOPING, &looping);
  EXPECT_EQ(looping, AL_TRUE);

  // Two separate reasons to pause follow, first the source's own and then the listener's. Both
  // must show as AL_PAUSED on the device after the next frame.
  looped->Pause();
  Engine::Frame(0.1f);
  EXPECT_EQ(state(looped), AL_PAUSED);
  looped->UnPause();
  AudioListener::pause = true;
  Engine::Frame(0.1f);
  EXPECT_EQ(state(looped), AL_PAUSED);
  AudioListener::pause = false;
  Engine::Frame(0.1f);
  EXPECT_EQ(state(looped), AL_PLAYING);

  // The one-shot clip has run out by the clock: its voice is gone, the loop goes on.
  Engine::Frame(0.1f);
  // The click advanced in four of the five frames, since the listener's pause held it for one: 0.4
  // s against a 0.3 s clip.
  EXPECT_FALSE(once->isPlaying());
  EXPECT_EQ(once->nativeSource(), 0u);
  // Takes the loop from 0.3 to 0.8 s, past its 0.5 s end, so the device has to be playing after a
  // wrap.
  Engine::Frame(0.5f);
  EXPECT_TRUE(looped->isPlaying());
  EXPECT_EQ(state(looped), AL_PLAYING);
  looped->Stop();
  EXPECT_EQ(looped->nativeSource(), 0u);
  // OpenAL keeps an error until it is read, so a check at the end can still catch one from an
  // earlier call. It needs the context, so it comes before Shutdown.
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  Engine::Reset();
  AudioSystem::Shutdown();
  Log::SetEcho(true);
}

TEST(AudioDevice, MissingDeviceRunsSilentWithOneLine) {
  // Names a backend that does not exist, so that opening a device fails.
  setenv("ALSOFT_DRIVERS", "no_such_backend", 1);
  Engine::Reset();
  Log::SetEcho(false);
  Log::Clear();
  AudioSystem::Shutdown();
  AudioSystem::Install(true);
  if (AudioSystem::hasDevice()) {
    AudioSystem::Shutdown();
    GTEST_SKIP() << "OpenAL was set up earlier in this process with a working backend";
  }
  AudioSystem::Install(true);  // again after a reset, as the game does
  int lines = 0;
  // Compares the start and the end of the line only; the reason in brackets is free to differ.
  for (auto& l : Log::Lines())
    if (l.rfind("audio: no sound device (", 0) == 0 && l.find("); running silent") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(Log::Lines().size(), 1u);
  // The clock still runs.
  auto* s = GameObject::Create("bus")->AddComponent<AudioSource>();
  s->clip = Tone(0.2f);
  s->Play();
  Engine::Frame(0.1f);
  EXPECT_TRUE(s->isPlaying());
  // 0.1 + 0.15 is past the 0.2 s clip, so it ends without any device to report it.
  Engine::Frame(0.15f);
  EXPECT_FALSE(s->isPlaying());
  Engine::Reset();
  AudioSystem::Shutdown();
  Log::SetEcho(true);
}

namespace {
// Mean square of the 16-bit samples after the header of a WAV file OpenAL wrote.
double WavPower(const std::string& path) {
  // The result is relative to full scale, where 1 is the loudest possible. Negative values are
  // codes: -1 for no samples, -3 for a format other than 16-bit mono.
  std::ifstream f(path, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Walk the chunks to the samples: the header's size depends on the format OpenAL chose.
  size_t at = 12, start = 0;
  // Chunks start after the 12 bytes of the RIFF header. Each has a 4-byte name and a 4-byte
  // little-endian length, then its data.
  while (at + 8 <= b.size()) {
    uint32_t len = uint32_t(uint8_t(b[at + 4])) | uint32_t(uint8_t(b[at + 5])) << 8 |
                   uint32_t(uint8_t(b[at + 6])) << 16 | uint32_t(uint8_t(b[at + 7])) << 24;
    std::string id(b.begin() + long(at), b.begin() + long(at) + 4);
    // Counted from the start of the chunk, byte 10 holds the channel count and byte 22 the bits
    // per sample.
    if (id == "fmt " && (uint8_t(b[at + 22]) != 16 || uint8_t(b[at + 10]) != 1)) return -3.0;  // not 16-bit mono
    if (id == "data") {
      start = at + 8;
      break;
    }
    at += 8 + len;
  }
  // No data chunk can begin at 0, so 0 stands for "not found".
  if (!start || start >= b.size()) return -1.0;
  double sum = 0;
  size_t n = 0;
  for (size_t i = start; i + 1 < b.size(); i += 2, ++n) {
    int16_t v = static_cast<int16_t>(uint16_t(uint8_t(b[i])) | uint16_t(uint8_t(b[i + 1])) << 8);
    sum += double(v) * v;
  }
  return n ? sum / double(n) / (32768.0 * 32768.0) : -1.0;
}

// Plays a looping tone through OpenAL's file writer and returns the power of the recording. It
// gives -2 when that device is not available, which callers turn into a skip; WavPower's other
// codes make them fail.
double RenderThroughWaveDevice(const std::string& tag, float masterVolume, bool mute, float distance = 0.f) {
  std::string dir = std::string(BUSGAME_BINARY_DIR) + "/";
  std::string wav = dir + "wave_" + tag + ".wav", conf = dir + "wave_" + tag + ".conf";
  // Fixes the format to the only one WavPower accepts.
  std::ofstream(conf) << "[general]\nchannels = mono\nsample-type = int16\n[wave]\nfile = " << wav << "\n";
  // Without this a file from an earlier run would pass for a new one in the check for its
  // existence below.
  std::remove(wav.c_str());
  setenv("ALSOFT_CONF", conf.c_str(), 1);
  setenv("ALSOFT_DRIVERS", "wave", 1);
  Engine::Reset();
  Log::SetEcho(false);
  AudioSystem::Shutdown();
  AudioSystem::Install(true);
  // The wave writer names itself like any other device; what tells it apart is the file it opens.
  if (!AudioSystem::hasDevice()) return -2.0;
  AudioListener::volume = masterVolume;
  auto* s = GameObject::Create("horn")->AddComponent<AudioSource>();
  s->clip = Tone(1.f);
  s->loop = true;
  s->mute = mute;
  // Distance 0 plays flat, without any spatial effect; a greater distance makes the source fully
  // spatial.
  s->spatialBlend = distance > 0.f ? 1.f : 0.f;
  s->transform()->set_position({0.f, 0.f, distance});
  s->Play();
  // The wave device mixes in real time: give it a few tenths of a second.
  for (int i = 0; i < 30; ++i) {
    Engine::Frame(0.01f);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Engine::Reset();
  AudioSystem::Shutdown();  // closing the device finishes the file
  AudioListener::volume = 1.f;
  Log::SetEcho(true);
  if (!std::ifstream(wav)) return -2.0;  // another backend was already chosen in this process
  return WavPower(wav);
}
}  // namespace

// OpenAL's wave-file device lets a test hear what the game plays. Each case runs in its own process
// under ctest; in one process OpenAL keeps the backend it started with, and the test skips.
TEST(AudioDevice, WaveBackendHearsTheSourceAndTheMasterVolume) {
  double loud = RenderThroughWaveDevice("loud", 1.f, false);
  if (loud == -2.0) GTEST_SKIP() << "no OpenAL wave device in this process";
  ASSERT_GT(loud, 0.0) << "no samples written";
  // A 0.5-amplitude sine has a mean square of 0.125; allow for start-up silence in the file.
  EXPECT_GT(loud, 0.05);
  // Leaves little above 0.125, so a gain that is clearly over 1 fails, while the lower bound lets
  // up to about 60% of the file be silence.
  EXPECT_LT(loud, 0.13);
}

TEST(AudioDevice, WaveBackendIsSilentWhenMuted) {
  double muted = RenderThroughWaveDevice("muted", 1.f, true);
  if (muted == -2.0) GTEST_SKIP() << "no OpenAL wave device in this process";
  // The codes -1 and -3 are also below the limit that follows, so without this a missing recording
  // would pass as silence.
  ASSERT_GE(muted, 0.0) << "no samples written";
  EXPECT_LT(muted, 1e-6);
}

TEST(AudioDevice, WaveBackendIsSilentAtZeroMasterVolume) {
  double quiet = RenderThroughWaveDevice("quiet", 0.f, false);
  if (quiet == -2.0) GTEST_SKIP() << "no OpenAL wave device in this process";
  ASSERT_GE(quiet, 0.0) << "no samples written";
  EXPECT_LT(quiet, 1e-6);
}

TEST(AudioDevice, WaveBackendFadesADistantSource) {
  // Inverse distance from 1 m: at 40 m the amplitude is 1/40, the power 1/1600 of the 2D level.
  double far = RenderThroughWaveDevice("far", 1.f, false, 40.f);
  if (far == -2.0) GTEST_SKIP() << "no OpenAL wave device in this process";
  ASSERT_GE(far, 0.0) << "no samples written";
  // 0.125 / 1600 is about 0.00008, inside these bounds. The lower one tells a faded source from
  // one that is not heard at all.
  EXPECT_GT(far, 1e-6);
  EXPECT_LT(far, 2e-4);
}
