/*
 * Queues fed pointer, touch and key events and replays them in order into one shared state at each
 * BeginFrame, so their readings stay fixed until the next one. Replay stops at an event that would
 * undo an edge already taken this frame; that event and all behind it wait, which keeps quick taps
 * visible. Tilt and gamepad axes bypass the queue and apply at once. The state has no lock, so
 * feeding, latching and reading must not overlap across threads.
 */
#include "engine/platform/Input.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <variant>

namespace engine {

int Screen::width = 1280;
int Screen::height = 800;
bool Screen::fullScreen = false;
bool Input::mouseIsTouch = true;

namespace {

constexpr int kMouseTouchId = 0;

struct PointerEvent {
  bool down;
  Vector2 pos;
};
struct MoveEvent {
  Vector2 pos;
};
struct TouchEvent {
  int id;
  TouchPhase phase;
  Vector2 pos;
};
struct KeyEvent {
  KeyCode key;
  bool down;
};
using Event = std::variant<PointerEvent, MoveEvent, TouchEvent, KeyEvent>;

struct State {
  std::deque<Event> queue;
  bool held = false, down = false, up = false;
  Vector2 pointer{0, 0};
  std::vector<Touch> touches;
  std::array<bool, static_cast<size_t>(KeyCode::Count)> keys{}, keysDown{}, keysUp{};
  Vector3 accel{0, 0, -1};
  std::map<std::string, float> axes;
};

// Built on first use, so feeding works even during static initialisation.
State& S() {
  static State s;
  return s;
}

size_t K(KeyCode k) { return static_cast<size_t>(k); }

// The pointer goes into a vector: adding or erasing a touch invalidates it.
Touch* FindTouch(int id) {
  for (auto& t : S().touches)
    if (t.fingerId == id) return &t;
  return nullptr;
}

// Began on a listed id restarts that entry in place, so ids stay unique; any other phase for an
// unknown id is dropped.
void ApplyTouch(int id, TouchPhase phase, Vector2 pos) {
  Touch* t = FindTouch(id);
  if (phase == TouchPhase::Began) {
    if (!t) {
      S().touches.push_back({});
      t = &S().touches.back();
    }
    *t = Touch{id, pos, {0, 0}, TouchPhase::Began};
    return;
  }
  if (!t) return;
  // Must precede the position update: moving from x 10 to 14 gives a delta of 4.
  t->deltaPosition = pos - t->position;
  t->position = pos;
  t->phase = phase;
}

class InputSystem : public EngineSystem {
 public:
  void BeginFrame() override { Input::BeginFrame(); }
  int order() const override { return -100; }
};

}  // namespace

void Input::BeginFrame() {
  State& s = S();
  // Edges last one frame, while held and keys carry over.
  s.down = s.up = false;
  s.keysDown.fill(false);
  s.keysUp.fill(false);
  // Touches that ended last frame are gone; the rest stand still unless moved below.
  s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                 [](const Touch& t) {
                                   return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                 }),
                  s.touches.end());
  for (auto& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }
  // Apply queued events; an edge that would undo one already taken this frame waits for the next.
  std::array<bool, static_cast<size_t>(KeyCode::Count)> keyEdge{};
  std::map<int, bool> touchEdge;
  bool pointerEdge = false;
  while (!s.queue.empty()) {
    Event& e = s.queue.front();
    if (auto* p = std::get_if<PointerEvent>(&e)) {
      // Press, release, press queued together take three frames, one edge each. Breaking before
      // the pop leaves this event at the front.
      if (pointerEdge && p->down != s.held) break;
      if (p->down != s.held) {
        pointerEdge = true;
        s.held = p->down;
        (p->down ? s.down : s.up) = true;
      }
      s.pointer = p->pos;
      // An ended touch stays listed for this frame so readers can see it; the erase above drops it
      // next frame.
      if (mouseIsTouch) ApplyTouch(kMouseTouchId, p->down ? TouchPhase::Began : TouchPhase::Ended, p->pos);
    } else if (auto* m = std::get_if<MoveEvent>(&e)) {
      s.pointer = m->pos;
      if (mouseIsTouch && s.held) {
        Touch* t = FindTouch(kMouseTouchId);
        // A touch that began this frame keeps its Began phase and only shifts position, or readers
        // would miss its start.
        if (t && t->phase != TouchPhase::Began) ApplyTouch(kMouseTouchId, TouchPhase::Moved, m->pos);
        if (t && t->phase == TouchPhase::Began) t->position = m->pos;
      }
    } else if (auto* t = std::get_if<TouchEvent>(&e)) {
      bool edge = t->phase == TouchPhase::Began || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled;
      // One edge per finger per frame: Began and Ended queued for finger 3 land on successive
      // frames. The break holds back other fingers' later events too, preserving order.
      if (edge && touchEdge[t->id]) break;
      if (edge) touchEdge[t->id] = true;
      Touch* cur = FindTouch(t->id);
      if (t->phase == TouchPhase::Moved && cur && cur->phase == TouchPhase::Began) {
        cur->position = t->pos;
      } else {
        ApplyTouch(t->id, t->phase, t->pos);
      }
    } else if (auto* k = std::get_if<KeyEvent>(&e)) {
      size_t i = K(k->key);
      // A repeated down for a held key changes nothing, so it neither blocks the queue nor raises
      // a second keysDown.
      if (keyEdge[i] && k->down != s.keys[i]) break;
      if (k->down != s.keys[i]) {
        keyEdge[i] = true;
        s.keys[i] = k->down;
        (k->down ? s.keysDown[i] : s.keysUp[i]) = true;
      }
    }
    s.queue.pop_front();
  }
}

