/*
 * Moves, scales, rotates and fades objects over time from one shared list of running tweens. A
 * starting call builds a State from the arguments and appends it; after each late update the
 * system counts down its delay, captures the start and end values once, writes the eased value
 * and, at the end, calls the named operation. Handlers may start or stop tweens during that walk,
 * so a stopped tween is flagged through `alive` as well as removed from the list. A newer tween
 * that starts stops a running one of the same kind on the same object.
 */
#include "engine/anim/Tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/anim/Fadeable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Operations.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

enum class Op { MoveTo, MoveFrom, MoveBy, ScaleTo, ScaleFrom, ScaleBy, RotateTo, RotateFrom, RotateBy, FadeTo, FadeFrom };

// Operations that write the same property share a kind. The kind decides which tweens displace
// each other, and it is also the text that Stop accepts.
const char* KindOf(Op op) {
  switch (op) {
    case Op::MoveTo: case Op::MoveFrom: case Op::MoveBy: return "move";
    case Op::ScaleTo: case Op::ScaleFrom: case Op::ScaleBy: return "scale";
    case Op::RotateTo: case Op::RotateFrom: case Op::RotateBy: return "rotate";
    case Op::FadeTo: case Op::FadeFrom: return "fade";
  }
  return "";
}

// The "From" operations fill their start and end values when the tween is made; the others leave
// that to Begin, after the delay. The object pointers are not owned, and are let go when their
// scene unloads.
struct State {
  TweenId id = 0;
  Op op = Op::MoveTo;
  GameObject* obj = nullptr;
  TweenArgs args;
  std::string name;
  bool alive = true;
  // Set once the delay has passed. Only a tween that has begun can be displaced by another of its
  // kind, so delayed ones can queue behind it.
  bool begun = false;
  bool isLocal = false;
  bool realtime = false;
  bool includeChildren = true;
  float time = 1.f;
  float delay = 0.f;
  // Counts from the end of the delay, and holds only the current round when looping.
  float elapsed = 0.f;
  bool forward = true;  // ping-pong direction
  EaseType ease = Easing::kDefault;
  LoopType loop = LoopType::none;
  // What is tweened: a vector (position, scale, Euler angles) or an alpha, from -> to.
  Vector3 from{0.f}, to{0.f};
  float alphaFrom = 1.f, alphaTo = 1.f;
  std::vector<Vector3> path;  // with a path, position follows it instead of from -> to
  bool orient = false;
  float lookAhead = 0.05f;
  // Completion.
  std::string onComplete;
  GameObject* completeTarget = nullptr;
  // Tells a target that went away with its scene from one that was not given. Without it, Complete
  // would fall back to the tweened object and call the operation there.
  bool targetLost = false;
  TweenValue completeParams;
};

struct Registry {
  // Shared, so a State stays valid while it is being advanced even if a handler removes it from
  // this list.
  std::vector<std::shared_ptr<State>> tweens;
  // Ids start at 1, which leaves 0 to mean that no tween was made.
  TweenId nextId = 1;
};

// Never freed: objects of the last scene may go away during static destruction at exit.
Registry& R() {
  static Registry* r = new Registry;
  return *r;
}

class TweenSystem : public EngineSystem {
 public:
  void AfterLateUpdate() override;
  void OnSceneUnloading(Scene& scene) override;
  int order() const override { return -10; }  // before systems that read transforms after the frame
};

TweenSystem& System() {
  static TweenSystem s;
  return s;
}

// ---- transform access ----

Vector3 GetPosition(const State& s) {
  Transform* t = s.obj->transform();
  return s.isLocal ? t->localPosition() : t->position();
}

void SetPosition(const State& s, Vector3 p) {
  Transform* t = s.obj->transform();
  // A local point is turned into world space by the parent before it is written. With no parent,
  // local and world position are the same.
  if (s.isLocal && t->parent()) {
    t->set_position(t->parent()->TransformPoint(p));
  } else {
    t->set_position(p);
  }
}

Vector3 GetEuler(const State& s) {
  Transform* t = s.obj->transform();
  return s.isLocal ? t->localEulerAngles() : t->eulerAngles();
}

