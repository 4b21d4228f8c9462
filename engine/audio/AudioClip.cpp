/*
 * Keeps a clip's samples as floats, present from the start or fetched by a loader when data()
 * first needs them, and turns them into 16-bit PCM for the sound device and for WAV files. ToPCM16
 * goes through data(), so exporting also triggers the load. ReleaseSamples drops loaded samples
 * again, while count_ keeps the length known throughout.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>

namespace engine {
namespace {
std::atomic<uint64_t> g_serial{1};

void Put16(std::ofstream& f, uint16_t v) {
  char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  f.write(b, 2);
}
void Put32(std::ofstream& f, uint32_t v) {
  Put16(f, static_cast<uint16_t>(v & 0xffff));
  Put16(f, static_cast<uint16_t>(v >> 16));
}
}  // namespace

// count_ reads data_ after the move, which works because the class declares data_ before count_.
// The rate is at least 1, so length() can divide by it.
AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)),
      sampleRate_(std::max(1, sampleRate)),
      data_(std::move(samples)),
      count_(data_.size()),
      serial_(g_serial++) {}

std::shared_ptr<AudioClip> AudioClip::Deferred(std::string name, int sampleRate, size_t count,
                                               std::function<std::vector<float>()> load) {
  auto clip = std::make_shared<AudioClip>(std::move(name), sampleRate, std::vector<float>{});
  clip->count_ = count;
  clip->load_ = std::move(load);
  return clip;
}

// The lock is held while load_ runs, so the loader must not call data() on the same clip. The
// returned reference outlives the lock and must not be in use when ReleaseSamples empties the
// vector.
const std::vector<float>& AudioClip::data() const {
  std::lock_guard<std::mutex> lock(loadLock_);
  if (load_ && !loaded_) {
    loaded_ = true;
    data_ = load_();
    data_.resize(count_, 0.f);  // the promised length, whatever the reader managed
  }
  return data_;
}

bool AudioClip::ReleaseSamples() const {
  std::lock_guard<std::mutex> lock(loadLock_);
  // Clips built from samples never set loaded_, so theirs are kept: no loader could bring them
  // back.
  if (!loaded_) return false;
  loaded_ = false;
  // Swapping with an empty vector frees the memory; clear() would keep the capacity.
  std::vector<float>().swap(data_);
  return true;
}

std::shared_ptr<AudioClip> AudioClip::FromPCM16(std::string name, int sampleRate, const std::vector<int16_t>& pcm) {
  std::vector<float> f(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) f[i] = static_cast<float>(pcm[i]) / 32768.f;
  return std::make_shared<AudioClip>(std::move(name), sampleRate, std::move(f));
}

std::shared_ptr<AudioClip> AudioClip::FromFloat(std::string name, int sampleRate, std::vector<float> samples) {
  return std::make_shared<AudioClip>(std::move(name), sampleRate, std::move(samples));
}

float AudioClip::length() const { return static_cast<float>(count_) / static_cast<float>(sampleRate_); }

std::vector<int16_t> AudioClip::ToPCM16() const {
  const std::vector<float>& d = data();
  std::vector<int16_t> out(d.size());
  for (size_t i = 0; i < d.size(); ++i) {
    float v = std::clamp(d[i], -1.f, 1.f);
    out[i] = static_cast<int16_t>(std::lround(v * 32767.f));
  }
  return out;
}

bool AudioClip::WriteWav(const std::string& path) const {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  std::vector<int16_t> pcm = ToPCM16();
  uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  f.write("RIFF", 4);
  // Counts the bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data header,
  // then the samples; 100 samples give 236.
  Put32(f, 36 + dataBytes);
  f.write("WAVE", 4);
  f.write("fmt ", 4);
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, 1);  // mono
  Put32(f, static_cast<uint32_t>(sampleRate_));
  Put32(f, static_cast<uint32_t>(sampleRate_ * 2));
  Put16(f, 2);
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, dataBytes);
  for (int16_t s : pcm) Put16(f, static_cast<uint16_t>(s));
  return static_cast<bool>(f);
}

}  // namespace engine
