#include "engine/audio/SoundBank.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

using namespace synth;
using Buffer = std::vector<float>;

double T(size_t i) { return static_cast<double>(i) / kRate; }

// ---- vehicles ----

// Engine idle: harmonics of a 20 Hz four-stroke cycle with the firing harmonics (every fourth, so
// 80, 160, 240 Hz...) in phase, which makes the pulses; the uneven cylinders give the lumpy low end.
// Every partial repeats a whole number of times in the second, so the loop is seamless, and the
// source's pitch shifts it with revs.
Buffer Engine() {
  const size_t n = Samples(1.0), fade = Samples(0.1);
  Noise rnd(11);
  Buffer tone(n, 0.f);
  const int partials = 60;
  std::vector<double> amp(partials + 1), phase(partials + 1);
  for (int k = 1; k <= partials; ++k) {
    double f = 20.0 * k;
    double tilt = 1.0 / std::pow(k, 0.6) / (1.0 + std::pow(f / 500.0, 2.0));
    bool firing = k % 4 == 0;
    amp[static_cast<size_t>(k)] = tilt * (firing ? 2.5 : 0.6);
    phase[static_cast<size_t>(k)] = firing ? 0.0 : rnd.uniform(0.f, static_cast<float>(kTau));
  }
  for (size_t i = 0; i < n; ++i) {
    double t = T(i), v = 0;
    for (int k = 1; k <= partials; ++k)
      v += amp[static_cast<size_t>(k)] * std::cos(kTau * 20.0 * k * t + phase[static_cast<size_t>(k)]);
    tone[i] = static_cast<float>(v);
  }
  Normalize(tone, 1.f);
  // Breath of the exhaust: low noise pulsing with the firing.
  Buffer noise(n + fade);
  Biquad lp(Biquad::LowPass, 700, 0.7);
  for (size_t i = 0; i < noise.size(); ++i) {
    double pulse = 0.5 + 0.5 * std::cos(kTau * 80.0 * T(i));
    noise[i] = lp.run(rnd.next()) * static_cast<float>(pulse * pulse);
  }
  CrossfadeLoop(noise, n, true);
  Normalize(noise, 1.f);
  Buffer out(n);
  for (size_t i = 0; i < n; ++i) out[i] = std::tanh(1.6f * (0.85f * tone[i] + 0.2f * noise[i]));
  Normalize(out, 0.8f);
  return out;
}

// Tyre squeal: a resonant whine with vibrato over band-passed hiss, fluttering.
Buffer Skid() {
  const size_t n = Samples(1.0), fade = Samples(0.1);
  Buffer tone(n);
  for (size_t i = 0; i < n; ++i) {
    double t = T(i);
    // 1000 Hz with 6 Hz vibrato of +-40 Hz, written as its phase so that it closes at 1 s.
    double ph = kTau * 1000.0 * t + (40.0 / 6.0) * std::sin(kTau * 6.0 * t);
    double ph2 = kTau * 1370.0 * t + (55.0 / 6.0) * std::sin(kTau * 6.0 * t + 1.0);
    double v = std::sin(ph) + 0.35 * std::sin(2 * ph) + 0.15 * std::sin(3 * ph) + 0.4 * std::sin(ph2);
    double flutter = 1.0 + 0.25 * std::sin(kTau * 11.0 * t);
    tone[i] = static_cast<float>(v * flutter);
  }
  Normalize(tone, 1.f);
  Buffer hiss(n + fade);
  Noise rnd(23);
  Biquad bp(Biquad::BandPass, 2500, 1.5), bp2(Biquad::BandPass, 2500, 1.5);
  for (float& v : hiss) v = bp2.run(bp.run(rnd.next()));
  CrossfadeLoop(hiss, n, true);
  Normalize(hiss, 1.f);
  Buffer out(n);
  for (size_t i = 0; i < n; ++i) out[i] = 0.7f * tone[i] + 0.35f * hiss[i];
  Normalize(out, 0.8f);
  return out;
}

// An impact: a crunch of noise, a low thump falling in pitch, a ring of bent metal and some debris.
Buffer Crash(uint32_t seed, double seconds, double thumpHz, double ringHz, double debris) {
  const size_t n = Samples(seconds);
  Buffer out(n, 0.f);
  Noise rnd(seed);
  Biquad hp(Biquad::HighPass, 250, 0.7), crunchLp(Biquad::LowPass, 3500, 0.7);
  Biquad debrisBp(Biquad::BandPass, 3000, 2.0);
  const double ringRatio[] = {1.0, 2.76, 5.40, 8.93};
  double ringPhase[4] = {0, 0, 0, 0}, thumpPhase = 0;
  double grain = 0;  // current debris grain envelope
  for (size_t i = 0; i < n; ++i) {
    double t = T(i);
    double crunch = crunchLp.run(hp.run(rnd.next())) * std::exp(-t / 0.07);
    double f = 38.0 + (thumpHz - 38.0) * std::exp(-t / 0.08);
    thumpPhase += kTau * f / kRate;
    double thump = std::sin(thumpPhase) * std::exp(-t / 0.16);
    double ring = 0;
    for (int k = 0; k < 4; ++k) {
      ringPhase[k] += kTau * ringHz * ringRatio[k] / kRate;
      ring += std::sin(ringPhase[k]) * std::exp(-t / (0.45 / (1 + k))) / (1 + k);
    }
    // Debris: bits falling for the first half second, fewer as it settles.
    if (t < 0.6 && rnd.uniform(0.f, 1.f) < debris * (1.0 - t / 0.6) / kRate * 60.0) grain = 1.0;
    grain *= 0.9985;
    double bits = debrisBp.run(rnd.next()) * grain;
    out[i] = static_cast<float>(1.0 * crunch + 1.1 * thump + 0.35 * ring + 0.5 * bits);
  }
  FadeEdges(out, 0.002, 0.08);
  Normalize(out, 0.95f);
  return out;
}

