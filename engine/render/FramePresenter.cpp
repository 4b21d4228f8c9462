#include "engine/render/FramePresenter.h"

#include <epoxy/gl.h>

#include <chrono>

#include "engine/core/Log.h"
#include "engine/render/Window.h"

namespace engine {

std::unique_ptr<FramePresenter> FramePresenter::Start(Window& window) {
  void* context = window.CreateSharedContext();
  if (!context) {
    Log::Write("renderer: frames shown from the main thread (no second context)");
    return nullptr;
  }
  Log::Write("renderer: frames shown from a thread of their own");
  return std::unique_ptr<FramePresenter>(new FramePresenter(window, context));
}

FramePresenter::FramePresenter(Window& window, void* context) : window_(window), context_(context) {
  thread_ = std::thread([this] { Run(); });
}

FramePresenter::~FramePresenter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  window_.DeleteContext(context_);
}

namespace {
double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

double FramePresenter::Show(unsigned colour, int width, int height) {
  GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // The fence and all drawing before it go to the driver now, or it would wait for more.
  glFlush();
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !hasJob_; });
  job_ = {drawn, colour, width, height};
  hasJob_ = true;
  changed_.notify_all();
  return MsSince(start);
}

double FramePresenter::WaitUntilFree(unsigned colour) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return !hasJob_ || job_.colour != colour; });
  return MsSince(start);
}

void FramePresenter::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !hasJob_; });
}

bool FramePresenter::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

void FramePresenter::Run() {
  GLuint readFbo = 0;
  bool failed = false;
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return hasJob_ || stopping_; });
      if (!hasJob_) break;
      job = job_;
    }
    // The window is taken for the showing alone: the main thread's context is with it again when
    // a frame is shown from there.
    if (!failed && window_.MakeCurrent(context_)) {
      auto drawn = static_cast<GLsync>(job.drawn);
      for (int seconds = 0;; ++seconds) {
        const GLenum r = glClientWaitSync(drawn, 0, 1'000'000'000ull);
        if (r != GL_TIMEOUT_EXPIRED) break;
        // A driver that never signals should not hang the game for ever.
        Log::Error("renderer: a frame waits for the driver for over " + std::to_string(seconds + 1) + " s");
        if (seconds >= 10) break;
      }
      glDeleteSync(drawn);
      if (!readFbo) glGenFramebuffers(1, &readFbo);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, job.colour, 0);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBlitFramebuffer(0, 0, job.width, job.height, 0, 0, job.width, job.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      window_.SwapBuffers();
      // The copy has read the picture once this returns: the main thread may draw into it again.
      glFinish();
      window_.MakeCurrent(nullptr);
    } else if (!failed) {
      failed = true;
      Log::Error("renderer: the frame-showing thread cannot take the window; frames are shown from the main thread");
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hasJob_ = false;
      failed_ = failed;
    }
    changed_.notify_all();
  }
  if (readFbo && window_.MakeCurrent(context_)) {
    glDeleteFramebuffers(1, &readFbo);
    window_.MakeCurrent(nullptr);
  }
  Window::EndThread();
}

}  // namespace engine