// Also drops queued events and axis values; mouseIsTouch, the screen size and the feed observer
// are kept.
void Input::Reset() { S() = State(); }

EngineSystem& Input::System() {
  static InputSystem sys;
  return sys;
}

bool Input::GetMouseButtonDown(int b) { return b == 0 && S().down; }
bool Input::GetMouseButton(int b) { return b == 0 && S().held; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && S().up; }
Vector2 Input::mousePosition() { return S().pointer; }
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
// Out of range yields a default Touch, whose phase is Began, so check touchCount first.
Touch Input::GetTouch(int i) {
  if (i < 0 || i >= touchCount()) return {};
  return S().touches[static_cast<size_t>(i)];
}
// Refers to the live list, which the next BeginFrame changes; copy it to keep it.
const std::vector<Touch>& Input::touches() { return S().touches; }
Vector3 Input::acceleration() { return S().accel; }
bool Input::GetKey(KeyCode k) { return S().keys[K(k)]; }
bool Input::GetKeyDown(KeyCode k) { return S().keysDown[K(k)]; }
bool Input::GetKeyUp(KeyCode k) { return S().keysUp[K(k)]; }

bool Input::GetButton(const std::string& name) { return name == "Jump" && GetKey(KeyCode::Space); }
bool Input::GetButtonDown(const std::string& name) { return name == "Jump" && GetKeyDown(KeyCode::Space); }
bool Input::GetButtonUp(const std::string& name) { return name == "Jump" && GetKeyUp(KeyCode::Space); }

// Opposite keys cancel to 0. A name without keys still returns its fed value.
float Input::GetAxis(const std::string& name) {
  float v = 0.f;
  if (name == "Horizontal") {
    if (GetKey(KeyCode::RightArrow) || GetKey(KeyCode::D)) v += 1.f;
    if (GetKey(KeyCode::LeftArrow) || GetKey(KeyCode::A)) v -= 1.f;
  } else if (name == "Vertical") {
    if (GetKey(KeyCode::UpArrow) || GetKey(KeyCode::W)) v += 1.f;
    if (GetKey(KeyCode::DownArrow) || GetKey(KeyCode::S)) v -= 1.f;
  }
  auto it = S().axes.find(name);
  // The stronger source wins and ties go to the keyboard: stick 0.4 with no key gives 0.4, but
  // stick -1 against the right key stays 1.
  if (it != S().axes.end() && std::fabs(it->second) > std::fabs(v)) v = it->second;
  return Mathf::Clamp(v, -1.f, 1.f);
}

namespace {
std::function<void(const InputFeed&)>& Observer() {
  static std::function<void(const InputFeed&)> observer;
  return observer;
}
void Observe(const InputFeed& f) {
  // Calling an empty std::function would throw, hence the test.
  if (Observer()) Observer()(f);
}
}  // namespace

void SetInputFeedObserver(std::function<void(const InputFeed&)> observer) { Observer() = std::move(observer); }

using Feed = InputFeed::Kind;

void Input::FeedPointer(bool down, Vector2 px) {
  Observe({.kind = Feed::Pointer, .down = down, .pixels = px});
  S().queue.push_back(PointerEvent{down, px});
}
void Input::FeedPointerMove(Vector2 px) {
  Observe({.kind = Feed::Move, .pixels = px});
  S().queue.push_back(MoveEvent{px});
}
void Input::FeedTouch(int id, TouchPhase phase, Vector2 px) {
  Observe({.kind = Feed::Touch, .pixels = px, .fingerId = id, .phase = phase});
  S().queue.push_back(TouchEvent{id, phase, px});
}
void Input::FeedKey(KeyCode k, bool down) {
  Observe({.kind = Feed::Key, .down = down, .key = k});
  S().queue.push_back(KeyEvent{k, down});
}
void Input::FeedAcceleration(Vector3 a) {
  Observe({.kind = Feed::Tilt, .tilt = a});
  S().accel = a;
}
void Input::FeedAxis(const std::string& name, float value) {
  Observe({.kind = Feed::Axis, .axis = name, .value = value});
  // Holds until the next feed of this name or Reset; GetAxis does the clamping.
  S().axes[name] = value;
}

bool PointerPressedIn(const Rect& r, bool elementActive) {
  // Tests the latest position replayed this frame, which can be later than that of the press
  // itself.
  return elementActive && Input::GetMouseButtonDown(0) && r.Contains(Input::mousePosition());
}

}  // namespace engine