// The bus horn held down: a sawtooth at 300 Hz and a square at 370 Hz, slightly growling. Both
// close on whole cycles in the second; the player's press and release shape it with the volume.
Buffer Horn() {
  const size_t n = Samples(1.0);
  Buffer out(n);
  for (size_t i = 0; i < n; ++i) {
    double t = T(i), v = 0;
    for (int k = 1; k * 300.0 < 9000.0; ++k) {
      double taper = 1.0 / (1.0 + std::pow(k * 300.0 / 2500.0, 2.0));
      // Odd partials flipped: the saw's edge falls mid-cycle, so the loop starts on a smooth stretch.
      v += (k % 2 ? -1.0 : 1.0) * std::sin(kTau * 300.0 * k * t) / k * taper;
    }
    for (int k = 1; k * 370.0 < 9000.0; k += 2) {
      double taper = 1.0 / (1.0 + std::pow(k * 370.0 / 2500.0, 2.0));
      v += 0.8 * std::cos(kTau * 370.0 * k * t) * (k % 4 == 1 ? 1.0 : -1.0) / k * taper;
    }
    double wobble = 1.0 + 0.06 * std::sin(kTau * 5.0 * t);
    out[i] = static_cast<float>(std::tanh(1.4 * v * wobble));
  }
  Normalize(out, 0.8f);
  return out;
}

// One wiper sweep per 1.2 s: a swish of band-passed noise whose colour follows the blade, and the
// soft knock of the rubber turning at the end.
Buffer Wiper() {
  const size_t n = Samples(1.2);
  Buffer out(n + Samples(0.2), 0.f);
  Noise rnd(31);
  Biquad bp;
  double knockPhase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = T(i), v = 0;
    if (t > 0.1 && t < 0.65) {
      double x = (t - 0.1) / 0.55;
      double env = std::pow(std::sin(x * kTau / 2), 2.0);
      bp.Set(Biquad::BandPass, 1200.0 + 1300.0 * std::sin(x * kTau / 2), 1.2);
      v += bp.run(rnd.next()) * env * 1.4;
    }
    if (t > 0.66) {
      double k = t - 0.66;
      knockPhase += kTau * 95.0 / kRate;
      v += 0.5 * std::sin(knockPhase) * std::exp(-k / 0.03) * std::fmin(1.0, k / 0.002);
    }
    out[i] = static_cast<float>(v);
  }
  FoldTail(out, n);
  Normalize(out, 0.7f);
  return out;
}

// The indicator relay: tick, then a lower tock, 0.4 s apart.
Buffer Indicator() {
  const size_t n = Samples(0.8);
  Buffer out(n, 0.f);
  Noise rnd(41);
  auto click = [&](double at, double hz, double body, float gain) {
    size_t s = Samples(at);
    for (size_t i = 0; i < Samples(0.05) && s + i < n; ++i) {
      double t = T(i);
      double env = std::exp(-t / 0.004) * std::fmin(1.0, t / 0.0003);
      double snap = (std::sin(kTau * hz * t) + 0.6 * rnd.next() * std::exp(-t / 0.001)) * env;
      double knock = 0.5 * std::sin(kTau * body * t) * std::exp(-t / 0.012) * std::fmin(1.0, t / 0.0005);
      out[s + i] += gain * static_cast<float>(snap + knock);
    }
  };
  click(0.01, 2600, 420, 1.f);
  click(0.41, 1900, 330, 0.85f);
  Normalize(out, 0.8f);
  return out;
}

