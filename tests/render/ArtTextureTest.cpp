// Art pictures know their size at once and decode their pixels only when asked.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/PngWriter.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

class ArtTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("busgame-art-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("BUSGAME_ART", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("BUSGAME_ART");
    std::filesystem::remove_all(dir_);
  }
  // A picture whose every pixel differs, so a wrong decode shows.
  static std::vector<uint8_t> Gradient(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int i = 0; i < w * h; ++i) {
      px[static_cast<size_t>(i * 4)] = static_cast<uint8_t>(i);
      px[static_cast<size_t>(i * 4 + 1)] = static_cast<uint8_t>(i / 7);
      px[static_cast<size_t>(i * 4 + 2)] = static_cast<uint8_t>(255 - i % 251);
      px[static_cast<size_t>(i * 4 + 3)] = static_cast<uint8_t>(128 + i % 100);
    }
    return px;
  }
  std::filesystem::path dir_;
};

}  // namespace

TEST_F(ArtTexture, SizeAtOncePixelsOnFirstUseAndEqualToTheFile) {
  auto px = Gradient(37, 21);
  ASSERT_TRUE(Png::Write((dir_ / "lazyGradient.png").string(), 37, 21, px));
  auto t = Texture::Art("lazyGradient");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 37);
  EXPECT_EQ(t->height(), 21);
  EXPECT_EQ(t->name(), "lazyGradient");
  auto eager = Texture::LoadFile((dir_ / "lazyGradient.png").string());
  ASSERT_NE(eager, nullptr);
  EXPECT_EQ(t->pixels(), px);
  EXPECT_EQ(eager->pixels(), px);
  // The cache hands out the same picture.
  EXPECT_EQ(Texture::Art("lazyGradient"), t);
}

TEST_F(ArtTexture, MissingOrDamagedArt) {
  EXPECT_EQ(Texture::Art("noSuchPicture"), nullptr);

  // A file cut short after its header: the size is known, the pixels are see-through.
  auto bytes = Png::Encode(16, 8, Gradient(16, 8));
  ASSERT_GT(bytes.size(), 40u);
  {
    std::ofstream out(dir_ / "cutShort.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), 40);
  }
  auto t = Texture::Art("cutShort");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 16);
  EXPECT_EQ(t->height(), 8);
  const auto& px = t->pixels();
  ASSERT_EQ(px.size(), 16u * 8u * 4u);
  for (uint8_t v : px) ASSERT_EQ(v, 0);

  // Replaced pixels win over a decode that never happened.
  {
    std::ofstream out(dir_ / "replaced.png", std::ios::binary);
    auto good = Png::Encode(4, 4, Gradient(4, 4));
    out.write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
  }
  auto r = Texture::Art("replaced");
  ASSERT_NE(r, nullptr);
  std::vector<uint8_t> red(2 * 2 * 4, 200);
  r->SetPixels(2, 2, red);
  EXPECT_EQ(r->pixels(), red);
}

// Once on the GPU a picture may let its pixels go; those that can be had again (from their file,
// or painted anew) come back the same, and a picture made from pixels in memory keeps them.
TEST_F(ArtTexture, PixelsLetGoComeBackTheSameOrAreKept) {
  auto px = Gradient(19, 11);
  ASSERT_TRUE(Png::Write((dir_ / "releasable.png").string(), 19, 11, px));
  auto art = Texture::Art("releasable");
  ASSERT_NE(art, nullptr);
  EXPECT_FALSE(art->pixelsHeld());
  EXPECT_FALSE(art->ReleasePixels()) << "nothing read yet";
  EXPECT_EQ(art->pixels(), px);
  EXPECT_TRUE(art->pixelsHeld());
  EXPECT_TRUE(art->ReleasePixels());
  EXPECT_FALSE(art->pixelsHeld());
  EXPECT_EQ(art->pixels(), px) << "read again from the file";

  int painted = 0;
  auto deferred = Texture::Deferred(2, 1, [&] {
    ++painted;
    return std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
  });
  const std::vector<uint8_t> want{1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(deferred->pixels(), want);
  EXPECT_TRUE(deferred->ReleasePixels());
  EXPECT_EQ(deferred->pixels(), want);
  EXPECT_EQ(painted, 2);

  auto inMemory = std::make_shared<Texture>(19, 11, px, "made");
  EXPECT_FALSE(inMemory->ReleasePixels());
  EXPECT_EQ(inMemory->pixels(), px);
  // Pixels set in place have no other source: they stay, and the version tells the renderer.
  const unsigned before = art->version();
  art->SetPixels(2, 1, want);
  EXPECT_GT(art->version(), before);
  EXPECT_FALSE(art->ReleasePixels());
  EXPECT_EQ(art->pixels(), want);
}

TEST(TexturePixels, MadeSeveralAtATimeEachOnceAndWhole) {
  // Pictures painted on worker threads: each painter runs once, every picture gets its own pixels,
  // and pictures already holding theirs are left as they are.
  std::atomic<int> painted{0};
  std::vector<std::shared_ptr<Texture>> list;
  for (int i = 0; i < 9; ++i)
    list.push_back(Texture::Deferred(8, 4, [&painted, i] {
      ++painted;
      return std::vector<uint8_t>(8 * 4 * 4, static_cast<uint8_t>(i + 1));
    }));
  list.push_back(Texture::Solid(2, 2, 7, 7, 7));
  Texture::MakePixels(list);
  EXPECT_EQ(painted.load(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(list[static_cast<size_t>(i)]->pixelsHeld());
    EXPECT_EQ(list[static_cast<size_t>(i)]->pixels(), std::vector<uint8_t>(8 * 4 * 4, static_cast<uint8_t>(i + 1)));
  }
  EXPECT_EQ(list.back()->pixels()[0], 7);
  Texture::MakePixels(list);
  EXPECT_EQ(painted.load(), 9);  // held already: not painted again
}
