#pragma once
// A sound in memory: mono PCM at a sample rate. The game's own sounds come from SoundBank.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // Float samples in -1..1.
  AudioClip(std::string name, int sampleRate, std::vector<float> samples);
  // 16-bit samples, kept as floats so every clip mixes the same way.
  static std::shared_ptr<AudioClip> FromPCM16(std::string name, int sampleRate, const std::vector<int16_t>& pcm);
  static std::shared_ptr<AudioClip> FromFloat(std::string name, int sampleRate, std::vector<float> samples);
  // A clip of `count` samples that `load` reads on first use of data() (sounds from the pack, which
  // a run without a sound device never plays). `load` must return `count` samples.
  static std::shared_ptr<AudioClip> Deferred(std::string name, int sampleRate, size_t count,
                                             std::function<std::vector<float>()> load);

  const std::string& name() const { return name_; }
  int frequency() const { return sampleRate_; }  // samples per second
  int channels() const { return 1; }
  int samples() const { return static_cast<int>(count_); }
  float length() const;  // seconds
  const std::vector<float>& data() const;
  // Lets the samples in memory go when they can be read again (a clip from the pack); the sound
  // system calls it once the clip is in the device's buffer. True when they were let go.
  bool ReleaseSamples() const;
  std::vector<int16_t> ToPCM16() const;
  // Unique for the life of the program, so caches never mistake a new clip for a freed one.
  uint64_t serial() const { return serial_; }

  // A 16-bit mono WAV file; false when the file cannot be written.
  bool WriteWav(const std::string& path) const;

 private:
  std::string name_;
  int sampleRate_;
  mutable std::vector<float> data_;
  size_t count_;
  std::function<std::vector<float>()> load_;
  mutable bool loaded_ = false;  // the samples from load_ are in data_
  mutable std::mutex loadLock_;
  uint64_t serial_;
};

}  // namespace engine