// A train passing at 25 m/s, 15 m away, nearest at 3 s: two horn blasts on a minor chord and the
// rumble and rail-joint clatter of the wheels, all bent by the Doppler shift as it goes by.
Buffer Train() {
  const double seconds = 6.0, speed = 25.0, dist = 15.0, nearest = 3.0, c = 343.0;
  const size_t n = Samples(seconds);
  Buffer out(n, 0.f);
  Noise rnd(53);
  Osc horn[3];
  const double chord[3] = {311.13, 369.99, 466.16};
  Osc hum;
  Biquad rumbleLp, clackBp(Biquad::BandPass, 900, 1.5), hornLp(Biquad::LowPass, 2200, 0.7);
  double clack = 0;
  double nextJoint = 0.0;
  for (size_t i = 0; i < n; ++i) {
    double t = T(i);
    double x = speed * (t - nearest), r = std::sqrt(x * x + dist * dist);
    double radial = speed * x / r;  // > 0 going away
    double doppler = c / (c + radial);
    double gain = dist / r;
    double blast = Adsr(t - 0.9, 0.9, 0.06, 0.1, 0.9, 0.15) + Adsr(t - 2.05, 1.15, 0.06, 0.1, 0.9, 0.25);
    double h = 0;
    for (int k = 0; k < 3; ++k) h += horn[k].saw(chord[k] * doppler);
    h = hornLp.run(static_cast<float>(h));
    rumbleLp.Set(Biquad::LowPass, 180.0 * doppler * doppler, 0.8);
    double rumble = rumbleLp.run(rnd.next()) * 2.5 + 0.5 * hum.saw(48.0 * doppler);
    // Rail joints every 12 m; each bogie pair clacks twice.
    if (t >= nextJoint) {
      clack = 1.0;
      nextJoint += (std::fmod(t, 0.96) < 0.48) ? 0.12 : 0.36;
    }
    clack *= 0.9993;
    double clatter = clackBp.run(rnd.next()) * clack;
    double v = gain * (0.45 * h * blast + 0.9 * rumble + 0.6 * clatter);
    out[i] = static_cast<float>(v);
  }
  FadeEdges(out, 0.3, 0.5);
  Normalize(out, 0.9f);
  return out;
}

// The interface button: a short bright tick.
Buffer Click() {
  const size_t n = Samples(0.06);
  Buffer out(n);
  Noise rnd(61);
  for (size_t i = 0; i < n; ++i) {
    double t = T(i);
    double v = std::sin(kTau * 1800 * t) * std::exp(-t / 0.006) + 0.3 * std::sin(kTau * 3600 * t) * std::exp(-t / 0.003) +
               0.2 * rnd.next() * std::exp(-t / 0.0008);
    out[i] = static_cast<float>(v * std::fmin(1.0, t / 0.0005));
  }
  FadeEdges(out, 0.0, 0.01);
  Normalize(out, 0.8f);
  return out;
}

// Town ambience, 8 s: a bed of low noise, engines idling and pulling away in the distance, a car
// going by, and two far-off horns.
Buffer Traffic() {
  const double seconds = 8.0;
  const size_t n = Samples(seconds), fade = Samples(0.3);
  Noise rnd(71);
  // Noise bed: rendered long and crossfaded into itself.
  Buffer bed(n + fade);
  Biquad lp(Biquad::LowPass, 350, 0.7), hiss(Biquad::BandPass, 2000, 0.8);
  for (float& v : bed) v = lp.run(rnd.next()) * 1.4f + hiss.run(rnd.next()) * 0.12f;
  CrossfadeLoop(bed, n, true);
  // Distant engines: each hums on a frequency that closes on whole cycles in 8 s, swelling and
  // drifting with slow cycles that divide 8 s too.
  Buffer engines(n, 0.f);
  const double base[4] = {45.0, 52.5, 61.25, 70.125};
  for (int e = 0; e < 4; ++e) {
    int m = e + 1;
    double depth = 3.0 + e;
    for (size_t i = 0; i < n; ++i) {
      double t = T(i);
      double ph = kTau * base[e] * t - depth * seconds / m * std::cos(kTau * m * t / seconds);
      double swell = 0.55 + 0.45 * std::sin(kTau * m * t / seconds + e * 1.7);
      double v = std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.3 * std::sin(3 * ph) + 0.15 * std::sin(4 * ph);
      engines[i] += static_cast<float>(v * swell * swell * 0.25);
    }
  }
  // Events: a car passing and two horns; anything ringing past the end folds onto the start.
  Buffer events(n + Samples(1.0), 0.f);
  Biquad whoosh;
  for (size_t i = 0; i < Samples(2.4); ++i) {
    double x = T(i) / 2.4;
    double env = std::pow(std::sin(x * kTau / 2), 3.0);
    whoosh.Set(Biquad::BandPass, 500 + 700 * env, 0.9);
    events[Samples(3.2) + i] += static_cast<float>(whoosh.run(rnd.next()) * env * 1.3);
  }
  auto honk = [&](double at, double dur, double f1, double f2) {
    for (size_t i = 0; i < Samples(dur + 0.1); ++i) {
      double t = T(i);
      double env = Adsr(t, dur, 0.02, 0.05, 0.8, 0.08);
      double v = 0;
      for (int k = 1; k <= 4; ++k) v += (std::sin(kTau * f1 * k * t) + std::sin(kTau * f2 * k * t)) / (k * k);
      events[Samples(at) + i] += static_cast<float>(0.18 * v * env);
    }
  };
  honk(1.6, 0.35, 415, 520);
  honk(5.9, 0.15, 350, 440);
  honk(6.15, 0.22, 350, 440);
  FoldTail(events, n);
  Buffer out(n);
  for (size_t i = 0; i < n; ++i) out[i] = bed[i] * 0.45f + engines[i] * 0.6f + events[i];
  Normalize(out, 0.7f);
  return out;
}

// ---- music ----

struct Note {
  double beat, beats;
  int midi;
};

enum class Timbre { Lead, Bass, Stab, Arp };

