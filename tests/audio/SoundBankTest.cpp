/*
 * Checks each sound of the game by measuring its samples, with a table of expected lengths and
 * loop flags as the reference. The table is compared with the bank's list of names and then drives
 * the checks of level, clicks and loop seams. The remaining tests cover the bank's cache, unknown
 * names and the writing of WAV files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "engine/audio/SoundBank.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// One expected sound; the lengths are inclusive bounds.
struct SoundCase {
  const char* name;
  float minSeconds, maxSeconds;
  bool loop;
};

// What the game asks of each sound.
const SoundCase kSounds[] = {
    {"engine", 0.9f, 1.1f, true},      {"skid", 0.5f, 2.f, true},         {"crash1", 0.5f, 2.f, false},
    {"crash2", 0.5f, 2.f, false},      {"crash3", 0.5f, 2.f, false},      {"horn", 0.3f, 2.f, true},
    {"wiper", 1.0f, 1.5f, true},       {"indicator", 0.4f, 1.2f, true},   {"train", 5.f, 7.f, false},
    {"click", 0.02f, 0.2f, false},     {"traffic", 7.5f, 8.5f, true},     {"music_level", 8.f, 16.f, true},
    {"music_menu", 8.f, 16.f, true},   {"children", 1.f, 4.f, false},     {"fail", 1.f, 4.f, false},
    {"complete", 1.f, 4.f, false},     {"parking", 0.5f, 3.f, false},
};

}  // namespace

TEST(SoundBank, HasExactlyTheGamesSounds) {
  // Sets make the order irrelevant and catch a missing sound as well as an extra one.
  std::set<std::string> want, have(SoundBank::Names().begin(), SoundBank::Names().end());
  for (auto& s : kSounds) want.insert(s.name);
  EXPECT_EQ(have, want);
}

TEST(SoundBank, EverySoundIsInRangeAudibleAndSeamless) {
  for (const SoundCase& c : kSounds) {
    SCOPED_TRACE(c.name);
    auto clip = SoundBank::Get(c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), c.name);
    EXPECT_GE(clip->length(), c.minSeconds);
    EXPECT_LE(clip->length(), c.maxSeconds);
    EXPECT_EQ(SoundBank::IsLoop(c.name), c.loop);
    const auto& x = clip->data();
    ASSERT_GT(x.size(), 2u);
    double sum = 0, diffSum = 0, curveSum = 0;
    float peak = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      // Needed before the peak: std::max would pass over a NaN and leave the peak looking normal.
      ASSERT_TRUE(std::isfinite(x[i])) << "sample " << i;
      peak = std::max(peak, std::fabs(x[i]));
      sum += double(x[i]) * x[i];
      if (i) diffSum += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
      if (i > 1) {
        // The second difference is 0 on a straight slope and large at a sharp corner.
        double c2 = double(x[i]) - 2.0 * x[i - 1] + x[i - 2];
        curveSum += c2 * c2;
      }
    }
    EXPECT_LE(peak, 1.f);
    EXPECT_GT(peak, 0.5f) << "normalised to a sensible level";
    double rms = std::sqrt(sum / double(x.size()));
    EXPECT_GT(rms, 0.01) << "too quiet";
    if (c.loop) {
      // Going from the last sample back to the first must be no bigger a step than the sound's own.
      double seam = std::fabs(x.front() - x.back());
      double typicalStep = std::sqrt(diffSum / double(x.size() - 1));
      EXPECT_LT(seam, 0.15);
      // A noisy sound may have a larger seam, up to three times its own typical step. The 0.02
      // keeps very smooth sounds from failing on a tiny one, and the 0.15 above caps both.
      EXPECT_LE(seam, std::max(0.02, 3.0 * typicalStep));
      // And the wave bends there no more than it usually does: no kink a listener hears as a tick.
      size_t n = x.size();
      // The same second difference taken across the join, from the last two samples to the first.
      double kink = std::fabs(double(x[0]) - 2.0 * x[n - 1] + x[n - 2]);
      double typicalBend = std::sqrt(curveSum / double(n - 2));
      EXPECT_LE(kink, std::max(0.005, 4.0 * typicalBend));
    } else {
      EXPECT_LT(std::fabs(x.front()), 0.05f) << "starts without a click";
      EXPECT_LT(std::fabs(x.back()), 0.05f) << "ends without a click";
    }
  }
}

TEST(SoundBank, CachedAndDeterministic) {
  auto a = SoundBank::Get("crash2");
  EXPECT_EQ(SoundBank::Get("crash2"), a);
  SoundBank::Clear();
  auto b = SoundBank::Get("crash2");
  // The test still holds the first clip, so the new one cannot have its address; different
  // pointers prove that Clear emptied the cache.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->data(), b->data());
  EXPECT_NE(SoundBank::Get("crash1")->data(), b->data());
}

TEST(SoundBank, UnknownNameIsNullWithAnError) {
  Log::SetEcho(false);
  Log::Clear();
  EXPECT_EQ(SoundBank::Get("kazoo"), nullptr);
  EXPECT_TRUE(Log::Contains("kazoo"));
  Log::SetEcho(true);
}

TEST(AudioClip, WavFileHoldsEverySample) {
  // Samples are scaled by 32768, so 16384 reads as 0.5.
  auto clip = AudioClip::FromPCM16("blip", 8000, {0, 16384, -16384, 32767, -32768});
  EXPECT_FLOAT_EQ(clip->length(), 5.f / 8000.f);
  EXPECT_FLOAT_EQ(clip->data()[1], 0.5f);
  std::string path = std::string(BUSGAME_BINARY_DIR) + "/blip_test.wav";
  ASSERT_TRUE(clip->WriteWav(path));
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // A 44-byte header and five samples of two bytes.
  ASSERT_EQ(bytes.size(), 44u + 10u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "WAVE");
  // Goes through unsigned bytes, since a negative char would spread its sign into the upper half.
  auto at16 = [&](size_t i) { return static_cast<int16_t>(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8); };
  EXPECT_EQ(at16(22), 1);                                 // mono
  EXPECT_EQ(at16(44 + 2), 16384);
  EXPECT_EQ(at16(44 + 8), -32767);                        // clamped symmetric
}