void SetEuler(const State& s, Vector3 e) {
  Transform* t = s.obj->transform();
  if (s.isLocal) {
    t->set_localEulerAngles(e);
  } else {
    t->set_eulerAngles(e);
  }
}

void SetScale(const State& s, Vector3 v) {
  Transform* t = s.obj->transform();
  t->set_localScale(v);
  t->set_position(t->position());  // marks the transform changed for caches
}

// Goes depth first, with the object's own components ahead of its children's, so the first entry
// is the one nearest the root.
void CollectFadeables(GameObject* obj, bool children, std::vector<Fadeable*>& out) {
  for (auto& c : obj->components())
    if (!c->destroyed())
      if (auto* f = dynamic_cast<Fadeable*>(c.get())) out.push_back(f);
  if (children)
    for (Transform* ch : obj->transform()->children()) CollectFadeables(ch->gameObject(), true, out);
}

float GetAlpha(const State& s) {
  std::vector<Fadeable*> f;
  CollectFadeables(s.obj, s.includeChildren, f);
  // The first drawable speaks for the whole group. With a panel at 0.5 and its label at 1, a fade
  // starts both from 0.5. With nothing to fade the alpha counts as 1.
  return f.empty() ? 1.f : f.front()->GetAlpha();
}

void SetAlpha(const State& s, float a) {
  std::vector<Fadeable*> f;
  // Collected again for each step, so drawables added or destroyed during the fade are handled and
  // no pointer is kept between frames.
  CollectFadeables(s.obj, s.includeChildren, f);
  for (Fadeable* x : f) x->SetAlpha(a);
}

// Target vector: the whole vector if given, else the current one with the named axes replaced.
Vector3 TargetVector(const TweenArgs& a, const std::string& whole, Vector3 current) {
  Vector3 v = current;
  if (const TweenValue* w = a.Find(whole)) {
    // A GameObject given as the target is read at this moment only; the tween does not follow it
    // if it moves later.
    if (auto* g = std::get_if<GameObject*>(w)) {
      if (*g) {
        if (whole == "position") return (*g)->transform()->position();
        if (whole == "scale") return (*g)->transform()->localScale();
        if (whole == "rotation") return (*g)->transform()->eulerAngles();
      }
    }
    if (a.GetVector(whole, v)) return v;
  }
  // Axes that are not named keep their current value: from (1, 2, 3) with only y = 5, the target
  // is (1, 5, 3). Axes are ignored when a whole vector was given.
  if (a.Has("x")) v.x = a.GetFloat("x", v.x);
  if (a.Has("y")) v.y = a.GetFloat("y", v.y);
  if (a.Has("z")) v.z = a.GetFloat("z", v.z);
  return v;
}

// The fallback is the amount that changes nothing, 0 for moving and turning and 1 for scaling, so
// axes that are not named stay as they are.
Vector3 AmountVector(const TweenArgs& a, Vector3 fallback) {
  Vector3 v = fallback;
  if (a.GetVector("amount", v)) return v;
  if (a.Has("x")) v.x = a.GetFloat("x", v.x);
  if (a.Has("y")) v.y = a.GetFloat("y", v.y);
  if (a.Has("z")) v.z = a.GetFloat("z", v.z);
  return v;
}

float TargetAlpha(const TweenArgs& a, float fallback) {
  // "alpha" wins over "amount" when both are given.
  if (a.Has("alpha")) return a.GetFloat("alpha", fallback);
  return a.GetFloat("amount", fallback);
}

// ---- paths ----

Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
  // At t = 0 the terms reduce to p1 and at t = 1 to p2; p0 and p3 only shape the bend between
  // them.
  float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.f * p1) + (-p0 + p2) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                 (-p0 + 3.f * p1 - 3.f * p2 + p3) * t3);
}