// Adds one note with its own envelope; tones are additive so they are in tune and alias-free.
void AddNote(Buffer& buf, double start, double dur, double freq, float amp, Timbre timbre) {
  double a, d, s, r;
  switch (timbre) {
    case Timbre::Lead: a = 0.01, d = 0.15, s = 0.6, r = 0.12; break;
    case Timbre::Bass: a = 0.005, d = 0.12, s = 0.5, r = 0.06; break;
    case Timbre::Stab: a = 0.004, d = 0.08, s = 0.2, r = 0.05; break;
    case Timbre::Arp: a = 0.003, d = 0.3, s = 0.0, r = 0.1; break;
  }
  size_t s0 = Samples(start), len = Samples(dur + r + 0.01);
  for (size_t i = 0; i < len && s0 + i < buf.size(); ++i) {
    double t = T(i);
    double env = Adsr(t, dur, a, d, s, r);
    if (env <= 0) continue;
    double ph = kTau * freq * t, v = 0;
    switch (timbre) {
      case Timbre::Lead:  // a soft square with gentle vibrato after the attack
        ph += 0.012 * std::fmin(1.0, t / 0.3) * std::sin(kTau * 5.5 * t) * freq / 5.5;
        v = std::sin(ph) + 0.3 * std::sin(3 * ph) + 0.12 * std::sin(5 * ph) + 0.2 * std::sin(2 * ph);
        break;
      case Timbre::Bass: v = std::sin(ph) + 0.35 * std::sin(2 * ph) + 0.1 * std::sin(3 * ph); break;
      case Timbre::Stab: v = std::sin(ph) + 0.25 * std::sin(3 * ph) + 0.1 * std::sin(5 * ph); break;
      case Timbre::Arp:  // bell-like pluck
        v = std::sin(ph) + 0.3 * std::sin(2 * ph) * std::exp(-t / 0.08) + 0.15 * std::sin(4 * ph) * std::exp(-t / 0.04);
        break;
    }
    buf[s0 + i] += static_cast<float>(amp * env * v);
  }
}

void Kick(Buffer& buf, double at, float amp) {
  size_t s0 = Samples(at);
  double ph = 0;
  for (size_t i = 0; i < Samples(0.35) && s0 + i < buf.size(); ++i) {
    double t = T(i);
    ph += kTau * (48.0 + 110.0 * std::exp(-t / 0.03)) / kRate;
    buf[s0 + i] += static_cast<float>(amp * std::sin(ph) * std::exp(-t / 0.11) * std::fmin(1.0, t / 0.001));
  }
}

void Snare(Buffer& buf, double at, float amp, Noise& rnd) {
  size_t s0 = Samples(at);
  Biquad bp(Biquad::BandPass, 1800, 0.7);
  for (size_t i = 0; i < Samples(0.25) && s0 + i < buf.size(); ++i) {
    double t = T(i);
    double v = bp.run(rnd.next()) * 1.6 * std::exp(-t / 0.06) + 0.5 * std::sin(kTau * 190 * t) * std::exp(-t / 0.04);
    buf[s0 + i] += static_cast<float>(amp * v * std::fmin(1.0, t / 0.001));
  }
}

void Hat(Buffer& buf, double at, float amp, double decay, Noise& rnd) {
  size_t s0 = Samples(at);
  Biquad hp(Biquad::HighPass, 7000, 0.7);
  for (size_t i = 0; i < Samples(decay * 6) && s0 + i < buf.size(); ++i) {
    double t = T(i);
    buf[s0 + i] += static_cast<float>(amp * hp.run(rnd.next()) * std::exp(-t / decay) * std::fmin(1.0, t / 0.0005));
  }
}

// A song: chords per bar (root and triad as MIDI notes) with a melody, rendered with the drums,
// folded into a seamless loop.
struct Song {
  double bpm;
  std::vector<std::vector<int>> chords;  // per bar: root (bass octave) then the triad
  std::vector<Note> melody;              // beats from the start of the song
  bool busy;                             // the level's driving beat, else the menu's relaxed one
};

Buffer Render(const Song& song, uint32_t seed) {
  const double beat = 60.0 / song.bpm;
  const int bars = static_cast<int>(song.chords.size());
  const size_t n = Samples(bars * 4 * beat);
  Buffer buf(n + Samples(1.0), 0.f);
  Noise rnd(seed);
  for (int b = 0; b < bars; ++b) {
    const auto& ch = song.chords[static_cast<size_t>(b)];
    double bar = b * 4 * beat;
    for (int e = 0; e < 8; ++e) {  // eighth notes
      double at = bar + e * beat / 2;
      if (song.busy) {
        int note = ch[0] + ((e % 2) ? 12 : 0);
        AddNote(buf, at, beat * 0.4, Midi(note), 0.42f, Timbre::Bass);
        if (e % 2) for (size_t k = 1; k < ch.size(); ++k) AddNote(buf, at, beat * 0.3, Midi(ch[k]), 0.1f, Timbre::Stab);
        Hat(buf, at, e % 2 ? 0.12f : 0.07f, 0.025, rnd);
      } else {
        if (e % 4 == 0) AddNote(buf, at, beat * 1.8, Midi(ch[0]), 0.4f, Timbre::Bass);
        const int order[8] = {1, 2, 3, 2, 1, 2, 3, 2};
        AddNote(buf, at, beat * 0.45, Midi(ch[static_cast<size_t>(order[e])] + 12), 0.12f, Timbre::Arp);
        if (e % 2 == 0) Hat(buf, at, 0.06f, 0.02, rnd);
      }
    }
    for (int q = 0; q < 4; ++q) {
      double at = bar + q * beat;
      if (song.busy) {
        if (q % 2 == 0) Kick(buf, at, 0.75f);
        if (q % 2 == 1) Snare(buf, at, 0.35f, rnd);
      } else {
        if (q == 0) Kick(buf, at, 0.6f);
        if (q == 2) Snare(buf, at, 0.2f, rnd);
      }
    }
    if (song.busy && b % 2 == 1) Kick(buf, bar + 2.5 * beat, 0.55f);
  }
  for (const Note& m : song.melody) AddNote(buf, m.beat * beat, m.beats * beat * 0.92, Midi(m.midi), 0.28f, Timbre::Lead);
  FoldTail(buf, n);
  Normalize(buf, 0.85f);
  return buf;
}

