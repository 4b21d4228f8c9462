#pragma once
// Shows finished frames from a thread of its own, through a second GL context that shares the
// main one's pictures. The main thread hands a frame over and goes on with the next one while the
// driver still draws this one; the wait for the drawing, the copy to the window and the swap
// happen here. A software driver starts drawing a frame only once it is handed over and its swap
// waits for all of the drawing, so a frame shown from the main thread costs the hand-over plus
// the drawing, and one shown from here about the larger of the two.
//
// The main thread draws frames into two colour pictures (textures) in turn: one is shown while the
// next is drawn, and a picture is drawn into again only once its last showing is over
// (WaitUntilFree). The thread takes the window only while it shows a frame; meanwhile the main
// thread's context must be elsewhere (Window::UseHiddenSurface), as some drivers let a window be
// current in one thread at a time.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace engine {

class Window;

class FramePresenter {
 public:
  // Null (with one logged line) where the window's driver gives no second context.
  static std::unique_ptr<FramePresenter> Start(Window& window);
  ~FramePresenter();  // shows what was handed over, then stops the thread
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  // Call on the main thread once the frame's last drawing into `colour` (a texture of
  // `width` x `height`) is handed to the driver: it is shown as soon as the driver has drawn it.
  // Waits while the frame before still waits to be shown, so the main thread runs at most one
  // frame ahead of the window. Both return the milliseconds they waited.
  double Show(unsigned colour, int width, int height);
  // Waits until no handed-over frame reads `colour` any more: before drawing into it again.
  double WaitUntilFree(unsigned colour);
  // Waits until every handed-over frame is shown: before the main thread draws into the window
  // or swaps it itself, or changes the pictures' storage.
  void WaitIdle();
  // The thread could not take the window (the frame handed over was not shown): show frames from
  // the main thread from now on.
  bool failed() const;

 private:
  FramePresenter(Window& window, void* context);
  void Run();

  Window& window_;
  void* context_ = nullptr;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  struct Job {
    void* drawn = nullptr;  // the driver's fence after the frame's drawing (a GLsync)
    unsigned colour = 0;
    int width = 0, height = 0;
  };
  bool hasJob_ = false;  // `job_` waits or is being shown
  Job job_;
  bool stopping_ = false;
  bool failed_ = false;
};

}  // namespace engine
