// Our PNG files must read back exactly, whatever their size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <stb/stb_image.h>

#include "engine/render/PngWriter.h"
#include "engine/render/Texture.h"

using namespace engine;

TEST(PngWriter, ChecksumsMatchTheirStandardCheckValues) {
  const std::string digits = "123456789";
  EXPECT_EQ(Png::Crc32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
  const std::string word = "Wikipedia";
  EXPECT_EQ(Png::Adler32(reinterpret_cast<const uint8_t*>(word.data()), word.size()), 0x11E60398u);
  // Long runs exercise the deferred modulo.
  std::vector<uint8_t> ff(100000, 0xFF);
  // Reference sums reduced at every byte, to hold against a version that reduces less often. Over
  // 100000 bytes of 255 an unreduced b would reach about 1.3e12, far past 32 bits, so a reduction
  // left too late shows up here.
  uint32_t a = 1, b = 0;
  for (uint8_t v : ff) {
    a = (a + v) % 65521u;
    b = (b + a) % 65521u;
  }
  EXPECT_EQ(Png::Adler32(ff.data(), ff.size()), (b << 16) | a);
}

class PngRoundTrip : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PngRoundTrip, StbImageReadsBackThePixels) {
  auto [w, h] = GetParam();
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // The seed depends on the size, so each case has its own repeatable pixels: 3×5 starts from
  // 12345 + 98 = 12443.
  uint32_t s = 12345u + static_cast<uint32_t>(w * 31 + h);
  for (auto& v : px) {
    s = s * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after very few steps.
    v = static_cast<uint8_t>(s >> 24);
  }
  std::vector<uint8_t> file = Png::Encode(w, h, px);
  ASSERT_FALSE(file.empty());
  int rw = 0, rh = 0, n = 0;
  // The last argument asks for four channels whatever the file holds, while n reports the file's
  // own count.
  unsigned char* back = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &rw, &rh, &n, 4);
  ASSERT_NE(back, nullptr) << stbi_failure_reason();
  EXPECT_EQ(rw, w);
  EXPECT_EQ(rh, h);
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(std::equal(px.begin(), px.end(), back));
  stbi_image_free(back);
}

// 1×1; a row just past one stored block (16384 px × 4 + 1 > 65535); a picture of many blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip,
                         ::testing::Values(std::pair{1, 1}, std::pair{3, 5}, std::pair{16384, 1}, std::pair{320, 200}));

TEST(PngWriter, WritesAFileTextureCanLoad) {
  // The third pixel is blue with zero alpha: its colour must survive although it is invisible.
  std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
  std::string path = std::string(BUSGAME_BINARY_DIR) + "/png_writer_test.png";
  ASSERT_TRUE(Png::Write(path, 2, 2, px));
  auto t = Texture::LoadFile(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->pixels(), px);
  std::remove(path.c_str());
  // A 2×2 picture needs 16 bytes, not three.
  EXPECT_TRUE(Png::Encode(2, 2, {1, 2, 3}).empty()) << "pixels that do not fit the size";
  EXPECT_FALSE(Png::Write("/nonexistent-dir/x.png", 2, 2, px));
}