// MIDI numbers, for reading the tunes below.
enum : int { C2 = 36, D2 = 38, E2 = 40, F2 = 41, G2 = 43, A2 = 45, B2 = 47,
             C4 = 60, D4 = 62, E4 = 64, F4 = 65, Fs4 = 66, G4 = 67, A4 = 69, B4 = 71,
             C5 = 72, D5 = 74, E5 = 76, F5 = 77, Fs5 = 78, G5 = 79, A5 = 81, B5 = 83,
             C6 = 84, D6 = 86, E6 = 88 };

// Driving music: C G Am F, C G F G at 128 BPM, 8 bars (15 s).
Buffer MusicLevel() {
  Song s;
  s.bpm = 128;
  s.busy = true;
  s.chords = {{C2, C4, E4, G4}, {G2, B4 - 12, D4, G4}, {A2, A4 - 12, C4, E4}, {F2, F4 - 12, A4 - 12, C4},
              {C2, C4, E4, G4}, {G2, B4 - 12, D4, G4}, {F2, F4 - 12, A4 - 12, C4}, {G2, B4 - 12, D4, G4}};
  auto bar = [&](int b, std::vector<Note> notes) {
    for (Note& x : notes) s.melody.push_back({b * 4 + x.beat, x.beats, x.midi});
  };
  bar(0, {{0, 1, E5}, {1, 1, G5}, {2, 1.5, C6}, {3.5, 0.5, B5}});
  bar(1, {{0, 1, B5}, {1, 1, G5}, {2, 1, D5}, {3, 1, G5}});
  bar(2, {{0, 1.5, C6}, {1.5, 0.5, B5}, {2, 1, A5}, {3, 1, E5}});
  bar(3, {{0, 1, F5}, {1, 1, A5}, {2, 1, C6}, {3, 1, A5}});
  bar(4, {{0, 0.5, G5}, {0.5, 0.5, E5}, {1, 1, G5}, {2, 1, C6}, {3, 1, E6}});
  bar(5, {{0, 1.5, D6}, {1.5, 0.5, B5}, {2, 2, G5}});
  bar(6, {{0, 1, A5}, {1, 1, C6}, {2, 1, F5}, {3, 1, A5}});
  bar(7, {{0, 1, G5}, {1, 1, B5}, {2, 1, D6}, {3, 0.5, B5}, {3.5, 0.5, D5}});
  return Render(s, 81);
}

// Menu music: G Em C D at 100 BPM with a plucked arpeggio, 4 bars (9.6 s).
Buffer MusicMenu() {
  Song s;
  s.bpm = 100;
  s.busy = false;
  s.chords = {{G2, G4 - 12, B4 - 12, D4}, {E2, E4 - 12, G4 - 12, B4 - 12}, {C2 + 12, C4, E4, G4 - 12}, {D2, D4, Fs4, A4 - 12}};
  auto bar = [&](int b, std::vector<Note> notes) {
    for (Note& x : notes) s.melody.push_back({b * 4 + x.beat, x.beats, x.midi});
  };
  bar(0, {{0, 1, B4}, {1, 1, D5}, {2, 2, G5}});
  bar(1, {{0, 1, G5}, {1, 1, E5}, {2, 1, B4}, {3, 1, E5}});
  bar(2, {{0, 1.5, E5}, {1.5, 0.5, D5}, {2, 1, C5}, {3, 1, E5}});
  bar(3, {{0, 1, Fs5}, {1, 1, A5}, {2, 1, D5}, {3, 0.5, Fs5}, {3.5, 0.5, A5}});
  return Render(s, 91);
}

// ---- voices and jingles ----

