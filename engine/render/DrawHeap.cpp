#include "engine/render/DrawHeap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace engine {

DrawHeapReserve::~DrawHeapReserve() {
  Release();
  std::free(fence_);
}

void DrawHeapReserve::Make(size_t bytes) {
  Release();
  std::free(fence_);
  fence_ = nullptr;
  made_ = 0;
  const size_t count = bytes / kBlock;
  if (count == 0) return;
  blocks_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    char* b = static_cast<char*>(std::malloc(kBlock));
    if (!b) break;
    blocks_.push_back(b);
  }
  made_ = blocks_.size() * kBlock;
  if (blocks_.empty()) return;
  // The kernel makes the pages on the writing threads, not on the one drawing: whole runs of
  // pages at once where it can (MADV_POPULATE_WRITE), else a write to each page.
  std::vector<char*> order = blocks_;
  std::sort(order.begin(), order.end(), std::less<char*>());
  std::vector<std::pair<char*, char*>> runs;  // [from, to) of adjacent blocks, a few at most
  for (char* b : order) {
    if (!runs.empty() && runs.back().second + kMallocGap >= b && runs.back().second <= b &&
        runs.back().second - runs.back().first < static_cast<std::ptrdiff_t>(kRun))
      runs.back().second = b + kBlock;
    else
      runs.push_back({b, b + kBlock});
  }
  // Making pages ahead (MADV_POPULATE_WRITE) leaves what they hold as it is, so the blocks go back
  // to the heap at once: what the load allocates from here on takes them as it would have, while
  // they are being made. Written to, they are held until Release.
  const bool populate = Populates(runs.front().first, runs.front().second);
  writers_.clear();
  for (unsigned w = 0; w < kWriters; ++w)
    writers_.emplace_back([runs, w, populate] {
      for (size_t i = w; i < runs.size(); i += kWriters) WritePages(runs[i].first, runs[i].second, populate);
    });
  if (populate) HandBack();
}

bool DrawHeapReserve::Populates(char* from, char* to) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t lo = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
  if (lo + page <= reinterpret_cast<uintptr_t>(to) && madvise(reinterpret_cast<void*>(lo), page, MADV_POPULATE_WRITE) == 0)
    return true;
#endif
  (void)from;
  (void)to;
  return false;
}

void DrawHeapReserve::WritePages(char* from, char* to, bool populate) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (populate) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t lo = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t hi = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
    // Pages the heap handed back meanwhile are simply not made.
    if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);
    return;
  }
#endif
  (void)populate;
  for (char* at = from; at < to; at += 4096) *static_cast<volatile char*>(at) = 0;
}

void DrawHeapReserve::Release() {
  for (std::thread& t : writers_) t.join();
  writers_.clear();
  HandBack();
}

void DrawHeapReserve::HandBack() {
  if (blocks_.empty()) return;
  // The highest block stays: what is freed below it cannot merge into the top of the heap, which
  // a free hands back to the system once it grows large.
  auto highest = std::max_element(blocks_.begin(), blocks_.end(), std::less<char*>());
  std::free(fence_);
  fence_ = *highest;
  blocks_.erase(highest);
  for (char* b : blocks_) std::free(b);
  blocks_.clear();
}

}  // namespace engine
