// The generator gives the same files for the same seed, and the checked-in files are its output.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tools/levelgen/LevelGen.h"

namespace {

TEST(Generator, SameSeedSameFiles) {
  levelgen::Options o;
  o.candidatesPerLevel = 60;  // fewer choices keep the test quick; the rules are the same
  auto a = levelgen::RenderFiles(levelgen::Generate(o));
  auto b = levelgen::RenderFiles(levelgen::Generate(o));
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].first, b[i].first);
    EXPECT_TRUE(a[i].second == b[i].second) << a[i].first << " differs between two runs";
  }
  o.seed += 1;
  auto c = levelgen::RenderFiles(levelgen::Generate(o));
  EXPECT_NE(a[0].second, c[0].second) << "another seed should give another town";
}

TEST(Generator, CheckedInFilesAreCurrent) {
  auto out = levelgen::Generate();
  EXPECT_TRUE(out.notes.empty()) << out.notes.front();
  for (const auto& [rel, text] : levelgen::RenderFiles(out)) {
    std::ifstream f(std::string(BUSGAME_SOURCE_DIR) + "/assets/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_TRUE(ss.str() == text) << "assets/" << rel << " is not what the generator makes; run levelgen";
  }
}

}  // namespace
