#pragma once
// Tweens driven by named parameters, the way designers write them:
//   Tween::MoveTo(card, Tween::Hash("x", 0.5f, "time", 1.f, "easetype", "easeOutBack",
//                                   "oncomplete", "ShowNext", "oncompletetarget", menu));
// Parameter names are case-insensitive:
//   position / x / y / z   target position (MoveTo, MoveFrom); a GameObject or Transform also works
//   scale / x / y / z      target scale (ScaleTo, ScaleFrom)
//   rotation / x / y / z   target Euler angles in degrees (RotateTo, RotateFrom); each axis goes the short way
//   amount                 MoveBy: offset; ScaleBy: factor; RotateBy: whole turns per axis (0.25 = 90 degrees)
//   alpha (or amount)      FadeTo, FadeFrom: target alpha 0..1
//   path                   MoveTo through points (std::vector<Vector3> or std::vector<Transform*>) on a
//                          Catmull-Rom curve; movetopath (default true) joins it from where the object is
//   orienttopath, lookahead  turn the object to face along the path
//   islocal                local position / rotation instead of world
//   includechildren        FadeTo: also fade the children (default true)
//   time (default 1 s), speed (units, degrees or alpha per second; replaces time), delay
//   easetype               name or EaseType; default easeOutExpo (Easing::kDefault)
//   looptype               none, loop, pingPong (or LoopType)
//   ignoretimescale        run delay and tween on real time (menus shown while the game is paused)
//   oncomplete, oncompletetarget, oncompleteparams   on finishing (each cycle for loops), calls the
//                          operation on every component of the target (default: the tweened object)
//                          that registered it, like a message; an error line if none has it
//   name                   for Stop(name)
// A tween advances once per frame after the frame's updates; a delay and the tween run on scaled
// time (nothing moves at time scale 0) unless ignoretimescale. Tweens of an inactive object wait;
// those of a destroyed object or an unloaded scene are dropped. A new tween of the same kind
// (move, scale, rotate, fade) on an object replaces the running one when it begins.
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/anim/Easing.h"
#include "engine/core/Engine.h"
#include "engine/core/Mathf.h"

namespace engine {

class GameObject;
class Transform;

enum class LoopType { none, loop, pingPong };

using TweenPath = std::vector<Vector3>;
using TweenTransformPath = std::vector<Transform*>;
using TweenValue = std::variant<std::monostate, float, int, bool, std::string, Vector3, GameObject*, TweenPath,
                                TweenTransformPath, EaseType, LoopType>;
using TweenId = unsigned long;

class TweenArgs {
 public:
  TweenArgs& Set(const std::string& name, TweenValue value);  // the name is lower-cased
  bool Has(const std::string& name) const;
  const TweenValue* Find(const std::string& name) const;
  float GetFloat(const std::string& name, float fallback) const;
  bool GetBool(const std::string& name, bool fallback) const;
  std::string GetString(const std::string& name, const std::string& fallback = "") const;
  bool GetVector(const std::string& name, Vector3& out) const;
  GameObject* GetObject(const std::string& name) const;
  const std::map<std::string, TweenValue>& values() const { return values_; }

 private:
  std::map<std::string, TweenValue> values_;
};

class Tween {
 public:
  // Name, value pairs. Strings, numbers, bools, Vector3, GameObject*, Transform*, paths, EaseType, LoopType.
  template <class... A> static TweenArgs Hash(A&&... pairs) {
    static_assert(sizeof...(A) % 2 == 0, "Tween::Hash takes name, value pairs");
    TweenArgs args;
    HashInto(args, std::forward<A>(pairs)...);
    return args;
  }
  template <class V> static TweenValue ToValue(V&& v) {
    using D = std::decay_t<V>;
    if constexpr (std::is_same_v<D, bool>) return TweenValue(static_cast<bool>(v));
    else if constexpr (std::is_same_v<D, EaseType> || std::is_same_v<D, LoopType> || std::is_same_v<D, Vector3> ||
                       std::is_same_v<D, TweenPath> || std::is_same_v<D, TweenTransformPath> ||
                       std::is_same_v<D, std::string> || std::is_same_v<D, GameObject*>)
      return TweenValue(std::forward<V>(v));
    else if constexpr (std::is_same_v<D, Transform*>) return TweenValue(ObjectOf(v));
    else if constexpr (std::is_same_v<D, std::nullptr_t>) return TweenValue(static_cast<GameObject*>(nullptr));
    else if constexpr (std::is_convertible_v<D, const char*>) return TweenValue(std::string(v));
    else if constexpr (std::is_integral_v<D>) return TweenValue(static_cast<int>(v));
    else if constexpr (std::is_floating_point_v<D>) return TweenValue(static_cast<float>(v));
    else if constexpr (std::is_convertible_v<D, GameObject*>) return TweenValue(static_cast<GameObject*>(v));
    else static_assert(sizeof(D) == 0, "Tween::Hash: unsupported value type");
  }

  static TweenId MoveTo(GameObject* obj, const TweenArgs& args);
  static TweenId MoveTo(GameObject* obj, Vector3 position, float time);
  static TweenId MoveFrom(GameObject* obj, const TweenArgs& args);
  static TweenId MoveBy(GameObject* obj, const TweenArgs& args);
  static TweenId MoveBy(GameObject* obj, Vector3 amount, float time);
  static TweenId ScaleTo(GameObject* obj, const TweenArgs& args);
  static TweenId ScaleTo(GameObject* obj, Vector3 scale, float time);
  static TweenId ScaleFrom(GameObject* obj, const TweenArgs& args);
  static TweenId ScaleBy(GameObject* obj, const TweenArgs& args);
  static TweenId RotateTo(GameObject* obj, const TweenArgs& args);
  static TweenId RotateTo(GameObject* obj, Vector3 euler, float time);
  static TweenId RotateFrom(GameObject* obj, const TweenArgs& args);
  static TweenId RotateBy(GameObject* obj, const TweenArgs& args);
  static TweenId FadeTo(GameObject* obj, const TweenArgs& args);
  static TweenId FadeTo(GameObject* obj, float alpha, float time);
  static TweenId FadeFrom(GameObject* obj, const TweenArgs& args);

  // Stopped tweens stay where they are and call nothing.
  static void Stop(GameObject* obj);
  static void Stop(GameObject* obj, const std::string& kind);  // "move", "scale", "rotate", "fade"
  static void Stop(TweenId id);
  static void StopByName(const std::string& name);
  static void StopAll();
  static int Count(GameObject* obj);
  static int Count();

  // Adds the tween system to the engine (again after Engine::Reset); starting a tween does it too.
  static void Install();

 private:
  static GameObject* ObjectOf(Transform* t);
  static void HashInto(TweenArgs&) {}
  template <class V, class... R> static void HashInto(TweenArgs& args, const std::string& name, V&& v, R&&... rest) {
    args.Set(name, ToValue(std::forward<V>(v)));
    HashInto(args, std::forward<R>(rest)...);
  }
};

}  // namespace engine