// Through every point, equal parameter per segment: the object is at point i at u = i / (n - 1).
Vector3 PathPoint(const std::vector<Vector3>& p, float u) {
  size_t n = p.size();
  if (n == 0) return Vector3(0.f);
  if (n == 1) return p[0];
  // Callers may pass values outside 0..1, from an overshooting ease or from looking ahead past the
  // end; they are held at the ends of the path.
  u = Mathf::Clamp01(u);
  float s = u * static_cast<float>(n - 1);
  // With 4 points, u = 0.5 gives s = 1.5, so segment 1 at its middle. The limit n - 2 keeps u = 1
  // in the last segment with local = 1, instead of reading past the last point.
  size_t i = std::min(static_cast<size_t>(s), n - 2);
  float local = s - static_cast<float>(i);
  // Phantom points beyond the ends continue the first and last segments.
  Vector3 a = i == 0 ? p[0] * 2.f - p[1] : p[i - 1];
  Vector3 d = i + 2 >= n ? p[n - 1] * 2.f - p[n - 2] : p[i + 2];
  return CatmullRom(a, p[i], p[i + 1], d, local);
}

float PathLength(const std::vector<Vector3>& p) {
  float len = 0.f;
  // Adds up straight pieces, 20 for each point, so 3 points give 60. The sum is slightly short on
  // bends and serves only to turn a speed into a duration.
  const int steps = 20 * static_cast<int>(std::max<size_t>(1, p.size()));
  Vector3 prev = PathPoint(p, 0.f);
  for (int k = 1; k <= steps; ++k) {
    Vector3 q = PathPoint(p, static_cast<float>(k) / static_cast<float>(steps));
    len += Vec::Distance(prev, q);
    prev = q;
  }
  return len;
}

// ---- running ----

void Apply(State& s, float progress) {
  // Back, elastic and spring eases leave the 0..1 range here, so the written value can pass its
  // target for a while.
  float e = Easing::Evaluate(s.ease, progress);
  switch (s.op) {
    case Op::MoveTo: case Op::MoveFrom: case Op::MoveBy:
      if (!s.path.empty()) {
        // The way back of a ping-pong runs the path from its end, with the ease starting afresh.
        float u = s.forward ? e : 1.f - e;
        Vector3 here = PathPoint(s.path, u);
        SetPosition(s, here);
        if (s.orient) {
          // Samples further along in the direction of travel, so the object also faces forward on
          // the way back.
          float ahead = s.forward ? s.lookAhead : -s.lookAhead;
          Vector3 dir = PathPoint(s.path, u + ahead) - here;
          // At the end of the path the sample ahead falls on the same point, so the direction is
          // taken from the point behind. If that is also too close, the rotation is left alone.
          if (glm::length(dir) < 1e-5f) dir = here - PathPoint(s.path, u - ahead);
          if (glm::length(dir) > 1e-5f) {
            Quaternion q = Quat::LookRotation(dir);
            Transform* t = s.obj->transform();
            // A local path gives a direction in the parent's space, and set_rotation is given the
            // world rotation, so the parent's rotation is put in front.
            if (s.isLocal && t->parent()) q = t->parent()->rotation() * q;
            t->set_rotation(q);
          }
        }
      } else {
        // Going back swaps the two ends rather than reversing time, so an ease that starts fast
        // does so in both directions.
        SetPosition(s, s.forward ? s.from + (s.to - s.from) * e : s.to + (s.from - s.to) * e);
      }
      break;
    case Op::ScaleTo: case Op::ScaleFrom: case Op::ScaleBy:
      SetScale(s, s.forward ? s.from + (s.to - s.from) * e : s.to + (s.from - s.to) * e);
      break;
    case Op::RotateTo: case Op::RotateFrom: case Op::RotateBy:
      SetEuler(s, s.forward ? s.from + (s.to - s.from) * e : s.to + (s.from - s.to) * e);
      break;
    case Op::FadeTo: case Op::FadeFrom:
      SetAlpha(s, s.forward ? s.alphaFrom + (s.alphaTo - s.alphaFrom) * e : s.alphaTo + (s.alphaFrom - s.alphaTo) * e);
      break;
  }
}

// The flag matters as well as the removal: the frame's snapshot still holds the stopped tween, and
// Advance skips it by that flag. No completion operation is called.
void StopWhere(const std::function<bool(const State&)>& match) {
  auto& v = R().tweens;
  for (auto& t : v)
    if (match(*t)) t->alive = false;
  v.erase(std::remove_if(v.begin(), v.end(), [](const std::shared_ptr<State>& t) { return !t->alive; }), v.end());
}

