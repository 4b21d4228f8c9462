#pragma once
// The game window and its OpenGL 3.3 core context, or an OpenGL ES 3.0 one as phones have
// (SDL2 + libepoxy). It keeps Screen::width and
// Screen::height in drawable pixels and follows Screen::fullScreen. Input events are not handled
// here: PollEvents hands every event to the app, which feeds Input itself.
#include <functional>
#include <string>

union SDL_Event;
struct SDL_Window;

namespace engine {

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  enum class Api { DesktopGL, GLES };
  // False, with one logged line, when there is no display or no suitable GL context.
  bool Open(const std::string& title, int width, int height, bool resizable = true, Api api = Api::DesktopGL);
  void Close();
  bool isOpen() const { return window_ != nullptr; }

  // Drains SDL's queue: window and resize events are handled here (and F11 toggles full
  // screen), then every event goes to `onEvent`. Returns false once the window was asked to close.
  bool PollEvents(const std::function<void(const SDL_Event&)>& onEvent = {});
  bool closeRequested() const { return closeRequested_; }

  void SetFullScreen(bool on);
  bool fullScreen() const { return fullScreen_; }
  void SwapBuffers();  // of the context current on the calling thread
  // A second context that shares this one's pictures and buffers, for a thread of its own; null
  // where the driver gives none. The window's own context stays current on the calling thread.
  void* CreateSharedContext();
  // Makes `context` (null: none) current with this window on the calling thread.
  bool MakeCurrent(void* context);
  void DeleteContext(void* context);
  // Makes the window's own context current on the calling thread with a hidden window of its own
  // (made the first time), or with this window again. Some drivers let a window be current in one
  // thread only: while the context is with the hidden one, another thread's context may take this
  // window. Drawing into the default framebuffer then draws into the hidden window's.
  bool UseHiddenSurface(bool hidden);
  void RefreshSize();  // reads the drawable size into Screen::width/height

  int width() const;
  int height() const;
  const std::string& glVersion() const { return glVersion_; }
  Api api() const { return api_; }
  SDL_Window* sdlWindow() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Window* hidden_ = nullptr;  // for UseHiddenSurface
  void* context_ = nullptr;
  bool closeRequested_ = false;
  bool fullScreen_ = false;
  bool ownsVideo_ = false;
  Api api_ = Api::DesktopGL;
  std::string glVersion_;
};

}  // namespace engine
