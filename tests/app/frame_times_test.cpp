/*
 * Feeds FrameTimes with made-up frames and compares its printed report with expected text.
 * Durations go in as seconds per scene name and come out as milliseconds, with optional lines for
 * scene loads, per-frame counts and the main thread's share. Quantile is tested on its own first,
 * since the medians and percentiles are read by rank. One further test covers the command-line
 * switches that turn on this measuring and related rendering choices.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/FrameTimes.h"
#include "app/Options.h"

using app::FrameTimes;

namespace {
// Captures the report in memory through a stdio stream. The stream is given one byte less than the
// zeroed buffer, so the text stays terminated even when full, and it must be closed before the
// buffer is read because output may still be waiting in it.
std::string Printed(const FrameTimes& t) {
  char buf[4096] = {};
  std::FILE* f = fmemopen(buf, sizeof buf - 1, "w");
  if (!f) return "fmemopen failed";
  t.Print(f);
  std::fclose(f);
  return buf;
}
}  // namespace

TEST(FrameTimes, QuantilesByNearestRank) {
  // Deliberately unsorted: the caller need not order the samples.
  const std::vector<double> ms = {9, 1, 8, 2, 7, 3, 6, 4, 5, 10};
  // Nearest rank picks an existing sample, the one at q * n rounded up. With ten samples 0.5 takes
  // the 5th, 0.99 takes the 10th, and 0 falls back to the first.
  struct Case {
    double q, want;
  } cases[] = {{0.0, 1}, {0.1, 1}, {0.5, 5}, {0.9, 9}, {0.99, 10}, {1.0, 10}};
  for (const Case& c : cases) EXPECT_EQ(FrameTimes::Quantile(ms, c.q), c.want) << "q " << c.q;
  // No samples give 0 instead of a read from an empty list.
  EXPECT_EQ(FrameTimes::Quantile({}, 0.5), 0.0);
  EXPECT_EQ(FrameTimes::Quantile({3.5}, 0.99), 3.5);
}

TEST(FrameTimes, OneLinePerSceneInMilliseconds) {
  FrameTimes t;
  // Frames of 1 to 100 ms make the rank equal to the value, so p90 must print as 90.0.
  for (int i = 1; i <= 100; ++i) t.Add("Levels", i / 1000.0);
  t.Add("Loading", 0.020);
  const std::string out = Printed(t);
  EXPECT_NE(out.find("frame times Levels: 100 frames, median 50.0 ms, p90 90.0 ms, p99 99.0 ms, max 100.0 ms\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("frame times Loading: 1 frames, median 20.0 ms"), std::string::npos) << out;
}

// A tap on the menu to the first drawn frame of the level, through the loading screen: counted
// from the start of the menu's last frame to the end of the level's first.
TEST(FrameTimes, ASceneLoadCountsFromTheFrameThatLeftTheSceneBefore) {
  FrameTimes t;
  double at = 0;
  // Adds one frame with its start and end on a running clock, then moves the clock past the frame
  // and a 10 ms idle gap. The gaps count in a scene load but not in any frame time.
  auto frame = [&](const char* scene, double ms) {
    t.Add(scene, at, at + ms / 1000.0);
    at += ms / 1000.0 + 0.010;  // and a wait for the frame-rate cap, which no frame counts
  };
  frame("Start", 30);
  for (int i = 0; i < 3; ++i) frame("MenuManager", 10);  // the last one holds the tap
  for (int i = 0; i < 4; ++i) frame("Loading", 20);
  frame("Levels", 40);
  frame("Levels", 20);
  const std::string out = Printed(t);
  // The menu's last frame began at 0.080 s; the level's first frame ended at 0.080 + 0.020 + 4 * 0.030 + 0.040.
  EXPECT_NE(out.find("scene load Levels: 180 ms from the last MenuManager frame to the end of its first frame "
                     "(first frame 40.0 ms)\n"),
            std::string::npos)
      << out;
  // Start's only frame began at 0; after its 30 ms and the 10 ms gap, the menu's first frame ended
  // at 50 ms.
  EXPECT_NE(out.find("scene load MenuManager: 50 ms from the last Start frame"), std::string::npos) << out;
  EXPECT_EQ(out.find("scene load Loading"), std::string::npos) << "the loading screen is a way through: " << out;
  EXPECT_NE(out.find("frame times Levels: 2 frames"), std::string::npos) << out;
}

TEST(FrameTimes, OptionsTurnItAndTheEsContextOn) {
  const char* argv[] = {"busgame", "--frame-times", "--gles", "--whole-frames", "--no-present-thread", "--unpacked-vertices", "--level", "3"};
  std::string error;
  // The count must match the array, program name included. The cast is there because ParseOptions
  // takes the non-const argv of main.
  auto o = app::ParseOptions(8, const_cast<char**>(argv), error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->frameTimes);
  EXPECT_TRUE(o->gles);
  EXPECT_TRUE(o->wholeFrames);
  EXPECT_TRUE(o->noPresentThread);
  EXPECT_TRUE(o->unpackedVertices);
  const char* plain[] = {"busgame"};
  auto p = app::ParseOptions(1, const_cast<char**>(plain), error);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->frameTimes);
  EXPECT_FALSE(p->gles);
  EXPECT_FALSE(p->wholeFrames);
  EXPECT_FALSE(p->noPresentThread);
  EXPECT_FALSE(p->unpackedVertices);
  EXPECT_FALSE(o->passTimes);
  EXPECT_FALSE(p->passTimes);
  // The pass times are printed with the frame times, so asking for them asks for both.
  const char* passes[] = {"busgame", "--pass-times"};
  auto q = app::ParseOptions(2, const_cast<char**>(passes), error);
  ASSERT_TRUE(q) << error;
  EXPECT_TRUE(q->passTimes);
  EXPECT_TRUE(q->frameTimes);
}

TEST(FrameTimes, CountsPrintAsMediansByRowWithAFigureMissingFromAFrameCountedAsNothing) {
  FrameTimes t;
  for (int i = 1; i <= 5; ++i) {
    std::vector<app::FrameCount> c = {{"all", "triangles", 1000.0 * i}, {"all", "draws", 10.0}};
    // A frame without the row counts as 0, so the trees' samples are 0, 0, 300, 400, 500 with
    // median 300. Using just the frames that had it would give 400.
    if (i >= 3) c.push_back({"trees", "triangles", 100.0 * i});  // in sight from the third frame on
    c.push_back({"nothing", "triangles", 0.0});
    t.AddCounts("Levels", c);
  }
  // A scene whose frames carry no figures must not get a heading.
  t.AddCounts("MenuManager", {});
  const std::string out = Printed(t);
  EXPECT_NE(out.find("frame counts Levels, median per frame:\n  all: triangles 3000, draws 10\n  trees: triangles 300\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("nothing"), std::string::npos) << "a row of zeros says nothing: " << out;
  EXPECT_EQ(out.find("frame counts MenuManager"), std::string::npos) << out;
}

TEST(FrameTimes, TheMainThreadsShareGoesOnTheSceneLineWhenKnown) {
  FrameTimes t;
  for (int i = 1; i <= 3; ++i) {
    t.Add("Levels", 0.040);
    t.AddMainThread("Levels", 0.010 * i);
  }
  t.Add("Loading", 0.020);
  const std::string out = Printed(t);
  EXPECT_NE(out.find("frame times Levels: 3 frames, median 40.0 ms, p90 40.0 ms, p99 40.0 ms, max 40.0 ms, main thread median 20.0 ms\n"),
            std::string::npos)
      << out;
  // The line break right after the maximum proves that nothing about the main thread is added for
  // a scene without such samples.
  EXPECT_NE(out.find("frame times Loading: 1 frames, median 20.0 ms, p90 20.0 ms, p99 20.0 ms, max 20.0 ms\n"), std::string::npos)
      << out;
}