// Captures where the object is now and works out where it goes.
void Begin(State& s) {
  s.begun = true;
  const TweenArgs& a = s.args;
  // The newest tween of a kind wins.
  TweenId me = s.id;
  GameObject* obj = s.obj;
  const char* kind = KindOf(s.op);
  // Runs when the delay is over, so a move with a delay of 2 seconds lets an earlier move continue
  // until then. Delayed tweens of the same kind that are still waiting are spared.
  StopWhere([&](const State& o) { return o.id != me && o.obj == obj && o.begun && std::string(KindOf(o.op)) == kind; });

  float amount = 0.f;  // distance, degrees or alpha covered, for "speed"
  switch (s.op) {
    case Op::MoveTo: {
      s.from = GetPosition(s);
      if (const TweenValue* p = a.Find("path")) {
        if (auto* pts = std::get_if<TweenPath>(p)) s.path = *pts;
        // The points are copied as the tween begins, so moving the transforms afterwards does not
        // change the path. Null entries are skipped.
        if (auto* ts = std::get_if<TweenTransformPath>(p))
          for (Transform* t : *ts)
            if (t) s.path.push_back(s.isLocal ? t->localPosition() : t->position());
        // Puts the current position in front so that the object travels to the path instead of
        // jumping onto it. This is left out when it already stands there or "movetopath" is false.
        if (!s.path.empty() && a.GetBool("movetopath", true) && Vec::Distance(s.path.front(), s.from) > 1e-4f)
          s.path.insert(s.path.begin(), s.from);
        // A lone point gives no segment to move along, so the current position becomes the first
        // one.
        if (s.path.size() == 1) s.path.insert(s.path.begin(), s.from);
        s.orient = a.GetBool("orienttopath", false);
        // The lower limit keeps the sample ahead apart from the current point, since a zero
        // distance would give no direction.
        s.lookAhead = Mathf::Clamp(a.GetFloat("lookahead", 0.05f), 0.001f, 1.f);
        s.to = s.path.empty() ? s.from : s.path.back();
        amount = s.path.empty() ? 0.f : PathLength(s.path);
      } else {
        s.to = TargetVector(a, "position", s.from);
        amount = Vec::Distance(s.from, s.to);
      }
      break;
    }
    case Op::MoveFrom:  // `from` was set when the tween was made
      amount = Vec::Distance(s.from, s.to);
      break;
    case Op::MoveBy:
      s.from = GetPosition(s);
      s.to = s.from + AmountVector(a, Vector3(0.f));
      amount = Vec::Distance(s.from, s.to);
      break;
    case Op::ScaleTo:
      s.from = s.obj->transform()->localScale();
      s.to = TargetVector(a, "scale", s.from);
      amount = Vec::Distance(s.from, s.to);
      break;
    case Op::ScaleFrom:
      amount = Vec::Distance(s.from, s.to);
      break;
    case Op::ScaleBy:
      s.from = s.obj->transform()->localScale();
      // Multiplies axis by axis: a scale of (1, 2, 1) with the amount (2, 2, 2) ends at (2, 4, 2).
      s.to = s.from * AmountVector(a, Vector3(1.f));
      amount = Vec::Distance(s.from, s.to);
      break;
    case Op::RotateTo: {
      s.from = GetEuler(s);
      Vector3 target = TargetVector(a, "rotation", s.from);
      // Takes the shorter way round on each axis: from 350 to 10 degrees the end is 370, so the
      // object turns 20 degrees forward and not 340 back.
      for (int k = 0; k < 3; ++k) s.to[k] = s.from[k] + Mathf::DeltaAngle(s.from[k], target[k]);
      // The axis with the furthest to turn sets the duration when a speed is given.
      amount = std::max({std::fabs(s.to.x - s.from.x), std::fabs(s.to.y - s.from.y), std::fabs(s.to.z - s.from.z)});
      break;
    }
    case Op::RotateFrom:
      amount = std::max({std::fabs(s.to.x - s.from.x), std::fabs(s.to.y - s.from.y), std::fabs(s.to.z - s.from.z)});
      break;
    case Op::RotateBy:
      s.from = GetEuler(s);
      // Amounts are in full turns, so 0.25 is 90 degrees. The sum is not wrapped, which lets 2
      // spin the object twice.
      s.to = s.from + AmountVector(a, Vector3(0.f)) * 360.f;
      amount = std::max({std::fabs(s.to.x - s.from.x), std::fabs(s.to.y - s.from.y), std::fabs(s.to.z - s.from.z)});
      break;
    case Op::FadeTo:
      s.alphaFrom = GetAlpha(s);
      s.alphaTo = TargetAlpha(a, s.alphaFrom);
      amount = std::fabs(s.alphaTo - s.alphaFrom);
      break;
    case Op::FadeFrom:
      amount = std::fabs(s.alphaTo - s.alphaFrom);
      break;
  }
  // An explicit time wins over speed. A distance of 10 at speed 4 takes 2.5 seconds; a speed of
  // zero or less gives no duration, so the tween finishes in this step.
  if (a.Has("speed") && !a.Has("time")) {
    float speed = a.GetFloat("speed", 0.f);
    s.time = speed > 0.f ? amount / speed : 0.f;
  }
}