// Children chattering, then cheering together: pulse-train voices through vowel formant filters.
Buffer Children() {
  const double seconds = 2.8;
  const size_t n = Samples(seconds);
  Buffer out(n, 0.f);
  Noise rnd(101);
  struct Vowel {
    double f1, f2, f3;
  };
  const Vowel vowels[] = {{1000, 1700, 3300}, {450, 3200, 3900}, {700, 2600, 3600}, {600, 1100, 3200}, {480, 1150, 3000}};
  for (int child = 0; child < 6; ++child) {
    Osc glottis;
    Biquad f[3];
    double t = 0.05 + 0.09 * child;
    double pitch = 270.0 + 25.0 * child + rnd.uniform(-10, 10);
    // Chatter: syllables with small gaps until the cheer.
    while (t < 1.7) {
      double dur = rnd.uniform(0.09f, 0.22f);
      const Vowel& v = vowels[rnd.bits() % 5];
      double rise = rnd.uniform(-0.25f, 0.35f);
      for (int k = 0; k < 3; ++k) f[k].Set(Biquad::BandPass, (&v.f1)[k] * rnd.uniform(0.95f, 1.1f), 6.0 + 2 * k);
      size_t s0 = Samples(t);
      for (size_t i = 0; i < Samples(dur) && s0 + i < n; ++i) {
        double x = T(i) / dur;
        double f0 = pitch * (1.0 + rise * x - 0.5 * rise * x * x);
        double src = glottis.saw(f0) + 0.15 * rnd.next();
        double y = f[0].run(static_cast<float>(src)) + 0.6 * f[1].run(static_cast<float>(src)) +
                   0.25 * f[2].run(static_cast<float>(src));
        out[s0 + i] += static_cast<float>(0.6 * y * std::pow(std::sin(x * kTau / 2), 0.7));
      }
      t += dur + rnd.uniform(0.03f, 0.15f);
    }
    // "Yay!": a rising, opening vowel held and let go.
    double start = 1.75 + 0.02 * child, dur = 0.85 + 0.03 * child;
    size_t s0 = Samples(start);
    for (size_t i = 0; i < Samples(dur) && s0 + i < n; ++i) {
      double x = T(i) / dur;
      double f0 = pitch * 1.25 * (1.0 + 0.35 * std::sin(std::fmin(1.0, x * 2.0) * kTau / 4) - 0.15 * x);
      double vib = 1.0 + 0.02 * std::sin(kTau * 6.5 * T(i));
      f[0].Set(Biquad::BandPass, 600 + 400 * x, 6);
      f[1].Set(Biquad::BandPass, 2200 - 500 * x, 8);
      f[2].Set(Biquad::BandPass, 3400, 10);
      double src = glottis.saw(f0 * vib) + 0.2 * rnd.next();
      double y = f[0].run(static_cast<float>(src)) + 0.6 * f[1].run(static_cast<float>(src)) +
                 0.25 * f[2].run(static_cast<float>(src));
      double env = std::fmin(1.0, x / 0.06) * std::pow(1.0 - x, 1.5);
      out[s0 + i] += static_cast<float>(0.7 * y * env);
    }
  }
  FadeEdges(out, 0.01, 0.1);
  Normalize(out, 0.85f);
  return out;
}

// Brass through a filter that opens with each note: the "wah".
struct Brass {
  Osc a, b;
  Biquad lp;
  float tick(double freq, double brightness) {
    lp.Set(Biquad::LowPass, 250.0 + 2200.0 * brightness, 1.6);
    return lp.run(0.6f * a.saw(freq) + 0.4f * b.saw(freq * 1.004));
  }
};

// Failed: the sad descending "wah wah wah waaah".
Buffer Fail() {
  const double notes[4][2] = {{62, 0.42}, {61, 0.42}, {60, 0.42}, {59, 1.3}};
  const double total = 0.42 * 3 + 1.3 + 0.1;
  const size_t n = Samples(total);
  Buffer out(n, 0.f);
  Brass brass;
  double start = 0;
  for (int k = 0; k < 4; ++k) {
    double dur = notes[k][1];
    bool last = k == 3;
    for (size_t i = 0; i < Samples(dur) && Samples(start) + i < n; ++i) {
      double t = T(i), x = t / dur;
      double semis = notes[k][0] - 12 - 0.35 * x * x;  // droops at the end of each note
      if (last) semis += 0.4 * std::fmin(1.0, t / 0.3) * std::sin(kTau * 5.0 * t) - 0.8 * x * x;
      double env = std::fmin(1.0, t / 0.04) * (last ? std::pow(1.0 - x, 0.8) : std::fmin(1.0, (1.0 - x) / 0.15));
      double wah = std::sin(std::fmin(1.0, x * (last ? 3.0 : 1.0)) * kTau / 2) * 0.8 + 0.1;
      out[Samples(start) + i] += static_cast<float>(env * brass.tick(Midi(semis), wah));
    }
    start += dur;
  }
  FadeEdges(out, 0.005, 0.05);
  Normalize(out, 0.85f);
  return out;
}

// Level complete: an ascending fanfare and a held chord with a sparkle on top.
Buffer Complete() {
  const double seconds = 2.2;
  const size_t n = Samples(seconds);
  Buffer out(n, 0.f);
  const int run[3] = {C5 - 12, E5 - 12, G5 - 12};
  Brass lead;
  for (int k = 0; k < 3; ++k) {
    size_t s0 = Samples(0.14 * k);
    for (size_t i = 0; i < Samples(0.13); ++i) {
      double t = T(i);
      double env = std::fmin(1.0, t / 0.01) * std::fmin(1.0, (0.13 - t) / 0.03);
      out[s0 + i] += static_cast<float>(0.9 * env * lead.tick(Midi(run[k]), 0.7));
    }
  }
  const int chord[4] = {C5 - 12, E5 - 12, G5 - 12, C5};
  Brass voices[4];
  double held = 1.25;
  size_t s0 = Samples(0.42);
  for (size_t i = 0; i < Samples(held + 0.5) && s0 + i < n; ++i) {
    double t = T(i);
    double env = Adsr(t, held, 0.02, 0.2, 0.75, 0.45);
    double v = 0;
    for (int k = 0; k < 4; ++k) v += voices[k].tick(Midi(chord[k]) * (1.0 + 0.003 * std::sin(kTau * 5 * t + k)), 0.45 + 0.3 * env);
    double sparkle = std::sin(kTau * Midi(C6 + 12) * t) * std::exp(-t / 0.25) * 0.25 +
                     std::sin(kTau * Midi(G5 + 12) * t) * std::exp(-(t - 0.12) / 0.25) * 0.2 * (t > 0.12);
    out[s0 + i] += static_cast<float>(0.5 * v * env + sparkle);
  }
  Kick(out, 0.42, 0.8f);
  FadeEdges(out, 0.002, 0.1);
  Normalize(out, 0.85f);
  return out;
}

