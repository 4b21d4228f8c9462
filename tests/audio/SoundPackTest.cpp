/*
 * Checks that sounds read from a pack file equal the synthesized ones, and that a damaged,
 * outdated or absent pack makes the bank synthesize instead. The variable BUSGAME_SOUNDS chooses
 * the pack, and SoundBank::Clear has to follow each change of it so that no cached clip answers
 * for the old one. LoadedFromPack tells the tests which way a sound came.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <vector>
#include <string>

#include "engine/audio/SoundBank.h"

using namespace engine;

namespace {

// Points the bank at a pack of the test's own and restores the build's pack afterwards.
class SoundPack : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("busgame-soundpack-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "sounds.pack").string();
  }
  void TearDown() override {
    ::unsetenv("BUSGAME_SOUNDS");
    SoundBank::Clear();
    std::filesystem::remove_all(dir_);
  }
  // The variable is set first, so that whatever the bank loads after the Clear comes from the new
  // path.
  void Use(const std::string& path) {
    ::setenv("BUSGAME_SOUNDS", path.c_str(), 1);
    SoundBank::Clear();
  }
  std::filesystem::path dir_;
  std::string path_;
};

}  // namespace

TEST_F(SoundPack, EverySoundReadBackIsTheOneSynthesized) {
  ASSERT_TRUE(SoundBank::WritePack(path_));
  Use("");  // no pack: every sound is synthesized
  std::map<std::string, std::vector<float>> made;
  // Copies the samples, because the bank is cleared before they are compared.
  for (const auto& name : SoundBank::Names()) made[name] = SoundBank::Get(name)->data();
  // Without this the comparison below could be of the pack with itself.
  EXPECT_EQ(SoundBank::LoadedFromPack(), 0);

  Use(path_);
  for (const auto& name : SoundBank::Names()) {
    SCOPED_TRACE(name);
    auto clip = SoundBank::Get(name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name(), name);
    EXPECT_EQ(clip->data(), made[name]);
  }
  EXPECT_EQ(SoundBank::LoadedFromPack(), static_cast<int>(SoundBank::Names().size()));
}

// Once a clip is in the device's buffer its samples may go; a clip from the pack reads them back
// the same, and one made in memory keeps them.
TEST_F(SoundPack, SamplesLetGoAreReadBackTheSame) {
  ASSERT_TRUE(SoundBank::WritePack(path_));
  Use(path_);
  auto clip = SoundBank::Get("horn");
  ASSERT_NE(clip, nullptr);
  EXPECT_FALSE(clip->ReleaseSamples()) << "nothing read yet";
  // A copy and not a reference, as the clip is about to let its samples go.
  const std::vector<float> first = clip->data();
  ASSERT_EQ(first.size(), static_cast<size_t>(clip->samples()));
  EXPECT_TRUE(clip->ReleaseSamples());
  EXPECT_EQ(clip->data(), first);
  auto made = AudioClip::FromFloat("made", 100, {0.1f, -0.2f});
  // There is no pack to read these back from, so the clip must refuse.
  EXPECT_FALSE(made->ReleaseSamples());
  EXPECT_EQ(made->data().size(), 2u);
}

TEST_F(SoundPack, APackThatCannotBeTrustedIsIgnored) {
  ASSERT_TRUE(SoundBank::WritePack(path_));
  // The whole good pack is kept in memory, and each bad one is made from it by a single change.
  std::string good;
  {
    std::ifstream in(path_, std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string key = SoundBank::RecipesKey();
  // Searched for, so the test does not depend on where the format puts the key.
  const size_t keyAt = good.find(key);
  ASSERT_NE(keyAt, std::string::npos);

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string otherRecipes = good, cut = good.substr(0, good.size() / 2), badMagic = good;
  // Swaps one character for a different one and keeps the length, so only the key is wrong and the
  // layout stays intact.
  otherRecipes[keyAt] = otherRecipes[keyAt] == 'x' ? 'y' : 'x';
  badMagic[0] = 'X';
  const Case cases[] = {
      {"made from other recipes", otherRecipes},
      {"cut short", cut},
      {"not a pack", badMagic},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = (dir_ / "bad.pack").string();
    {
      // The block closes the file before the bank opens it.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    Use(file);
    auto clip = SoundBank::Get("horn");
    ASSERT_NE(clip, nullptr);  // synthesized instead
    EXPECT_GT(clip->samples(), 0);
    EXPECT_EQ(SoundBank::LoadedFromPack(), 0);
  }
  Use((dir_ / "missing.pack").string());
  ASSERT_NE(SoundBank::Get("click"), nullptr);
  EXPECT_EQ(SoundBank::LoadedFromPack(), 0);
}

TEST_F(SoundPack, TheBuildMakesAPackOfItsOwnRecipes) {
  // The game and every test read the build's pack: it must exist and be current.
  ::unsetenv("BUSGAME_SOUNDS");
  SoundBank::Clear();
  ASSERT_FALSE(SoundBank::PackPath().empty());
  ASSERT_TRUE(std::filesystem::exists(SoundBank::PackPath())) << SoundBank::PackPath();
  ASSERT_NE(SoundBank::Get("engine"), nullptr);
  // Exactly one, since a single sound was fetched after the Clear.
  EXPECT_EQ(SoundBank::LoadedFromPack(), 1);
}