// Gives one argument or none. An object is passed as its name, or as an empty string when null,
// and kinds of value not listed here pass nothing.
Args ParamsToArgs(const TweenValue& v) {
  if (auto* f = std::get_if<float>(&v)) return {*f};
  if (auto* i = std::get_if<int>(&v)) return {*i};
  if (auto* b = std::get_if<bool>(&v)) return {*b};
  if (auto* s = std::get_if<std::string>(&v)) return {*s};
  if (auto* g = std::get_if<GameObject*>(&v)) return {*g ? (*g)->name : std::string()};
  return {};
}

void Complete(const State& s) {
  // Without a target of its own the operation goes to the tweened object, unless the given target
  // was lost.
  if (s.onComplete.empty() || s.targetLost) return;
  GameObject* target = s.completeTarget ? s.completeTarget : s.obj;
  if (!target || target->destroyed()) return;
  Args args = ParamsToArgs(s.completeParams);
  bool handled = false;
  // Like a message: every component that knows the operation hears it. Index loop: a handler may add components.
  for (size_t i = 0; i < target->components().size(); ++i) {
    Component* c = target->components()[i].get();
    if (c->destroyed()) continue;
    // The result is kept without leaving the loop, so the error below appears only if no component
    // knew the operation.
    if (Operations::Call(*c, s.onComplete, args)) handled = true;
    if (target->destroyed()) break;
  }
  if (!handled) Log::Error("Tween: no component of \"" + target->name + "\" has operation \"" + s.onComplete + "\"");
}

void Advance(const std::shared_ptr<State>& sp) {
  State& s = *sp;
  // An earlier tween in the same snapshot may have stopped this one through its completion
  // operation.
  if (!s.alive) return;
  if (!s.obj || s.obj->destroyed()) {
    s.alive = false;
    return;
  }
  // An inactive object pauses its tween, delay included, and it carries on from there when active
  // again.
  if (!s.obj->activeInHierarchy()) return;
  float dt = s.realtime ? Time::unscaledDeltaTime : Time::deltaTime;
  if (s.delay > 0.f) {
    s.delay -= dt;
    if (s.delay > 0.f) return;
    // With 0.05 seconds left to wait and a frame of 0.08, the delay becomes -0.03 and the tween
    // starts with 0.03 already run, so it does not lag by part of a frame.
    dt = -s.delay;  // what is left of this frame after the wait
    s.delay = 0.f;
  }
  if (!s.begun) {
    Begin(s);
    if (!s.alive) return;
  }
  s.elapsed += dt;
  if (s.time <= 0.f || s.elapsed >= s.time) {
    if (s.loop == LoopType::none) {
      // Uses a progress of exactly 1, so the last frame's length does not affect where the object
      // ends up.
      Apply(s, 1.f);
      // Marked finished before the operation is called, so a handler that counts tweens or starts
      // another no longer finds this one running.
      s.alive = false;
      Complete(s);
      return;
    }
    if (s.time <= 0.f) {
      Apply(s, 1.f);
      s.alive = false;  // a zero-length loop would spin forever
      Complete(s);
      return;
    }
    // The end pose is written before the completion call, so handlers see the object there and not
    // at the wrapped position.
    Apply(s, 1.f);
    // Keeps the surplus: 1.3 seconds into a 1 second loop continues at 0.3, so rounds do not
    // drift.
    s.elapsed = std::fmod(s.elapsed, s.time);
    // One leg is one round, so going there and back takes twice the time and calls the completion
    // operation twice.
    if (s.loop == LoopType::pingPong) s.forward = !s.forward;
    Complete(s);
    // The handler may have stopped this tween or destroyed its object, and the Apply below would
    // still write to it.
    if (!s.alive || s.obj->destroyed()) return;
  }
  Apply(s, s.time > 0.f ? s.elapsed / s.time : 1.f);
}

