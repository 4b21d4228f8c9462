#pragma once
// Small building blocks for the game's synthesized sounds (SoundBank). Everything is deterministic:
// noise comes from our own seeded generator, never from the game's shared random source.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine::synth {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

inline size_t Samples(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }
inline double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// xorshift32: white noise in -1..1.
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
  uint32_t bits() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  float next() { return static_cast<float>(bits()) / 2147483648.f - 1.f; }
  float uniform(float lo, float hi) { return lo + (hi - lo) * (static_cast<float>(bits()) / 4294967296.f); }
};

// Second-order filter (the well-known cookbook forms), transposed direct form II.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  enum Kind { LowPass, HighPass, BandPass };
  Biquad() = default;
  Biquad(Kind k, double freq, double q) { Set(k, freq, q); }
  void Set(Kind k, double freq, double q) {
    freq = std::fmin(std::fmax(freq, 10.0), kRate * 0.45);
    double w = kTau * freq / kRate, c = std::cos(w), al = std::sin(w) / (2.0 * q);
    double a0 = 1.0 + al;
    switch (k) {
      case LowPass: b0 = (1 - c) / 2; b1 = 1 - c; b2 = (1 - c) / 2; break;
      case HighPass: b0 = (1 + c) / 2; b1 = -(1 + c); b2 = (1 + c) / 2; break;
      case BandPass: b0 = al; b1 = 0; b2 = -al; break;  // 0 dB at the centre
    }
    a1 = -2 * c;
    a2 = 1 - al;
    b0 /= a0; b1 /= a0; b2 /= a0; a1 /= a0; a2 /= a0;
  }
  float run(float x) {
    double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return static_cast<float>(y);
  }
};

// Band-limited sawtooth and square by polyBLEP, for tones whose pitch moves.
struct Osc {
  double phase = 0;  // 0..1
  static double Blep(double t, double dt) {
    if (t < dt) { t /= dt; return t + t - t * t - 1.0; }
    if (t > 1.0 - dt) { t = (t - 1.0) / dt; return t * t + t + t + 1.0; }
    return 0.0;
  }
  float saw(double freq) {
    double dt = freq / kRate;
    double v = 2.0 * phase - 1.0 - Blep(phase, dt);
    phase += dt;
    phase -= std::floor(phase);
    return static_cast<float>(v);
  }
  float square(double freq) {
    double dt = freq / kRate;
    double v = (phase < 0.5 ? 1.0 : -1.0) + Blep(phase, dt) - Blep(std::fmod(phase + 0.5, 1.0), dt);
    phase += dt;
    phase -= std::floor(phase);
    return static_cast<float>(v);
  }
  float sine(double freq) {
    double v = std::sin(kTau * phase);
    phase += freq / kRate;
    phase -= std::floor(phase);
    return static_cast<float>(v);
  }
};

// Attack / decay to sustain / release, in seconds; `held` is how long the note is held.
inline float Adsr(double t, double held, double a, double d, double s, double r) {
  if (t < 0) return 0.f;
  double v;
  if (t < a) v = t / a;
  else if (t < a + d) v = 1.0 - (1.0 - s) * (t - a) / d;
  else v = s;
  if (t > held) {
    double level = held < a ? held / a : (held < a + d ? 1.0 - (1.0 - s) * (held - a) / d : s);
    v = level * std::fmax(0.0, 1.0 - (t - held) / r);
  }
  return static_cast<float>(v);
}

// Scales so the loudest sample sits at `peak`.
inline void Normalize(std::vector<float>& buf, float peak) {
  float m = 0.f;
  for (float v : buf) m = std::fmax(m, std::fabs(v));
  if (m <= 0.f) return;
  float g = peak / m;
  for (float& v : buf) v *= g;
}

// A loop made of events: whatever rings past the end is added onto the start, then cut to length.
inline void FoldTail(std::vector<float>& buf, size_t loopLen) {
  for (size_t i = loopLen; i < buf.size(); ++i) buf[i % loopLen] += buf[i];
  buf.resize(loopLen);
}

// A loop of a continuous signal rendered `fade` samples too long: the overhang fades into the start,
// so the last sample runs straight into the first. Equal power for uncorrelated material (noise).
inline void CrossfadeLoop(std::vector<float>& buf, size_t loopLen, bool equalPower) {
  size_t fade = buf.size() - loopLen;
  for (size_t i = 0; i < fade; ++i) {
    double x = static_cast<double>(i) / static_cast<double>(fade);
    double in = equalPower ? std::sin(x * kTau / 4) : x;
    double out = equalPower ? std::cos(x * kTau / 4) : 1.0 - x;
    buf[i] = static_cast<float>(buf[i] * in + buf[loopLen + i] * out);
  }
  buf.resize(loopLen);
}

// Short fades at both ends, so one-off sounds start and stop without a click.
inline void FadeEdges(std::vector<float>& buf, double inSeconds, double outSeconds) {
  size_t a = std::min(buf.size(), Samples(inSeconds)), b = std::min(buf.size(), Samples(outSeconds));
  for (size_t i = 0; i < a; ++i) buf[i] *= static_cast<float>(i) / static_cast<float>(a);
  for (size_t i = 0; i < b; ++i) buf[buf.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(b);
}

}  // namespace engine::synth
