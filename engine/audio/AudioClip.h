#pragma once
// A sound in memory: mono PCM at a sample rate. The game's own sounds come from SoundBank.
#include <cstdint>
#include <memory>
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

  const std::string& name() const { return name_; }
  int frequency() const { return sampleRate_; }  // samples per second
  int channels() const { return 1; }
  int samples() const { return static_cast<int>(data_.size()); }
  float length() const;  // seconds
  const std::vector<float>& data() const { return data_; }
  std::vector<int16_t> ToPCM16() const;
  // Unique for the life of the program, so caches never mistake a new clip for a freed one.
  uint64_t serial() const { return serial_; }

  // A 16-bit mono WAV file; false when the file cannot be written.
  bool WriteWav(const std::string& path) const;

 private:
  std::string name_;
  int sampleRate_;
  std::vector<float> data_;
  uint64_t serial_;
};

}  // namespace engine