void TweenSystem::AfterLateUpdate() {
  // The registry's own list can shrink or grow while tweens begin or complete, which would break a
  // walk over it directly.
  auto snapshot = R().tweens;  // tweens made by completion calls start next frame
  for (auto& t : snapshot) Advance(t);
  auto& v = R().tweens;
  v.erase(std::remove_if(v.begin(), v.end(), [](const std::shared_ptr<State>& t) { return !t->alive; }), v.end());
}

void TweenSystem::OnSceneUnloading(Scene& scene) {
  for (auto& t : R().tweens) {
    if (t->obj && t->obj->scene() == &scene) t->alive = false;
    // The tween itself goes on if its object lives in another scene; it only loses its completion
    // call.
    if (t->completeTarget && t->completeTarget->scene() == &scene) {
      t->completeTarget = nullptr;
      t->targetLost = true;
    }
  }
  // Matches nothing: the call is made just to sweep out the tweens flagged above.
  StopWhere([](const State&) { return false; });
}

// ---- making tweens ----

std::shared_ptr<State> Make(Op op, GameObject* obj, const TweenArgs& a) {
  // The failure comes back as a null State, which the starting calls turn into the id 0.
  if (!obj || obj->destroyed()) {
    Log::Error(std::string("Tween: no object to ") + KindOf(op));
    return nullptr;
  }
  // Done for each tween, so callers need no set-up call before their first one.
  Tween::Install();
  auto s = std::make_shared<State>();
  s->id = R().nextId++;
  s->op = op;
  s->obj = obj;
  s->args = a;
  s->name = a.GetString("name");
  s->isLocal = a.GetBool("islocal", false);
  s->realtime = a.GetBool("ignoretimescale", false);
  s->includeChildren = a.GetBool("includechildren", true);
  // A negative time becomes 0, and the tween then jumps to its end in its first step.
  s->time = std::max(0.f, a.GetFloat("time", 1.f));
  s->delay = std::max(0.f, a.GetFloat("delay", 0.f));
  if (const TweenValue* e = a.Find("easetype")) {
    if (auto* et = std::get_if<EaseType>(e)) {
      s->ease = *et;
    } else if (auto* str = std::get_if<std::string>(e)) {
      if (!Easing::Parse(*str, s->ease)) {
        Log::Error("Tween: unknown easetype \"" + *str + "\"; using " + Easing::Name(Easing::kDefault));
        s->ease = Easing::kDefault;
      }
    }
  }
  if (const TweenValue* l = a.Find("looptype")) {
    if (auto* lt = std::get_if<LoopType>(l)) {
      s->loop = *lt;
    } else if (auto* str = std::get_if<std::string>(l)) {
      std::string n = Lower(*str);
      // Case is ignored, and an unknown loop name means no loop, without an error in the log.
      s->loop = n == "loop" ? LoopType::loop : (n == "pingpong" ? LoopType::pingPong : LoopType::none);
    }
  }
  s->onComplete = a.GetString("oncomplete");
  s->completeTarget = a.GetObject("oncompletetarget");
  if (const TweenValue* p = a.Find("oncompleteparams")) s->completeParams = *p;
  // A delayed tween leaves the running one in charge for now; Begin stops it when the wait is
  // over.
  if (s->delay <= 0.f) {
    // Starting now: the running tween of this kind lets go at once, not after one more frame.
    TweenId me = s->id;
    const char* kind = KindOf(op);
    StopWhere([&](const State& o) { return o.id != me && o.obj == obj && o.begun && std::string(KindOf(o.op)) == kind; });
  }
  R().tweens.push_back(s);
  return s;
}

TweenId IdOf(const std::shared_ptr<State>& s) { return s ? s->id : 0; }

}  // namespace