// Parked in the bay: a soft two-tone chime, ding (E5) then dong (C5).
Buffer Parking() {
  const double seconds = 2.0;
  const size_t n = Samples(seconds);
  Buffer out(n, 0.f);
  const double ratio[5] = {1.0, 2.0, 2.76, 4.07, 5.4};
  const double level[5] = {1.0, 0.45, 0.22, 0.12, 0.06};
  auto bell = [&](double at, double freq, float amp) {
    size_t s0 = Samples(at);
    for (size_t i = 0; s0 + i < n; ++i) {
      double t = T(i), v = 0;
      for (int k = 0; k < 5; ++k) v += level[k] * std::sin(kTau * freq * ratio[k] * t) * std::exp(-t * (1.6 + 2.5 * k));
      out[s0 + i] += static_cast<float>(amp * v * std::fmin(1.0, t / 0.003));
    }
  };
  bell(0.0, 659.26, 1.f);
  bell(0.45, 523.25, 1.f);
  FadeEdges(out, 0.0, 0.2);
  Normalize(out, 0.75f);
  return out;
}

struct Recipe {
  std::function<Buffer()> make;
  bool loop;
};

const std::map<std::string, Recipe>& Recipes() {
  static const std::map<std::string, Recipe> r = {
      {"engine", {Engine, true}},
      {"skid", {Skid, true}},
      {"crash1", {[] { return Crash(201, 1.2, 120, 520, 1.0); }, false}},
      {"crash2", {[] { return Crash(202, 1.5, 95, 410, 1.6); }, false}},
      {"crash3", {[] { return Crash(203, 0.9, 140, 690, 0.6); }, false}},
      {"horn", {Horn, true}},
      {"wiper", {Wiper, true}},
      {"indicator", {Indicator, true}},
      {"train", {Train, false}},
      {"click", {Click, false}},
      {"traffic", {Traffic, true}},
      {"music_level", {MusicLevel, true}},
      {"music_menu", {MusicMenu, true}},
      {"children", {Children, false}},
      {"fail", {Fail, false}},
      {"complete", {Complete, false}},
      {"parking", {Parking, false}},
  };
  return r;
}

std::map<std::string, std::shared_ptr<AudioClip>>& Cache() {
  static auto* c = new std::map<std::string, std::shared_ptr<AudioClip>>;
  return *c;
}

// A scene's background load may make the clips it needs while the game goes on.
std::mutex& CacheLock() {
  static std::mutex m;
  return m;
}

// ---- the pack file ----
// "BGSNDPK1", key length (u32) and key, sound count (u32); then per sound: name length (u32), name,
// sample rate (u32), sample count (u32), byte offset of its samples (u64); then the samples as
// 32-bit floats, so a sound read back is the very one synthesized. Numbers are in the machine's own
// byte order: the pack is a build product, made and read on the same machine.
constexpr char kPackMagic[8] = {'B', 'G', 'S', 'N', 'D', 'P', 'K', '1'};
constexpr uint32_t kMaxPackSounds = 256;
constexpr uint32_t kMaxPackSamples = 60u * 60u * kRate;  // an hour: far beyond any sound of ours

struct PackEntry {
  uint32_t rate = 0, count = 0;
  uint64_t offset = 0;
};

struct Pack {
  bool opened = false;  // looked for since the last Clear
  std::string path;
  std::map<std::string, PackEntry> entries;
  int loaded = 0;
};

Pack& ThePack() {
  static auto* p = new Pack;
  return *p;
}

template <class T> bool ReadPod(std::ifstream& in, T& v) {
  in.read(reinterpret_cast<char*>(&v), sizeof v);
  return static_cast<bool>(in);
}

bool ReadString(std::ifstream& in, std::string& s, uint32_t maxLen) {
  uint32_t n = 0;
  if (!ReadPod(in, n) || n > maxLen) return false;
  s.assign(n, '\0');
  in.read(s.data(), n);
  return static_cast<bool>(in);
}

