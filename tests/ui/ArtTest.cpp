// The art target turns each SVG source into a PNG of the SVG's declared size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/Assets.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// Counts the pixels whose alpha byte is exactly 255. Pixels are four bytes each with alpha last,
// hence the start at 3 and the step of 4; a half-transparent edge pixel is not counted.
size_t Opaque(const Texture& t) {
  size_t n = 0;
  for (size_t i = 3; i < t.pixels().size(); i += 4)
    if (t.pixels()[i] == 255) ++n;
  return n;
}

TEST(Art, PauseButtonIsEightyByEightyWithOpaquePixels) {
  auto t = Texture::LoadFile(std::string(BUSGAME_BINARY_DIR) + "/art/pauseButton.png");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width(), 80);
  EXPECT_EQ(t->height(), 80);
  size_t opaque = Opaque(*t);
  // Bounds for a disc in a square: one touching all four sides covers about 5027 of the 6400
  // pixels, between the lower limit of 3200 and the full square.
  EXPECT_GT(opaque, 80u * 80u / 2);
  EXPECT_LT(opaque, 80u * 80u) << "round: the corners stay clear";
  // Corner clear, centre between the bars is yellow (red high, blue low).
  EXPECT_EQ(t->pixels()[3], 0);
  // Byte offset of the pixel in column 40, row 40: (40 * 80 + 40) * 4 = 12960. That byte is red,
  // and two further on is blue.
  size_t mid = (40u * 80u + 40u) * 4u;
  EXPECT_GT(t->pixels()[mid], 200);
  EXPECT_LT(t->pixels()[mid + 2], 120);
}

TEST(Art, EverySvgBecomesAPngOfItsDeclaredSize) {
  namespace fs = std::filesystem;
  fs::path src = fs::path(BUSGAME_SOURCE_DIR) / "assets" / "art";
  // Needs width before height, both whole numbers without a unit, inside the opening svg tag:
  // [^>]* cannot run past its end. The \s keeps stroke-width from matching as width.
  std::regex size(R"re(<svg[^>]*\swidth="(\d+)"[^>]*\sheight="(\d+)")re");
  int seen = 0;
  for (const auto& e : fs::directory_iterator(src)) {
    if (e.path().extension() != ".svg") continue;
    std::ifstream in(e.path());
    std::stringstream ss;
    ss << in.rdbuf();
    std::smatch m;
    std::string text = ss.str();
    ASSERT_TRUE(std::regex_search(text, m, size)) << e.path();
    std::string name = e.path().stem().string();
    auto t = Texture::LoadFile(std::string(BUSGAME_BINARY_DIR) + "/art/" + name + ".png");
    ASSERT_TRUE(t) << name;
    EXPECT_EQ(t->width(), std::stoi(m[1])) << name;
    EXPECT_EQ(t->height(), std::stoi(m[2])) << name;
    EXPECT_GT(Opaque(*t), 0u) << name;
    ++seen;
  }
  // Without this an empty source folder would pass, since the loop would have checked nothing.
  EXPECT_GE(seen, 7);
}

TEST(Art, ArtByNameReadsTheBuildFolder) {
  // The default art folder is the build's, unless the environment moves it.
  if (std::getenv("BUSGAME_ART")) GTEST_SKIP();
  EXPECT_EQ(Assets::ArtDir(), std::string(BUSGAME_BINARY_DIR) + "/art");
  for (const char* name : {"loadingBar", "loadingBarBg", "buttonYellow", "panelBg", "coinIcon", "lockBadge"}) {
    auto t = Texture::Art(name);
    ASSERT_TRUE(t) << name;
    EXPECT_EQ(t->name(), name);
  }
  EXPECT_EQ(Texture::Art("coinIcon")->width(), 64);
  EXPECT_EQ(Texture::Art("panelBg")->height(), 500);
}

}  // namespace