// ---- TweenArgs ----

TweenArgs& TweenArgs::Set(const std::string& name, TweenValue value) {
  // Names are stored in lower case and looked up the same way, so "EaseType" and "easetype" are
  // one entry, and setting it again replaces the value.
  values_[Lower(name)] = std::move(value);
  return *this;
}

bool TweenArgs::Has(const std::string& name) const { return values_.count(Lower(name)) != 0; }

const TweenValue* TweenArgs::Find(const std::string& name) const {
  auto it = values_.find(Lower(name));
  return it == values_.end() ? nullptr : &it->second;
}

float TweenArgs::GetFloat(const std::string& name, float fallback) const {
  const TweenValue* v = Find(name);
  if (!v) return fallback;
  if (auto* f = std::get_if<float>(v)) return *f;
  if (auto* i = std::get_if<int>(v)) return static_cast<float>(*i);
  if (auto* b = std::get_if<bool>(v)) return *b ? 1.f : 0.f;
  // Text that is not a number gives 0 here, not the fallback, and "1.5s" gives 1.5.
  if (auto* s = std::get_if<std::string>(v)) return std::strtof(s->c_str(), nullptr);
  return fallback;
}

bool TweenArgs::GetBool(const std::string& name, bool fallback) const {
  const TweenValue* v = Find(name);
  if (!v) return fallback;
  if (auto* b = std::get_if<bool>(v)) return *b;
  if (auto* i = std::get_if<int>(v)) return *i != 0;
  if (auto* f = std::get_if<float>(v)) return *f != 0.f;
  // Text counts as true only when it is "true" in any case or "1"; other text is false even if the
  // fallback is true.
  if (auto* s = std::get_if<std::string>(v)) return Lower(*s) == "true" || *s == "1";
  return fallback;
}

std::string TweenArgs::GetString(const std::string& name, const std::string& fallback) const {
  const TweenValue* v = Find(name);
  if (!v) return fallback;
  if (auto* s = std::get_if<std::string>(v)) return *s;
  // Numbers and other values are not converted to text; they give the fallback as if the name were
  // absent.
  return fallback;
}

// Leaves `out` untouched when it returns false; TargetVector and AmountVector rely on that to keep
// their starting value.
bool TweenArgs::GetVector(const std::string& name, Vector3& out) const {
  const TweenValue* v = Find(name);
  if (!v) return false;
  if (auto* p = std::get_if<Vector3>(v)) {
    out = *p;
    return true;
  }
  return false;
}

GameObject* TweenArgs::GetObject(const std::string& name) const {
  const TweenValue* v = Find(name);
  if (!v) return nullptr;
  if (auto* g = std::get_if<GameObject*>(v)) return *g;
  return nullptr;
}

// ---- Tween ----

GameObject* Tween::ObjectOf(Transform* t) { return t ? t->gameObject() : nullptr; }

void Tween::Install() { Engine::AddSystem(&System()); }

TweenId Tween::MoveTo(GameObject* obj, const TweenArgs& args) { return IdOf(Make(Op::MoveTo, obj, args)); }
TweenId Tween::MoveTo(GameObject* obj, Vector3 position, float time) {
  return MoveTo(obj, Hash("position", position, "time", time));
}

TweenId Tween::MoveFrom(GameObject* obj, const TweenArgs& args) {
  // Make comes first because it stops a running move; the position read next is then the one this
  // tween returns to.
  auto s = Make(Op::MoveFrom, obj, args);
  if (!s) return 0;
  // Jumps there at once and comes back to where it was.
  s->to = GetPosition(*s);
  s->from = TargetVector(args, "position", s->to);
  // Written straight away even with a delay, so the object waits at the starting point.
  SetPosition(*s, s->from);
  // Begin still has to run later, to displace other moves and work out a speed; it leaves the two
  // ends as set here.
  s->begun = false;
  return s->id;
}

TweenId Tween::MoveBy(GameObject* obj, const TweenArgs& args) { return IdOf(Make(Op::MoveBy, obj, args)); }
TweenId Tween::MoveBy(GameObject* obj, Vector3 amount, float time) {
  return MoveBy(obj, Hash("amount", amount, "time", time));
}

