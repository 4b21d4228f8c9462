// The reserve of the driver's draw-time memory: what it takes and hands back, and that blocks of the
// driver's size taken after it find their pages made (no page faults on the thread that takes them)
// where the same blocks taken from a heap that handed its free pages back fault on every page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/render/DrawHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#endif

using engine::DrawHeapReserve;

TEST(DrawHeap, TakesWholeBlocksAndHandsThemBack) {
  DrawHeapReserve r;
  r.Make(0);
  EXPECT_EQ(r.made(), 0u);
  r.Make(DrawHeapReserve::kBlock - 1);
  EXPECT_EQ(r.made(), 0u) << "less than a block takes none";
  r.Make(10 * DrawHeapReserve::kBlock + 5);
  EXPECT_EQ(r.made(), 10 * DrawHeapReserve::kBlock);
  EXPECT_TRUE(r.held() == 0 || r.held() == r.made()) << "handed back at once, or held until Release";
  r.Make(3 * DrawHeapReserve::kBlock);
  EXPECT_EQ(r.made(), 3 * DrawHeapReserve::kBlock);
  EXPECT_LE(r.held(), r.made()) << "a new reserve hands the last one back first";
  r.Release();
  EXPECT_EQ(r.held(), 0u);
  r.Release();  // nothing held: nothing to do
  EXPECT_EQ(r.held(), 0u);
}

#if defined(__GLIBC__)
namespace {
// The address sanitizer brings its own allocator, which keeps freed blocks in quarantine instead
// of handing them to the next malloc: there is no heap for the reserve to leave its pages in.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

long ThreadFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

// Takes `count` blocks of the driver's size, writes to every page of them, frees them; the page
// faults it took on this thread.
long FaultsOfBlocks(size_t count) {
  std::vector<char*> blocks;
  const long before = ThreadFaults();
  for (size_t i = 0; i < count; ++i) {
    char* b = static_cast<char*>(std::malloc(DrawHeapReserve::kBlock));
    for (size_t at = 0; at < DrawHeapReserve::kBlock; at += 4096) static_cast<volatile char*>(b)[at] = 1;
    blocks.push_back(b);
  }
  const long faults = ThreadFaults() - before;
  for (char* b : blocks) std::free(b);
  return faults;
}
}  // namespace

TEST(DrawHeap, BlocksTakenAfterTheReserveFindTheirPagesMade) {
  if (kOwnAllocator) GTEST_SKIP() << "the address sanitizer's allocator does not reuse freed blocks";
  constexpr size_t kCount = 128;  // 8 MB, as a frame of the menu bins
  const long pages = static_cast<long>(kCount * DrawHeapReserve::kBlock / 4096);
  // As after a level's build: the heap has handed its free pages back.
  malloc_trim(0);
  const long cold = FaultsOfBlocks(kCount);
  EXPECT_GT(cold, pages / 2) << "fresh blocks fault on their pages (the case the reserve is for)";

  malloc_trim(0);
  DrawHeapReserve reserve;
  reserve.Make(kCount * DrawHeapReserve::kBlock);
  reserve.Release();
  const long warm = FaultsOfBlocks(kCount - 1);  // all but the block it keeps
  EXPECT_LT(warm, pages / 20) << "the reserve made " << pages << " pages ahead, yet " << warm << " faulted";
}
#endif