// Reads the pack's table once; a pack that is missing, damaged or of other recipes is left unused.
void OpenPack(Pack& pack) {
  pack.opened = true;
  pack.entries.clear();
  pack.path = SoundBank::PackPath();
  if (pack.path.empty()) return;
  std::ifstream in(pack.path, std::ios::binary);
  if (!in) return;
  char magic[8];
  in.read(magic, sizeof magic);
  std::string key;
  uint32_t count = 0;
  if (!in || std::memcmp(magic, kPackMagic, sizeof magic) != 0 || !ReadString(in, key, 256) ||
      key != SoundBank::RecipesKey() || !ReadPod(in, count) || count > kMaxPackSounds)
    return;
  in.seekg(0, std::ios::end);
  const uint64_t size = static_cast<uint64_t>(in.tellg());
  in.seekg(static_cast<std::streamoff>(sizeof kPackMagic + sizeof(uint32_t) + key.size() + sizeof(uint32_t)));
  std::map<std::string, PackEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    PackEntry e;
    if (!ReadString(in, name, 256) || !ReadPod(in, e.rate) || !ReadPod(in, e.count) || !ReadPod(in, e.offset)) return;
    if (e.rate == 0 || e.count > kMaxPackSamples || e.offset > size || size - e.offset < uint64_t(e.count) * 4u) return;
    entries[name] = e;
  }
  pack.entries = std::move(entries);
}

std::vector<float> ReadSamples(const std::string& path, const PackEntry& e) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  in.seekg(static_cast<std::streamoff>(e.offset));
  std::vector<float> samples(e.count);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
  if (!in) return {};
  for (float v : samples)
    if (!std::isfinite(v)) return {};
  return samples;
}

// A sound of the pack: its size is known from the table, its samples are read when first used
// (never, without a sound device). Should they no longer read back, the recipe makes them.
std::shared_ptr<AudioClip> ReadFromPack(Pack& pack, const std::string& name,
                                        const std::function<std::vector<float>()>& make) {
  if (!pack.opened) OpenPack(pack);
  auto it = pack.entries.find(name);
  if (it == pack.entries.end()) return nullptr;
  ++pack.loaded;
  return AudioClip::Deferred(name, static_cast<int>(it->second.rate), it->second.count,
                             [path = pack.path, e = it->second, make] {
                               std::vector<float> s = ReadSamples(path, e);
                               return s.empty() && e.count > 0 ? make() : s;
                             });
}

}  // namespace

std::shared_ptr<AudioClip> SoundBank::Get(const std::string& name) {
  std::lock_guard<std::mutex> lock(CacheLock());
  auto& cache = Cache();
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  auto r = Recipes().find(name);
  if (r == Recipes().end()) {
    Log::Error("SoundBank: no sound \"" + name + "\"");
    return nullptr;
  }
  auto clip = ReadFromPack(ThePack(), name, r->second.make);
  if (clip && AudioSystem::hasDevice()) clip->data();  // heard soon: read it now, not when first played
  if (!clip) clip = AudioClip::FromFloat(name, kRate, r->second.make());
  cache[name] = clip;
  return clip;
}

const std::vector<std::string>& SoundBank::Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (auto& [name, recipe] : Recipes()) v.push_back(name);
    return v;
  }();
  return names;
}

bool SoundBank::IsLoop(const std::string& name) {
  auto r = Recipes().find(name);
  return r != Recipes().end() && r->second.loop;
}

void SoundBank::Clear() {
  std::lock_guard<std::mutex> lock(CacheLock());
  Cache().clear();
  ThePack() = Pack{};
}

#ifndef BUSGAME_SOUND_RECIPES_KEY
#define BUSGAME_SOUND_RECIPES_KEY "unversioned"
#endif
#ifndef BUSGAME_DEFAULT_SOUND_PACK
#define BUSGAME_DEFAULT_SOUND_PACK ""
#endif

const char* SoundBank::RecipesKey() { return BUSGAME_SOUND_RECIPES_KEY; }

std::string SoundBank::PackPath() {
  if (const char* e = std::getenv("BUSGAME_SOUNDS")) return e;
  return BUSGAME_DEFAULT_SOUND_PACK;
}

int SoundBank::LoadedFromPack() {
  std::lock_guard<std::mutex> lock(CacheLock());
  return ThePack().loaded;
}

bool SoundBank::WritePack(const std::string& path) {
  struct Made {
    std::string name;
    Buffer samples;
  };
  std::vector<Made> made;
  for (auto& [name, recipe] : Recipes()) made.push_back({name, recipe.make()});
  // Written beside the target and renamed into place, so a reader never sees half a pack.
  const std::string tmp = path + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), sizeof v); };
    auto putStr = [&](const std::string& str) {
      put32(static_cast<uint32_t>(str.size()));
      out.write(str.data(), static_cast<std::streamsize>(str.size()));
    };
    const std::string key = RecipesKey();
    out.write(kPackMagic, sizeof kPackMagic);
    putStr(key);
    put32(static_cast<uint32_t>(made.size()));
    uint64_t offset = sizeof kPackMagic + 4 + key.size() + 4;
    for (const Made& m : made) offset += 4 + m.name.size() + 4 + 4 + 8;
    for (const Made& m : made) {
      putStr(m.name);
      put32(static_cast<uint32_t>(kRate));
      put32(static_cast<uint32_t>(m.samples.size()));
      out.write(reinterpret_cast<const char*>(&offset), sizeof offset);
      offset += m.samples.size() * sizeof(float);
    }
    for (const Made& m : made)
      out.write(reinterpret_cast<const char*>(m.samples.data()), static_cast<std::streamsize>(m.samples.size() * sizeof(float)));
    if (!out.flush()) return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace engine