TweenId Tween::ScaleTo(GameObject* obj, const TweenArgs& args) { return IdOf(Make(Op::ScaleTo, obj, args)); }
TweenId Tween::ScaleTo(GameObject* obj, Vector3 scale, float time) {
  return ScaleTo(obj, Hash("scale", scale, "time", time));
}

TweenId Tween::ScaleFrom(GameObject* obj, const TweenArgs& args) {
  auto s = Make(Op::ScaleFrom, obj, args);
  if (!s) return 0;
  // The current scale is saved as the goal before SetScale overwrites it.
  s->to = obj->transform()->localScale();
  s->from = TargetVector(args, "scale", s->to);
  SetScale(*s, s->from);
  return s->id;
}

TweenId Tween::ScaleBy(GameObject* obj, const TweenArgs& args) { return IdOf(Make(Op::ScaleBy, obj, args)); }

TweenId Tween::RotateTo(GameObject* obj, const TweenArgs& args) { return IdOf(Make(Op::RotateTo, obj, args)); }
TweenId Tween::RotateTo(GameObject* obj, Vector3 euler, float time) {
  return RotateTo(obj, Hash("rotation", euler, "time", time));
}

TweenId Tween::RotateFrom(GameObject* obj, const TweenArgs& args) {
  auto s = Make(Op::RotateFrom, obj, args);
  if (!s) return 0;
  Vector3 original = GetEuler(*s);
  Vector3 given = TargetVector(args, "rotation", original);
  s->from = given;
  // The end is counted from the given angle by the shorter way: given 350 and originally at 10, it
  // is 370, which is the original orientation again.
  for (int k = 0; k < 3; ++k) s->to[k] = given[k] + Mathf::DeltaAngle(given[k], original[k]);
  SetEuler(*s, s->from);
  return s->id;
}

TweenId Tween::RotateBy(GameObject* obj, const TweenArgs& args) { return IdOf(Make(Op::RotateBy, obj, args)); }

TweenId Tween::FadeTo(GameObject* obj, const TweenArgs& args) { return IdOf(Make(Op::FadeTo, obj, args)); }
TweenId Tween::FadeTo(GameObject* obj, float alpha, float time) {
  return FadeTo(obj, Hash("alpha", alpha, "time", time));
}

TweenId Tween::FadeFrom(GameObject* obj, const TweenArgs& args) {
  auto s = Make(Op::FadeFrom, obj, args);
  if (!s) return 0;
  // Read before SetAlpha changes it. All the drawables then fade to this single value, even if
  // their own alphas differed.
  s->alphaTo = GetAlpha(*s);
  s->alphaFrom = TargetAlpha(args, s->alphaTo);
  SetAlpha(*s, s->alphaFrom);
  return s->id;
}

void Tween::Stop(GameObject* obj) {
  // Takes delayed tweens too. The object stays where the last step left it.
  StopWhere([obj](const State& s) { return s.obj == obj; });
}

void Tween::Stop(GameObject* obj, const std::string& kind) {
  std::string k = Lower(kind);
  // Compares with the kind and not with the call's name, so "Move" stops every move while "moveto"
  // matches nothing.
  StopWhere([&](const State& s) { return s.obj == obj && k == KindOf(s.op); });
}

void Tween::Stop(TweenId id) {
  StopWhere([id](const State& s) { return s.id == id; });
}

void Tween::StopByName(const std::string& name) {
  // Unnamed tweens hold an empty name, so without the check an empty argument would stop all of
  // them.
  StopWhere([&](const State& s) { return !name.empty() && s.name == name; });
}

void Tween::StopAll() {
  StopWhere([](const State&) { return true; });
}

int Tween::Count(GameObject* obj) {
  // A tween finished in the current walk stays in the list until the sweep after it, so only
  // living ones are counted.
  return static_cast<int>(std::count_if(R().tweens.begin(), R().tweens.end(),
                                        [obj](const std::shared_ptr<State>& s) { return s->alive && s->obj == obj; }));
}

int Tween::Count() {
  return static_cast<int>(std::count_if(R().tweens.begin(), R().tweens.end(),
                                        [](const std::shared_ptr<State>& s) { return s->alive; }));
}

}  // namespace engine
