#pragma once
// Player input as the game reads it: the primary pointer (mouse button 0 or the first touch),
// touches, tilt, the back key, keyboard keys for desktop driving and the virtual button "Jump".
// The platform (SDL events, or the headless script runner) feeds it; the engine latches the
// per-frame edges at the start of every frame.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Mathf.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position{0, 0};  // pixels from the bottom-left
  Vector2 deltaPosition{0, 0};
  TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode {
  None, Escape, Space, Return, UpArrow, DownArrow, LeftArrow, RightArrow, W, A, S, D, C, H, I, L, P, R, Q, E,
  LeftShift, Count
};

struct Screen {
  static int width;   // pixels
  static int height;
  static bool fullScreen;
};

class Input {
 public:
  // Reading.
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mousePosition();  // pixels, bottom-left origin
  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  static Vector3 acceleration();  // device tilt in g; (0, 0, -1) lying flat
  static bool GetKey(KeyCode k);
  static bool GetKeyDown(KeyCode k);
  static bool GetKeyUp(KeyCode k);
  static bool GetButton(const std::string& name);  // "Jump"
  static bool GetButtonDown(const std::string& name);
  static bool GetButtonUp(const std::string& name);
  // -1..1 from the keyboard or a gamepad ("Horizontal", "Vertical").
  static float GetAxis(const std::string& name);

  // Feeding, from the platform or a script. Takes effect at the next frame's start.
  static void FeedPointer(bool down, Vector2 pixels);
  static void FeedPointerMove(Vector2 pixels);
  static void FeedTouch(int fingerId, TouchPhase phase, Vector2 pixels);
  static void FeedKey(KeyCode k, bool down);
  static void FeedAcceleration(Vector3 a);
  static void FeedAxis(const std::string& name, float value);  // gamepad
  // Mouse stands in for touch: a held left button is also touch 0 (on by default on desktop).
  static bool mouseIsTouch;

  // Engine side: latch queued events into this frame's state.
  static void BeginFrame();
  static void Reset();
  static EngineSystem& System();
};

// One call of a Feed* function, as an input recorder sees it.
struct InputFeed {
  enum class Kind { Pointer, Move, Touch, Key, Tilt, Axis } kind = Kind::Pointer;
  bool down = false;         // Pointer, Key
  Vector2 pixels{0, 0};      // Pointer, Move, Touch
  int fingerId = 0;          // Touch
  TouchPhase phase = TouchPhase::Began;
  KeyCode key = KeyCode::None;
  Vector3 tilt{0.f};
  std::string axis{};        // Axis
  float value = 0.f;
};

// Sees every fed input, from whichever source, before it is queued (null: nobody listens).
void SetInputFeedObserver(std::function<void(const InputFeed&)> observer);

// The button press rule shared by every screen: pressed this frame when the primary pointer went
// down this frame inside the rectangle (pixels, bottom-left) and the element is active.
bool PointerPressedIn(const Rect& screenRect, bool elementActive = true);

}  // namespace engine
