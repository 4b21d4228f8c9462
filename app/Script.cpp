/*
 * Turns a JSON Lines script into timed calls on the engine's input layer, operations and
 * PlayerPrefs. Load reads the text and passes it to Parse, which checks it line by line with
 * Validate and sorts the results by frame; ApplyDue then carries out what is due through Apply.
 * Validate settles shapes and types up front, so Apply reads JSON fields without testing them and
 * reports errors just for names it looks up in the running game. Frame deltas and recording
 * details are stored apart from the actions. A tap queues its own release for the next frame, so
 * ApplyDue has to be called frame by frame in rising order.
 */
#include "app/Script.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Operations.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"

namespace app {
using engine::GameObject;
using engine::Input;
using engine::Rect;
using engine::Screen;
using engine::Vector2;
using nlohmann::json;

namespace {

// Validate counts how many of these keys a line holds and wants exactly one. A new kind also needs
// its name in Validate's message, a check of its fields there, and a branch in Apply, or in Parse
// if it is not a timed action.
const char* kKinds[] = {"tap", "press", "release", "touch", "tilt", "key", "call", "set", "move", "axis", "dt", "recorded"};

struct NamedKey {
  engine::KeyCode key;
  const char* name;
};
// Searched in both directions, so keys and names must both stay unique. "back" is missing on
// purpose of lookup: Validate and Apply handle it before they turn to ParseKey.
constexpr NamedKey kKeyNames[] = {
    {engine::KeyCode::Escape, "escape"}, {engine::KeyCode::Space, "jump"},    {engine::KeyCode::Return, "return"},
    {engine::KeyCode::UpArrow, "up"},    {engine::KeyCode::DownArrow, "down"}, {engine::KeyCode::LeftArrow, "left"},
    {engine::KeyCode::RightArrow, "right"}, {engine::KeyCode::W, "w"},         {engine::KeyCode::A, "a"},
    {engine::KeyCode::S, "s"},           {engine::KeyCode::D, "d"},           {engine::KeyCode::C, "c"},
    {engine::KeyCode::H, "h"},           {engine::KeyCode::I, "i"},           {engine::KeyCode::L, "l"},
    {engine::KeyCode::P, "p"},           {engine::KeyCode::R, "r"},           {engine::KeyCode::Q, "q"},
    {engine::KeyCode::E, "e"},           {engine::KeyCode::LeftShift, "shift"},
};

// "back", or a named key with "_down" / "_up".
bool ParseKey(const std::string& s, engine::KeyCode& key, bool& down) {
  // The suffix is cut from the end, so "up_down" is the up key pressed and "down_up" the down key
  // let go. A bare "_down" fails the length test, and an unknown name comes back as None and gives
  // false.
  for (const char* suffix : {"_down", "_up"}) {
    std::string sfx = suffix;
    if (s.size() > sfx.size() && s.compare(s.size() - sfx.size(), sfx.size(), sfx) == 0) {
      key = KeyFromName(s.substr(0, s.size() - sfx.size()));
      down = sfx == "_down";
      return key != engine::KeyCode::None;
    }
  }
  return false;
}

// Script lines are flat: an action nests a couple of levels at most.
constexpr int kMaxDepth = 16;
// Fits a 32-bit long, with room for the frame + 1 that a tap's release is filed under.
constexpr long kMaxFrame = 1'000'000'000;
constexpr std::size_t kMaxScriptBytes = 64u << 20;

std::string LineMsg(int line, const std::string& what) { return "script line " + std::to_string(line) + ": " + what; }

// Deepest nesting of arrays and objects in a JSON text, counted without parsing it.
int NestingDepth(const std::string& text) {
  // Parse runs this before json::parse, so a line nested too deeply is refused without being
  // parsed. Brackets inside strings don't count, and an escaped quote does not end a string:
  // {"a":["[["]} gives 2.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // Stops at the first bracket past the limit, so the result is at most kMaxDepth + 1, which
      // is enough for the caller's comparison.
      if (deepest > kMaxDepth) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// The type test comes first because get<double>() throws on a value that is not a number or
// boolean.
bool IsFiniteNumber(const json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

bool IsNumbers(const json& j, std::size_t n) {
  return j.is_array() && j.size() == n && std::all_of(j.begin(), j.end(), IsFiniteNumber);
}

// Unsigned values are tested first because is_number_integer() is true for them as well:
// 18446744073709551615 read as long long would become -1 and pass the range test. A number written
// as 3.0 is a float to the parser and is refused.
bool IsIntValue(const json& j) {
  if (j.is_number_unsigned()) return j.get<unsigned long long>() <= static_cast<unsigned long long>(INT_MAX);
  if (j.is_number_integer()) {
    long long v = j.get<long long>();
    return v >= INT_MIN && v <= INT_MAX;
  }
  return false;
}

// A float the store can hold: finite and within float range.
bool IsFloatValue(const json& j) {
  // The range matters because a finite double such as 1e39 has no float to convert to, and the
  // value is later read as float.
  return IsFiniteNumber(j) && std::fabs(j.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}

// A value for an operation argument or a store write: a number the game's types hold, or a text
// (and for arguments, true or false).
bool IsScalarValue(const json& j, bool allowBool) {
  // Integers must be caught before the float test: 3000000000 is a fine float, but ToValue reads
  // integers as int. Null, arrays and objects fall through to IsFloatValue, which refuses them.
  if (j.is_boolean()) return allowBool;
  if (j.is_string()) return true;
  if (j.is_number_integer()) return IsIntValue(j);
  return IsFloatValue(j);
}

// Worked in double, so a recorded position (pixels / size, written in full) lands on its pixel again.
Vector2 Normalized(const json& j) {
  // The input is a share of the screen: [0.5, 0.25] on a 1280 x 720 screen gives (640, 180).
  // Nothing is clamped, so values outside 0 to 1 land off the screen. The caller must have checked
  // that there are two numbers.
  return {static_cast<float>(j[0].get<double>() * Screen::width),
          static_cast<float>(j[1].get<double>() * Screen::height)};
}

// The first component that is not destroyed and reports a rectangle decides; without one, out
// keeps its old value.
bool RectCentre(GameObject* g, Vector2& out) {
  for (auto& c : g->components()) {
    Rect r;
    if (!c->destroyed() && c->GetScreenRect(r)) {
      out = r.center();
      return true;
    }
  }
  return false;
}

// The centre of the first active object of that name (or "Parent/child" path) that has a screen
// rectangle: other objects of the same name (a sound, a trigger) are not something to tap.
bool ScreenCentre(const std::string& name, Vector2& out) {
  // Only the part before the first slash is matched against object names; the rest goes to Find as
  // a path. "Panel/Row/Ok" looks for objects named "Panel", then for "Row/Ok" below them.
  const std::size_t slash = name.find('/');
  const std::string head = name.substr(0, slash);
  bool found = false;
  engine::ForEachLiveObject([&](GameObject* o) {
    // The callback cannot end the walk, so once something is found the remaining visits return at
    // once. A candidate with no such child or no rectangle leaves found false, and the search goes
    // on with the next object of that name.
    if (found || o->name != head || !o->activeInHierarchy()) return;
    GameObject* g = o;
    if (slash != std::string::npos) {
      engine::Transform* t = o->transform()->Find(name.substr(slash + 1));
      if (!t || !t->gameObject()->activeInHierarchy()) return;
      g = t->gameObject();
    }
    found = RectCentre(g, out);
  });
  return found;
}

// Takes the first match on an active object, in the engine's walking order, and gives null when
// there is none.
engine::Component* FindLiveComponent(const std::string& cls) {
  engine::Component* found = nullptr;
  engine::ForEachLiveObject([&](GameObject* o) {
    if (found || !o->activeInHierarchy()) return;
    found = o->GetComponentByClassName(cls);
  });
  return found;
}

// The integer test must precede is_number(), which is true for integers too: 3 becomes an int and
// 3.0 a float. Validate has already limited the ranges, so neither conversion overflows.
engine::Value ToValue(const json& j) {
  if (j.is_boolean()) return j.get<bool>();
  if (j.is_number_integer()) return j.get<int>();
  if (j.is_number()) return j.get<float>();
  if (j.is_string()) return j.get<std::string>();
  return {};
}

bool OneOf(const json& j, std::initializer_list<const char*> names) {
  return j.is_string() && std::any_of(names.begin(), names.end(), [&](const char* n) { return j == n; });
}

// Checks the shape and type of every field of one action, so that applying it cannot fail on a
// type; the objects it names are looked up when it runs.
bool Validate(const json& j, std::string& what) {
  // The refusals here use the comma operator: the message is assigned to what, then false is
  // returned. Fields that are not checked below are ignored rather than refused.
  if (!j.is_object()) return what = "not a JSON object", false;
  // The same split between unsigned and signed as in IsIntValue, so a huge frame number cannot
  // wrap into range.
  const bool frameOk = j.contains("frame") && j["frame"].is_number_integer() &&
                       (j["frame"].is_number_unsigned() ? j["frame"].get<unsigned long long>() <= kMaxFrame
                                                        : j["frame"].get<long long>() >= 0 &&
                                                              j["frame"].get<long long>() <= kMaxFrame);
  if (!frameOk)
    return what = "needs \"frame\": a whole number from 0 to " + std::to_string(kMaxFrame), false;
  int kinds = 0;
  for (const char* k : kKinds) kinds += j.contains(k) ? 1 : 0;
  // Apply is a chain of else-ifs that would run just the first kind it meets, so a line with two
  // kinds is refused instead of being half carried out.
  if (kinds != 1)
    return what = "needs exactly one of tap, press, release, touch, tilt, key, call, set, move, axis, dt, recorded", false;
  if (j.contains("tap") && !j["tap"].is_string()) return what = "\"tap\" takes an object name", false;
  for (const char* k : {"press", "release", "move"})
    if (j.contains(k) && !IsNumbers(j[k], 2)) return what = std::string("\"") + k + "\" takes [x, y]", false;
  if (j.contains("tilt") && !IsNumbers(j["tilt"], 3)) return what = "\"tilt\" takes [x, y, z] numbers", false;
  if (j.contains("key")) {
    engine::KeyCode k;
    bool down;
    // The parsed key and direction are thrown away; the call just proves that Apply will be able
    // to parse the same text.
    if (!j["key"].is_string() || (j["key"] != "back" && !ParseKey(j["key"].get<std::string>(), k, down)))
      return what = "\"key\" is one of back, jump_down, jump_up, or a key name with _down or _up (up_down...)", false;
  }
  if (j.contains("axis") && !(j["axis"].is_object() && j["axis"].contains("name") && j["axis"]["name"].is_string() &&
                              j["axis"].contains("value") && IsFiniteNumber(j["axis"]["value"])))
    return what = "\"axis\" takes {\"name\": \"Horizontal\", \"value\": v}", false;
  if (j.contains("dt") && !(IsFiniteNumber(j["dt"]) && j["dt"].get<double>() > 0.0 && j["dt"].get<double>() <= 1.0))
    return what = "\"dt\" takes the frame delta in seconds, above 0 and at most 1", false;
  if (j.contains("recorded")) {
    const json& r = j["recorded"];
    // All four fields are optional, so an empty object is accepted and merely marks the script as
    // recorded.
    if (!r.is_object() || (r.contains("seed") && !r["seed"].is_number_unsigned()) ||
        (r.contains("end") && !r["end"].is_boolean()) ||
        (r.contains("level") && !(r["level"].is_number_unsigned() && r["level"].get<unsigned long long>() >= 1 &&
                                  r["level"].get<unsigned long long>() <= 30)) ||
        (r.contains("freeRide") && !r["freeRide"].is_boolean()))
      return what = "\"recorded\" takes {\"seed\": n, \"level\": 1..30, \"freeRide\": true} or {\"end\": true}", false;
  }
  if (j.contains("touch")) {
    const json& t = j["touch"];
    if (!t.is_object()) return what = "\"touch\" takes {\"id\": n, \"phase\": ..., \"pos\" or \"on\"}", false;
    if (!t.contains("id") || !IsIntValue(t["id"])) return what = "\"touch.id\" takes a whole number", false;
    if (!t.contains("phase") || !OneOf(t["phase"], {"began", "moved", "stationary", "ended", "canceled"}))
      return what = "\"touch.phase\" is one of began, moved, stationary, ended, canceled", false;
    const bool hasPos = t.contains("pos"), hasOn = t.contains("on");
    if (hasPos && !IsNumbers(t["pos"], 2)) return what = "\"touch.pos\" takes [x, y]", false;
    if (hasOn && !t["on"].is_string()) return what = "\"touch.on\" takes an object name", false;
    if (hasPos && hasOn) return what = "\"touch\" takes \"pos\" or \"on\", not both", false;
    // The other phases may leave out the position, since Apply then looks up where that finger
    // last was.
    if ((t["phase"] == "began" || t["phase"] == "moved") && !hasPos && !hasOn)
      return what = "a began or moved touch needs \"pos\": [x, y] or \"on\": \"Object\"", false;
  }
  if (j.contains("call")) {
    // Only the dot is checked here; whether the operation exists and has a live target is settled
    // when the action runs.
    if (!j["call"].is_string() || j["call"].get<std::string>().find('.') == std::string::npos)
      return what = "\"call\" takes \"Class.Operation\"", false;
    if (j.contains("args")) {
      if (!j["args"].is_array()) return what = "\"args\" must be an array", false;
      for (std::size_t i = 0; i < j["args"].size(); ++i)
        if (!IsScalarValue(j["args"][i], true))
          return what = "\"args\" item " + std::to_string(i) +
                        " must be true, false, a text or a number in range", false;
    }
  }
  if (j.contains("set")) {
    if (!j["set"].is_object()) return what = "\"set\" takes {\"Key\": value}", false;
    for (auto& [k, v] : j["set"].items()) {
      if (!v.is_number() && !v.is_string()) return what = "\"set\": " + k + " must be a number or a string", false;
      if (v.is_number_integer() && !IsIntValue(v))
        return what = "\"set\": " + k + " is out of range (" + std::to_string(INT_MIN) + " to " +
                      std::to_string(INT_MAX) + ")", false;
      if (v.is_number_float() && !IsFloatValue(v)) return what = "\"set\": " + k + " is out of float range", false;
    }
  }
  return true;
}

}  // namespace

std::string KeyName(engine::KeyCode k) {
  for (const NamedKey& n : kKeyNames)
    if (n.key == k) return n.name;
  return "";
}

engine::KeyCode KeyFromName(const std::string& name) {
  for (const NamedKey& n : kKeyNames)
    if (name == n.name) return n.key;
  return engine::KeyCode::None;
}

// Relies on dts_ being sorted by Parse. With deltas 0.016 from frame 0 and 0.033 from frame 10,
// frame 9 gets 0.016 and frame 10 gets 0.033. Frames before the first entry get no value, and of
// two entries for one frame the later line wins.
std::optional<double> Script::DtAt(long frame) const {
  std::optional<double> dt;
  for (const auto& [f, d] : dts_) {
    if (f > frame) break;
    dt = d;
  }
  return dt;
}

// When this returns false, the lines before the bad one are still held, unsorted, so the script
// must not be run.
bool Script::Parse(const std::string& text, std::string& error) {
  actions_.clear();
  dts_.clear();
  recorded_ = false;
  seed_.reset();
  end_.reset();
  level_.reset();
  freeRide_ = false;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Blank lines count too, so that messages give the line number an editor shows.
    ++n;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (NestingDepth(line) > kMaxDepth)
      return error = LineMsg(n, "nested deeper than " + std::to_string(kMaxDepth) + " levels"), false;
    // With exceptions switched off by the last argument, malformed text gives a discarded value
    // instead of a throw.
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded()) return error = LineMsg(n, "not valid JSON"), false;
    std::string what;
    if (!Validate(j, what)) return error = LineMsg(n, what), false;
    const long frame = j["frame"].get<long>();
    // Delta and recorded lines stay out of actions_, so finished() and lastFrame() take no account
    // of them.
    if (j.contains("dt")) {
      dts_.push_back({frame, j["dt"].get<double>()});
      continue;
    }
    if (j.contains("recorded")) {
      recorded_ = true;
      if (j["recorded"].contains("seed")) seed_ = j["recorded"]["seed"].get<unsigned long long>();
      // The end is the frame of the line that carries it, so the seed and the end can come from
      // separate recorded lines.
      if (j["recorded"].value("end", false)) end_ = frame;
      if (j["recorded"].contains("level")) level_ = j["recorded"]["level"].get<int>();
      if (j["recorded"].value("freeRide", false)) freeRide_ = true;
      continue;
    }
    actions_.push_back({n, frame, std::move(j)});
  }
  std::stable_sort(dts_.begin(), dts_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The sort must be stable: actions of one frame run in file order, so a press written before a
  // release stays before it.
  std::stable_sort(actions_.begin(), actions_.end(),
                   [](const ScriptAction& a, const ScriptAction& b) { return a.frame < b.frame; });
  next_ = 0;
  return true;
}

bool Script::Load(const std::string& path, std::string& error) {
  std::error_code ec;
  // Tested before opening because on some systems a folder opens as a stream and fails only when
  // read. The error_code overload does not throw; if the test itself fails, the open below reports
  // the problem.
  if (std::filesystem::is_directory(path, ec)) return error = "script " + path + " is a folder, not a file", false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = "cannot read script " + path, false;
  std::string text;
  char buf[1 << 16];
  // A short last block sets the stream's fail state, so gcount() is what lets the tail in: 70000
  // bytes arrive as 65536 and then 4464. Checking the size per block keeps an oversized file from
  // being read whole.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxScriptBytes)
      return error = "script " + path + " is larger than " + std::to_string(kMaxScriptBytes) + " bytes", false;
  }
  // Reaching the end sets eof and fail but not bad, so this catches real read errors alone.
  if (in.bad()) return error = "cannot read script " + path, false;
  return Parse(text, error);
}

bool Script::ApplyDue(long frame, std::string& error) {
  // Releases go before the frame's own actions, so a tap from the previous frame is up before a
  // new one goes down. The lookup wants the exact frame: if the caller skipped it, the release
  // would stay pending and finished() would stay false.
  auto rel = releases_.find(frame);
  if (rel != releases_.end()) {
    for (int i = 0; i < rel->second; ++i) Input::FeedPointer(false, Input::mousePosition());
    releases_.erase(rel);
  }
  while (next_ < actions_.size() && actions_[next_].frame <= frame) {
    // next_ moves on after success, so a failed action remains the current one.
    if (!Apply(actions_[next_], error)) return false;
    ++next_;
  }
  return true;
}

bool Script::Apply(const ScriptAction& a, std::string& error) {
  const json& j = a.body;
  if (j.contains("tap")) {
    Vector2 c;
    std::string name = j["tap"];
    if (!ScreenCentre(name, c)) return error = LineMsg(a.line, "no active object \"" + name + "\" on screen"), false;
    Input::FeedPointer(true, c);
    // A tap at frame 10 goes down before that frame's updates and up before those of frame 11, so
    // one frame of updates runs in between. The count gives several taps in one frame a release
    // apiece.
    releases_[a.frame + 1]++;
  } else if (j.contains("press")) {
    Input::FeedPointer(true, Normalized(j["press"]));
  } else if (j.contains("release")) {
    Input::FeedPointer(false, Normalized(j["release"]));
  } else if (j.contains("touch")) {
    const json& t = j["touch"];
    std::string phase = t["phase"];
    Vector2 pos{0, 0};
    if (t.contains("on")) {
      std::string name = t["on"];
      if (!ScreenCentre(name, pos)) return error = LineMsg(a.line, "no active object \"" + name + "\" on screen"), false;
    } else if (t.contains("pos")) {
      pos = Normalized(t["pos"]);
    } else {
      // Without a position the touch stays where the input layer last had that finger; an id it
      // does not know leaves (0, 0).
      for (auto& tt : Input::touches())
        if (tt.fingerId == t["id"].get<int>()) pos = tt.position;
    }
    engine::TouchPhase ph = phase == "began"        ? engine::TouchPhase::Began
                            : phase == "moved"      ? engine::TouchPhase::Moved
                            : phase == "stationary" ? engine::TouchPhase::Stationary
                            : phase == "ended"      ? engine::TouchPhase::Ended
                                                    : engine::TouchPhase::Canceled;
    Input::FeedTouch(t["id"].get<int>(), ph, pos);
  } else if (j.contains("tilt")) {
    const json& t = j["tilt"];
    Input::FeedAcceleration({t[0].get<float>(), t[1].get<float>(), t[2].get<float>()});
  } else if (j.contains("key")) {
    std::string k = j["key"];
    engine::KeyCode key;
    bool down = false;
    // Both edges are fed before the same frame's updates, so the script needs no second line to
    // let go.
    if (k == "back") {
      Input::FeedKey(engine::KeyCode::Escape, true);
      Input::FeedKey(engine::KeyCode::Escape, false);
    } else if (ParseKey(k, key, down)) {
      Input::FeedKey(key, down);
    }
  } else if (j.contains("move")) {
    Input::FeedPointerMove(Normalized(j["move"]));
  } else if (j.contains("axis")) {
    Input::FeedAxis(j["axis"]["name"].get<std::string>(), j["axis"]["value"].get<float>());
  } else if (j.contains("call")) {
    std::string full = j["call"];
    if (!engine::Operations::Exists(full)) return error = LineMsg(a.line, "unknown operation \"" + full + "\""), false;
    // Split at the first dot: "A.B.C" means operation "B.C" on class "A".
    std::string cls = full.substr(0, full.find('.'));
    std::string op = full.substr(full.find('.') + 1);
    engine::Component* target = FindLiveComponent(cls);
    if (!target) return error = LineMsg(a.line, "no live " + cls + " for \"" + full + "\""), false;
    engine::Args args;
    if (j.contains("args"))
      for (auto& v : j["args"]) args.push_back(ToValue(v));
    engine::Operations::Call(*target, op, args);
  } else if (j.contains("set")) {
    for (auto& [k, v] : j["set"].items()) {
      // The way the number is written picks the stored type: 3 goes in as an int and 3.0 as a
      // float. Keys are written in the JSON object's sorted order, not in the order of the line.
      if (v.is_number_integer())
        engine::PlayerPrefs::SetInt(k, v.get<int>());
      else if (v.is_number())
        engine::PlayerPrefs::SetFloat(k, v.get<float>());
      else
        engine::PlayerPrefs::SetString(k, v.get<std::string>());
    }
  }
  return true;
}

}  // namespace app
