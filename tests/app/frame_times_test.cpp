#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/FrameTimes.h"
#include "app/Options.h"

using app::FrameTimes;

TEST(FrameTimes, QuantilesByNearestRank) {
  const std::vector<double> ms = {9, 1, 8, 2, 7, 3, 6, 4, 5, 10};
  struct Case {
    double q, want;
  } cases[] = {{0.0, 1}, {0.1, 1}, {0.5, 5}, {0.9, 9}, {0.99, 10}, {1.0, 10}};
  for (const Case& c : cases) EXPECT_EQ(FrameTimes::Quantile(ms, c.q), c.want) << "q " << c.q;
  EXPECT_EQ(FrameTimes::Quantile({}, 0.5), 0.0);
  EXPECT_EQ(FrameTimes::Quantile({3.5}, 0.99), 3.5);
}

TEST(FrameTimes, OneLinePerSceneInMilliseconds) {
  FrameTimes t;
  for (int i = 1; i <= 100; ++i) t.Add("Levels", i / 1000.0);
  t.Add("Loading", 0.020);
  char buf[1024] = {};
  std::FILE* f = fmemopen(buf, sizeof buf - 1, "w");
  ASSERT_NE(f, nullptr);
  t.Print(f);
  std::fclose(f);
  const std::string out = buf;
  EXPECT_NE(out.find("frame times Levels: 100 frames, median 50.0 ms, p90 90.0 ms, p99 99.0 ms, max 100.0 ms\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("frame times Loading: 1 frames, median 20.0 ms"), std::string::npos) << out;
}

TEST(FrameTimes, OptionsTurnItAndTheEsContextOn) {
  const char* argv[] = {"busgame", "--frame-times", "--gles", "--level", "3"};
  std::string error;
  auto o = app::ParseOptions(5, const_cast<char**>(argv), error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->frameTimes);
  EXPECT_TRUE(o->gles);
  const char* plain[] = {"busgame"};
  auto p = app::ParseOptions(1, const_cast<char**>(plain), error);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->frameTimes);
  EXPECT_FALSE(p->gles);
}
