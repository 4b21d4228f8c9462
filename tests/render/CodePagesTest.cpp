// Letting go of a library's code pages: what is let go leaves memory, and the library still runs.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "engine/render/CodePages.h"

using namespace engine;

TEST(LibraryCode, PagesLetGoLeaveMemoryAndComeBackWhenTheCodeRunsAgain) {
  // SDL's code has run, so some of its pages are in memory.
  ASSERT_STREQ(SDL_GetPlatform(), "Linux");
  const LibraryCode sdl("libSDL2");
  ASSERT_TRUE(sdl.found());
  const long before = sdl.ResidentKb();
  ASSERT_GT(before, 0);

  ASSERT_TRUE(sdl.Release());
  // Nothing of SDL runs while it is looked at (only this process's own reading of its maps).
  const long after = sdl.ResidentKb();
  EXPECT_LT(after, before);
  EXPECT_EQ(after, 0) << "SDL's code pages still held after letting them go";

  // Its code runs as before, and what it ran is back in memory.
  EXPECT_STREQ(SDL_GetPlatform(), "Linux");
  SDL_version v{};
  SDL_GetVersion(&v);
  EXPECT_EQ(v.major, 2);
  EXPECT_GT(sdl.ResidentKb(), 0);
  // And again.
  ASSERT_TRUE(sdl.Release());
  EXPECT_STREQ(SDL_GetPlatform(), "Linux");
}

TEST(LibraryCode, ALibraryNotLoadedHasNothingToLetGo) {
  const LibraryCode none("libNoSuchLibraryHere");
  EXPECT_FALSE(none.found());
  EXPECT_EQ(none.ResidentKb(), 0);
  EXPECT_FALSE(none.Release());
  // Only the file's own name counts, not the folders it lies in.
  const LibraryCode folder("x86_64-linux-gnu");
  EXPECT_FALSE(folder.found());
}
