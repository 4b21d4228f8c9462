#pragma once
// Memory for the software driver's draw-time data, made resident before a scene's first frame.
//
// The driver bins a frame's triangles into blocks of 64 KB taken from the heap (a town frame
// 16-18 MB of them, the menu about 8) and frees them once the frame is drawn; the next frame takes
// the same memory again. The first frame of a level finds none of it: the heap grows into pages the
// process never touched, or that the trim after the level's build handed back, and each 4 KB page
// then costs a fault at its first write, some 4 000 of them and 10-15 ms of that frame's main
// thread. A reserve takes that memory from the heap ahead in blocks of the driver's own size, has
// two threads of its own make every page while the main thread gets on with the load, and hands
// it back to the heap for the frame to take; the heap keeps it, for a block stays held above the
// run it frees until the next reserve.
#include <cstddef>
#include <thread>
#include <vector>

namespace engine {

class DrawHeapReserve {
 public:
  // The size of the driver's blocks as asked of malloc (64 KB and its own header).
  static constexpr size_t kBlock = 64 * 1024 + 16;

  DrawHeapReserve() = default;
  DrawHeapReserve(const DrawHeapReserve&) = delete;
  DrawHeapReserve& operator=(const DrawHeapReserve&) = delete;
  ~DrawHeapReserve();

  // Takes about `bytes` (whole blocks, none for 0) and starts making every page of it. Where the
  // kernel makes pages ahead without writing to them (Linux 5.14 on), the blocks go back to the
  // heap at once but the highest, kept until the next Make or the end, so the freed run lies below
  // it and stays with the heap; elsewhere they are written to, and held until Release.
  void Make(size_t bytes);
  // Waits for the making, then hands back what is still held. Nothing to do when none is held.
  void Release();
  size_t made() const { return made_; }                    // by the last Make, in whole blocks
  size_t held() const { return blocks_.size() * kBlock; }  // taken and not yet handed back

 private:
  std::vector<char*> blocks_;
  char* fence_ = nullptr;
  size_t made_ = 0;
  static constexpr unsigned kWriters = 2;
  static constexpr size_t kMallocGap = 64;
  static constexpr size_t kRun = 1u << 20;  // the writers share the work in runs of about this much  // at most this between two blocks malloc lays side by side
  static bool Populates(char* from, char* to);  // the kernel makes pages ahead without writing
  static void WritePages(char* from, char* to, bool populate);
  void HandBack();  // frees the blocks but the highest, kept as fence_
  std::vector<std::thread> writers_;
};

}  // namespace engine
