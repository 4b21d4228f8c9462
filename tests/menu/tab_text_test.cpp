// The result lines put two tabs between label and number; on screen a tab is four spaces, not a
// missing-glyph box.
#include <gtest/gtest.h>

#include "engine/ui/Font.h"

using engine::Font;

TEST(TabText, ATabDrawsAsFourSpaces) {
  if (!Font::Available()) GTEST_SKIP() << "no font";
  auto tab = Font::Render("Score Bonus:\t\t500", 32);
  auto spaces = Font::Render("Score Bonus:        500", 32);
  auto boxes = Font::Render("Score Bonus:500", 32);
  ASSERT_TRUE(tab && spaces && boxes);
  EXPECT_EQ(tab->width(), spaces->width());
  EXPECT_EQ(tab->pixels(), spaces->pixels());
  EXPECT_GT(tab->width(), boxes->width());
  EXPECT_EQ(Font::Measure("a\tb", 20), Font::Measure("a    b", 20));
}
