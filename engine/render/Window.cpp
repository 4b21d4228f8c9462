/*
 * Owns the SDL window, its GL context and, once asked for, a small hidden window that can hold
 * that context instead. Open builds them in order and calls Close on a failure after SDL's video
 * has started, so a half-made window leaves nothing behind. From then on PollEvents is the regular
 * entry: it drains events, keeps Screen's size current and brings the window in line with
 * Screen::fullScreen. The remaining methods move contexts between threads and surfaces, and depend
 * on which context is current on the calling thread.
 */
#include "engine/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/platform/Input.h"

namespace engine {

Window::~Window() { Close(); }

bool Window::Open(const std::string& title, int width, int height, bool resizable, Api api) {
  // A second call while the window is open succeeds and ignores its arguments, the requested API
  // included.
  if (window_) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Error(std::string("window: no display available (") + SDL_GetError() + ")");
    return false;
  }
  // Set only once the subsystem has started, so Close gives back exactly the one start made here;
  // SDL counts them.
  ownsVideo_ = true;
  const bool gles = api == Api::GLES;
  // SDL reads these attributes when it creates the window and the context, so they must all be set
  // before either call.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The renderer draws the frame straight into the window where the window keeps its picture
  // through a swap (a software driver does), so it has a depth buffer; else the renderer draws
  // into pictures of its own and copies the finished frame over. No stencil either way.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (Screen::fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window_) {
    Log::Error(std::string("window: cannot create a window (") + SDL_GetError() + ")");
    Close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    Log::Error(std::string("window: no ") + (gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " context (" + SDL_GetError() + ")");
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  // The game caps its own frame rate; waiting for the display would fight that cap.
  SDL_GL_SetSwapInterval(0);
  fullScreen_ = Screen::fullScreen;
  api_ = api;
  // glGetString may return null, and building a string from null is undefined, hence the "?"
  // fallbacks.
  const char* ver = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* ren = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  glVersion_ = ver ? ver : "?";
  RefreshSize();
  // Desktop drivers report "4.5 (Core Profile) ...", ES ones "OpenGL ES 3.2 ...".
  const std::string apiName = glVersion_.rfind("OpenGL", 0) == 0 ? "" : "OpenGL ";
  Log::Write("window: " + std::to_string(Screen::width) + "x" + std::to_string(Screen::height) + ", " + apiName +
             glVersion_ + " on " + (ren ? ren : "?") + " (video: " +
             (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?") + ")");
  return true;
}

// Takes things down in the reverse of their making: context, windows, then video. Each handle is
// tested and then cleared, so this works on a partly opened window and again from the destructor
// after an explicit call.
void Window::Close() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (hidden_) SDL_DestroyWindow(hidden_);
  hidden_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  ownsVideo_ = false;
}

int Window::width() const { return Screen::width; }
int Window::height() const { return Screen::height; }

void Window::RefreshSize() {
  if (!window_) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // A size of zero is ignored and Screen keeps the last real one, so layout that divides by or
  // scales from it still gets usable numbers.
  if (w > 0 && h > 0) {
    Screen::width = w;
    Screen::height = h;
  }
}

void Window::SetFullScreen(bool on) {
  // Stored even with no window open, so a later Open starts in the wanted mode.
  Screen::fullScreen = on;
  if (!window_ || on == fullScreen_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    Log::Error(std::string("window: full screen switch failed (") + SDL_GetError() + ")");
  // Recorded whether or not SDL managed the switch, so the comparison at the end of PollEvents
  // finds both flags equal and does not try, and log, again on each call.
  fullScreen_ = on;
  RefreshSize();
}

bool Window::PollEvents(const std::function<void(const SDL_Event&)>& onEvent) {
  if (!window_) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closeRequested_ = true;
        break;
      case SDL_WINDOWEVENT:
        // The size is refreshed before the event goes to onEvent, so a handler already sees the
        // new Screen::width and height.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          RefreshSize();
        else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
          closeRequested_ = true;
        break;
      case SDL_KEYDOWN:
        // Key repeats are skipped, or holding F11 would flip the mode over and over.
        if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) SetFullScreen(!fullScreen_);
        break;
      default:
        break;
    }
    if (onEvent) onEvent(e);
  }
  // The game may flip Screen::fullScreen directly (the settings page does).
  if (Screen::fullScreen != fullScreen_) SetFullScreen(Screen::fullScreen);
  return !closeRequested_;
}

void* Window::CreateSharedContext() {
  if (!window_ || !context_) return nullptr;
  // SDL shares with whichever context is current on this thread at creation, so the window's own
  // must be made current first.
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  SDL_GLContext shared = SDL_GL_CreateContext(window_);
  // The attribute is global to SDL: left at 1, later contexts would share as well.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  // Creating it made it current here.
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  if (!shared) Log::Error(std::string("window: no second context (") + SDL_GetError() + ")");
  return shared;
}

bool Window::MakeCurrent(void* context) {
  if (!window_) return false;
  // A null context goes with a null window, which is how SDL releases the thread's current
  // context.
  return SDL_GL_MakeCurrent(context ? window_ : nullptr, static_cast<SDL_GLContext>(context)) == 0;
}

void Window::DeleteContext(void* context) {
  if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

bool Window::UseHiddenSurface(bool hidden) {
  if (!window_ || !context_) return false;
  if (hidden && !hidden_) {
    // Made once and kept until Close. SDL still holds the attributes set in Open, so this window
    // asks for the same pixel format, which the context needs to move between the two.
    hidden_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!hidden_) {
      Log::Error(std::string("window: no hidden window (") + SDL_GetError() + ")");
      return false;
    }
  }
  if (SDL_GL_MakeCurrent(hidden ? hidden_ : window_, static_cast<SDL_GLContext>(context_)) == 0) return true;
  Log::Error(std::string("window: cannot move the context (") + SDL_GetError() + ")");
  return false;
}

void Window::SwapBuffers() {
  if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace engine
