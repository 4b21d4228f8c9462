#include "game/autopilot/Autopilot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/ScreenElements.h"
#include "game/services/HouseAdView.h"
#include "game/vehicle/CarControllerV22.h"
#include "game/world/LevelData.h"

namespace game {
using namespace engine;

namespace {
// Development knobs for tuning the driving from the environment; the defaults are the tuned values.
float Tuning(const char* name, float fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtof(v, nullptr) : fallback;
}

// One finger per control, clear of the mouse's touch 0.
constexpr int kGasFinger = 1, kBrakeFinger = 2, kLeftFinger = 3, kRightFinger = 4, kWheelFinger = 5;

constexpr float kCruise = 9.f;        // m/s on straight road (a speed value of 27)
const float kObstacleClearance = Tuning("AUTOPILOT_CLEAR", 2.75f);      // metres from the path to what stands beside it
const float kExtraRoomAfterCrash = Tuning("AUTOPILOT_CRASHROOM", 0.6f);  // more for something the bus has hit
const float kLookAhead = Tuning("AUTOPILOT_LOOK", 8.f);                  // metres of road the bot aims along, at least
constexpr float kWheelStep = 8.f;  // degrees a frame the finger turns the wheel: a steady hand, like the arrows
constexpr float kMaxShift = 1.2f;           // the most the bot moves over within its lane
constexpr float kComfortBrake = 1.6f;  // m/s^2 the bot plans its stops with
constexpr float kWheelBase = 6.5f;     // metres, a school bus's, near enough for every bus
constexpr float kSqueeze = 4.f;        // m/s through a gap between things on both sides
constexpr double kTrafficPatience = 6.0;  // seconds the bot waits for a standing car before backing off

// Where a control is on screen, if it is showing. `cache` keeps the controls of the running scene,
// so the bot does not search the whole scene for each of them every frame: a control that is not
// showing is looked for again a second later.
bool ScreenCentre(std::map<std::string, Autopilot::Control>& cache, const std::string& name, Vector2& out) {
  Autopilot::Control& entry = cache[name];
  bool stale = entry.object && entry.object->destroyed();
  if ((!entry.object || stale) && Time::unscaledTime >= entry.retryAt) {
    entry.object = GameObject::Find(name);
    if (!entry.object) entry.retryAt = Time::unscaledTime + 1.0;
  }
  GameObject* g = entry.object;
  if (!g || g->destroyed() || !g->activeInHierarchy()) return false;
  for (auto& c : g->components()) {
    Rect r;
    if (!c->destroyed() && c->GetScreenRect(r) && r.width > 0 && r.height > 0) {
      out = r.center();
      return true;
    }
  }
  return false;
}

Vector3 Flat(Vector3 v) { return {v.x, 0.f, v.z}; }

// The free ride has no bays: tour the traffic loop nearest the start, lap after lap.
Route FreeRideTour(const LevelData& data) {
  Route tour;
  const TrafficRoute* best = nullptr;
  size_t bestAt = 0;
  float bestD = 1e9f;
  for (const TrafficRoute& r : data.traffic)
    for (size_t i = 0; i < r.waypoints.size(); ++i) {
      float d = glm::length(Flat(r.waypoints[i].position) - Flat(data.busPos.position));
      if (d < bestD) {
        bestD = d;
        best = &r;
        bestAt = i;
      }
    }
  tour.points.push_back(data.busPos.position);
  if (!best || best->waypoints.size() < 3) return tour;
  float length = 0.f;
  for (size_t k = 1; length < 8000.f && k < 100000; ++k) {
    const glm::vec3& p = best->waypoints[(bestAt + k) % best->waypoints.size()].position;
    length += glm::length(Flat(p) - Flat(tour.points.back()));
    tour.points.push_back(p);
  }
  tour.pickupIndex = static_cast<int>(tour.points.size()) - 1;
  return tour;
}
}  // namespace

void Autopilot::Awake() {
  sceneToken_ = SceneManager::AddSceneLoaded([this](Scene& s, LoadSceneMode) { OnSceneLoaded(s); });
}

void Autopilot::OnDestroy() { SceneManager::RemoveSceneLoaded(sceneToken_); }

void Autopilot::OnSceneLoaded(Scene& s) {
  controls_.clear();
  car_ = nullptr;
  traffic_.Reset();
  for (bool& h : held_) h = false;  // the new scene starts with no fingers down
  inLevel_ = false;
  if (s.name() == "Levels") {
    inLevel_ = true;
    // Watching a whole session: each drive has an outcome of its own.
    if (!quitAtResult) {
      outcome.clear();
      reported_ = false;
    }
    level_ = PlayerPrefs::GetInt("SelectLevel");
    freeRide_ = PlayerPrefs::GetInt("FreeRide") == 1;
    phase_ = Phase::ToPickUp;
    phaseSince_ = Time::time;
    progress_ = 0;
    lowest_ = 1e9f;
    mostTilt_ = 0.f;
    driven_ = 0.f;
    havePrevious_ = false;
    crashesSeen_ = 0;
    reversing_ = false;
    stopLinesFound_ = false;
    stopLines_.clear();
    if (!LoadRoute()) Log::Error("autopilot: no route for level " + std::to_string(level_));
  } else if (s.name() == "LevelComplete" || s.name() == "LevelFailed") {
    Finish(s.name());
  }
}

bool Autopilot::LoadRoute() {
  route_.clear();
  char file[32];
  if (freeRide_)
    std::snprintf(file, sizeof file, "levels/freeride.json");
  else
    std::snprintf(file, sizeof file, "levels/level%02d.json", level_);
  auto loaded = LoadLevel(Assets::DataPath(file));
  if (!loaded) return false;
  LevelData data = *loaded.value;
  if (freeRide_) data.route = FreeRideTour(data);
  // The route every 2 m, so that it can bend round what stands beside it. A town is a few
  // kilometres across: a route far longer than that is broken data, not something to drive.
  constexpr float kMaxRouteMetres = 200000.f;
  const auto& pts = data.route.points;
  if (PolylineLength(pts) > kMaxRouteMetres) {
    Log::Error("autopilot: the route of level " + std::to_string(level_) + " is longer than 200 km");
    return false;
  }
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    if (static_cast<int>(i) == data.route.pickupIndex) pickupIndex_ = route_.size();
    Vector3 a = pts[i], b = pts[i + 1];
    int n = std::max(1, static_cast<int>(glm::length(b - a) / 2.f));
    for (int k = 0; k < n; ++k) route_.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
  }
  if (!pts.empty()) {
    if (data.route.pickupIndex >= static_cast<int>(pts.size()) - 1) pickupIndex_ = route_.size();
    route_.push_back(pts.back());
  }
  // Keep the bus's side well clear of cones, bins and roadblocks near the route: a good driver
  // moves over a little on the road rather than brushing past.
  avoid_.clear();
  for (const Prop& o : data.obstacles) avoid_.push_back({o.position, kObstacleClearance});
  for (const Prop& o : data.barriers) avoid_.push_back({o.position, kObstacleClearance});
  baseRoute_ = route_;
  ShiftRoute();
  return route_.size() >= 2;
}

// Keeps the bus's side clear of cones, bins and roadblocks near the route: over the bus's whole
// length, stay on the route where there is room between what stands on either side, else move over
// as little as it takes; then smooth the bends that made.
void Autopilot::ShiftRoute() {
  std::vector<Vector3> shifted = baseRoute_;
  tight_.assign(baseRoute_.size(), false);
  for (size_t i = 0; i < baseRoute_.size(); ++i) {
    Vector3 dir = baseRoute_[std::min(i + 1, baseRoute_.size() - 1)] - baseRoute_[i > 0 ? i - 1 : 0];
    dir.y = 0.f;
    if (glm::length(dir) < 1e-3f) continue;
    dir = glm::normalize(dir);
    Vector3 side{dir.z, 0.f, -dir.x};
    float lo = -kMaxShift, hi = kMaxShift;
    for (const Avoid& o : avoid_) {
      Vector3 d = o.position - baseRoute_[i];
      d.y = 0.f;
      if (std::fabs(glm::dot(d, dir)) > 6.5f) continue;
      float lateral = glm::dot(d, side);
      if (std::fabs(lateral) > o.clearance + kMaxShift) continue;
      if (lateral > 0.f)
        hi = std::min(hi, lateral - o.clearance);
      else
        lo = std::max(lo, lateral + o.clearance);
    }
    float offset = lo > hi ? (lo + hi) * 0.5f : Mathf::Clamp(0.f, lo, hi);
    shifted[i] += side * offset;
    if (lo > hi) tight_[i] = true;  // squeezed between things on both sides
  }
  route_ = shifted;
  for (size_t i = 2; i + 2 < shifted.size(); ++i)
    if (i != pickupIndex_)
      route_[i] = (shifted[i - 2] + shifted[i - 1] * 2.f + shifted[i] * 3.f + shifted[i + 1] * 2.f + shifted[i + 2]) / 9.f;
}

// After a knock, give what was hit more room and back off before trying again.
void Autopilot::AfterCrash(Vector3 busPosition) {
  GameObject* nearest = nullptr;
  float best = 12.f;
  for (GameObject* o : GameObject::FindGameObjectsWithTag("obstacle")) {
    float d = glm::length(Flat(o->transform()->position()) - Flat(busPosition));
    if (d < best) {
      best = d;
      nearest = o;
    }
  }
  if (nearest) {
    Vector3 at = nearest->transform()->position();
    bool known = false;
    for (Avoid& a : avoid_)
      if (glm::length(Flat(a.position) - Flat(at)) < 0.5f) {
        a.clearance += kExtraRoomAfterCrash;
        known = true;
      }
    if (!known) avoid_.push_back({at, kObstacleClearance + kExtraRoomAfterCrash});
    ShiftRoute();
  }
  reversing_ = true;
  reverseUntil_ = Time::time + 2.0;
}

void Autopilot::Finish(const std::string& scene) {
  if (!outcome.empty()) return;
  int time = static_cast<int>(std::floor(PlayerPrefs::GetFloat("Time")));
  int crashes = PlayerPrefs::GetInt("Health");
  std::string head = freeRide_ ? std::string("free ride") : "level " + std::to_string(level_);
  if (scene == "LevelComplete") {
    outcome = head + ": complete, time left " + std::to_string(time) + " s, crashes " + std::to_string(crashes);
  } else {
    std::string reason = crashes >= 3 ? "crashes" : (PlayerPrefs::GetFloat("Time") < 1.5f ? "time over" : "missed pick-up");
    outcome = head + ": failed (" + reason + "), time left " + std::to_string(time) + " s, crashes " +
              std::to_string(crashes);
  }
  phase_ = Phase::Done;
  phaseSince_ = Time::time;
}

bool Autopilot::Visible(const std::string& control) const {
  Vector2 c;
  return ScreenCentre(controls_, control, c);
}

void Autopilot::Tap(const std::string& control) {
  Vector2 c;
  if (Time::unscaledTime - lastTap_ < 0.35 || !ScreenCentre(controls_, control, c)) return;
  Input::FeedPointer(true, c);
  Input::FeedPointer(false, c);  // the input layer holds the release for the next frame
  lastTap_ = Time::unscaledTime;
}

void Autopilot::HoldAt(int finger, Vector2 p, bool down) {
  if (down == held_[finger]) {
    if (down) Input::FeedTouch(finger, TouchPhase::Moved, p);
    return;
  }
  Input::FeedTouch(finger, down ? TouchPhase::Began : TouchPhase::Ended, p);
  held_[finger] = down;
}

void Autopilot::Hold(int finger, const std::string& control, bool down) {
  Vector2 c;
  if (!ScreenCentre(controls_, control, c)) {
    if (held_[finger]) HoldAt(finger, c, false);
    return;
  }
  if (down == held_[finger]) return;  // a held finger stays where it is
  HoldAt(finger, c, down);
}

void Autopilot::ReleaseAll() {
  for (int f = 1; f < 8; ++f)
    if (held_[f]) HoldAt(f, {0, 0}, false);
}

float Autopilot::PathDistanceTo(size_t index, Vector3 busPosition) const {
  if (route_.empty()) return 0.f;
  index = std::min(index, route_.size() - 1);
  Vector3 p = Flat(busPosition);
  if (index <= progress_) return glm::length(Flat(route_[index]) - p);
  float d = glm::length(Flat(route_[progress_ + 1]) - p);
  for (size_t i = progress_ + 1; i < index; ++i) d += glm::length(Flat(route_[i + 1]) - Flat(route_[i]));
  return d;
}

void Autopilot::Update() {
  if (!outcome.empty()) {
    ReleaseAll();
    // Let the result screen run its first frames (rewards, unlocks), then report; an advert the
    // result screen opened (a rewarded clip, say) is seen to its end first.
    const bool advert = HouseAdView::instance && HouseAdView::instance->showing();
    if (quitAtResult && !advert && Time::unscaledTime - phaseSince_ > 0.3 && !Application::quitRequested) {
      std::printf("%s\n", outcome.c_str());
      std::fflush(stdout);
      Application::Quit();
    } else if (!drives && !reported_ && Time::unscaledTime - phaseSince_ > 0.3) {
      std::printf("%s\n", outcome.c_str());
      std::fflush(stdout);
      reported_ = true;
    }
    return;
  }
  if (!drives || !inLevel_ || SceneManager::GetActiveScene().name() != "Levels") return;

  // Screens that stand between the player and the road.
  if (Visible("tut_gotit")) return Tap("tut_gotit");
  if (Visible("tut_next")) return Tap("tut_next");
  if (Visible("drive_close")) return Tap("drive_close");
  if (Visible("resume")) return Tap("resume");
  if (freeRide_ && Visible("no")) {
    char line[160];
    std::snprintf(line, sizeof line, "free ride: time up, crashes %d, driven %.0f m, lowest %.2f m, most tilt %.1f deg",
                  PlayerPrefs::GetInt("Health"), static_cast<double>(driven_), static_cast<double>(lowest_),
                  static_cast<double>(mostTilt_));
    outcome = line;
    phaseSince_ = Time::time;
    return;
  }

  // Nothing to drive with until the pedals are on screen (the tutorial, a hint or the pause screen
  // may still be coming up): a player's hands wait too, where they are.
  if (!Visible("gasPedal")) {
    stuckSince_ = Time::time;
    return;
  }

  // The bus of this drive, found once: the one tagged "Player" and running.
  if (!car_ || car_->destroyed() || !car_->isActiveAndEnabled()) {
    GameObject* bus = GameObject::FindWithTag("Player");
    car_ = bus ? bus->GetComponentInParent<CarControllerV22>() : nullptr;
    if (!car_ && bus) car_ = bus->GetComponentInChildren<CarControllerV22>();
  }
  if (!car_ || route_.size() < 2) return;
  Drive(*car_);
}

void Autopilot::Drive(CarControllerV22& car) {
  Transform* t = car.transform();
  Vector3 pos = Flat(t->position());
  Rigidbody* body = car.body();
  float v = body ? glm::dot(body->velocity(), t->forward()) : 0.f;
  int crashes = PlayerPrefs::GetInt("Health");
  if (crashes > crashesSeen_) AfterCrash(t->position());
  crashesSeen_ = crashes;
  lowest_ = std::min(lowest_, t->position().y);
  if (havePrevious_) driven_ += glm::length(pos - previous_);
  previous_ = pos;
  havePrevious_ = true;
  mostTilt_ = std::max(mostTilt_, Vec::Angle(t->up(), Vec::up));

  // Where on the route the bus is: the nearest segment a little ahead of the last one.
  size_t best = progress_;
  float bestD = 1e9f;
  for (size_t i = progress_; i + 1 < route_.size() && i < progress_ + 6; ++i) {
    Vector3 a = Flat(route_[i]), b = Flat(route_[i + 1]);
    Vector3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float u = len2 > 0 ? Mathf::Clamp01(glm::dot(pos - a, ab) / len2) : 0.f;
    float d = glm::length(a + ab * u - pos);
    if (d < bestD - 0.5f) {
      bestD = d;
      best = i;
    }
  }
  size_t stopIndex = phase_ == Phase::ToPickUp || phase_ == Phase::Boarding ? pickupIndex_ : route_.size() - 1;
  progress_ = std::min(best, stopIndex > 0 ? stopIndex - 1 : 0);

  // Look ahead along the route, no further than the stop.
  float look = Mathf::Clamp(kLookAhead + 0.5f * std::fabs(v), kLookAhead, 16.f);
  Vector3 target = Flat(route_[std::min(progress_ + 1, stopIndex)]);
  {
    Vector3 from = pos;
    float left = look;
    for (size_t i = progress_ + 1; i <= stopIndex; ++i) {
      Vector3 p = Flat(route_[i]);
      float seg = glm::length(p - from);
      if (seg >= left) {
        target = from + (p - from) * (left / seg);
        break;
      }
      left -= seg;
      from = p;
      target = p;
    }
  }
  Vector3 local = t->InverseTransformPoint({target.x, t->position().y, target.z});
  float heading = std::atan2(local.x, local.z) * Mathf::Rad2Deg;  // negative to the left

  // How sharp the road ahead turns, and how far it is to the stop.
  // (The turn is the bus's own heading against the road's within the next 30 m.)
  float turn = 0.f, ahead = 0.f;
  Vector3 facing = Flat(t->forward());
  for (size_t i = progress_; i + 1 <= stopIndex && ahead < 30.f; ++i) {
    Vector3 d1 = Flat(route_[i + 1]) - Flat(route_[i]);
    if (glm::length(d1) > 0.1f) turn = std::max(turn, Vec::Angle(facing, d1));
    ahead += glm::length(d1);
  }
  float toStop = PathDistanceTo(stopIndex, pos);
  float vCurve = turn > 45.f ? 3.f : (turn > 25.f ? 4.5f : (turn > 10.f ? 6.5f : kCruise));
  float vStop = std::sqrt(2.f * kComfortBrake * std::max(0.f, toStop - 0.6f));
  float vTarget = std::min({kCruise, vCurve, vStop, StopLineSpeed(pos)});
  // Through a gap between things on both sides of the road: slowly.
  for (size_t i = progress_; i < tight_.size() && i < progress_ + 10; ++i)
    if (tight_[i]) vTarget = std::min(vTarget, kSqueeze);

  // Traffic on the road ahead: follow it at a distance, wait for a car that stands in the way.
  bool heldByTraffic = false;
  if (phase_ == Phase::ToPickUp || phase_ == Phase::ToDropOff) {
    float vTraffic = traffic_.SpeedLimit(route_, progress_, stopIndex, t->position());
    heldByTraffic = vTraffic < 0.5f && vTarget > 0.5f;
    vTarget = std::min(vTarget, vTraffic);
  }
  // A car that will not move off (it waits for the bus, the bus for it): back off a little and let it go.
  if (!heldByTraffic || std::fabs(v) > 0.3f) trafficHeldSince_ = Time::time;
  if (heldByTraffic && !reversing_ && Time::time - trafficHeldSince_ > kTrafficPatience) {
    reversing_ = true;
    reverseUntil_ = Time::time + 2.0;
    trafficHeldSince_ = Time::time;
  }

  bool stopped = std::fabs(v) < 0.3f;
  switch (phase_) {
    case Phase::ToPickUp:
      if (toStop < 1.5f && stopped) {
        phase_ = Phase::Boarding;
        phaseSince_ = Time::time;
      }
      break;
    case Phase::Boarding:
      vTarget = 0.f;
      if ((car.peopleInBus_1 && Time::time - phaseSince_ > 1.5) || Time::time - phaseSince_ > 45.0) {
        phase_ = Phase::ToDropOff;
        phaseSince_ = Time::time;
      }
      break;
    case Phase::ToDropOff:
      if (toStop < 1.5f && stopped) {
        phase_ = Phase::Alighting;
        phaseSince_ = Time::time;
      }
      break;
    default:
      vTarget = 0.f;
      break;
  }

  // Stuck against something with the gas down: back off a few metres, then carry on. The time
  // counts from when the gas went down, so a drive that starts after the tutorial is not "stuck".
  bool wantsToMove = vTarget > 0.5f;
  if (!held_[kGasFinger]) stuckSince_ = Time::time;
  if (wantsToMove && held_[kGasFinger] && std::fabs(v) < 0.2f && !reversing_) {
    if (Time::time - stuckSince_ > 2.5) {
      reversing_ = true;
      reverseUntil_ = Time::time + 2.5;
      // Something the map does not show (a wall's corner) is in the way: steer wide of it next time.
      Vector3 nose = pos + Flat(t->forward()) * 5.5f;
      if (!traffic_.CarNear(nose, 3.f)) {  // a car moves on; a wall does not
        avoid_.push_back({nose, kObstacleClearance});
        ShiftRoute();
      }
    }
  } else if (std::fabs(v) > 0.5f || !wantsToMove) {
    // Moving, or standing on purpose (a red light, a train): not stuck.
    stuckSince_ = Time::time;
  }
  if (reversing_ && Time::time > reverseUntil_) {
    reversing_ = false;
    stuckSince_ = Time::time;
  }
  int gear = reversing_ ? 1 : 0;
  if (PlayerPrefs::GetInt("Drive") != gear) Tap(reversing_ ? "reverse" : "drive");
  if (reversing_) {
    vTarget = 2.5f;
    heading = -heading;  // backing up swings the nose the other way
  }

  // Pedals: gas below the wanted speed, brake well above it or when standing.
  float speed = reversing_ ? -v : v;
  bool gas = speed < vTarget - 0.6f && vTarget > 0.f;
  bool brake = speed > vTarget + 1.0f || vTarget == 0.f;
  Hold(kGasFinger, "gasPedal", gas);
  Hold(kBrakeFinger, "brakePedal", brake && !gas);

  // Steering: pure pursuit of the look-ahead point, as a fraction of the lock the bus has at this speed.
  float dist = std::max(1.f, glm::length(Vector3(local.x, 0.f, local.z)));
  float wheelAngle = std::atan(2.f * kWheelBase * std::sin(heading * Mathf::Deg2Rad) / dist) * Mathf::Rad2Deg;
  float want = Mathf::Clamp(wheelAngle / std::max(5.f, car.SteerAngle), -1.f, 1.f);
  int scheme = PlayerPrefs::GetInt("Steering");
  if (scheme == 1) {
    bool right = car.steerInput < want - 0.06f;
    bool left = car.steerInput > want + 0.06f;
    // Past full lock the arrows no longer turn the wheels back; letting go lets them centre.
    if (car.steerInput >= 1.f && left) left = false;
    if (car.steerInput <= -1.f && right) right = false;
    Hold(kRightFinger, "rightArrow", right);
    Hold(kLeftFinger, "leftArrow", left);
  } else if (scheme == 2) {
    Input::FeedAcceleration({want * 0.5f, 0.f, -1.f});
  } else {
    // Hold the on-screen wheel at its top, then turn the finger round its centre.
    Vector2 c = car.steeringWheelWheelCenter;
    float r = std::max(30.f, car._steeringWheelGuiScale * 0.3f);
    float targetAngle = -want * car.steeringWheelMaximumSteerAngle;  // negative turns right
    if (!held_[kWheelFinger]) {
      wheelAngle_ = 0.f;
      HoldAt(kWheelFinger, c + Vector2(0.f, r), true);
      wheelGrabbedAt_ = Time::unscaledTime;
      return;
    }
    if (!car.steeringWheelIsTouching && Time::unscaledTime - wheelGrabbedAt_ > 0.2) {
      // The wheel did not take the finger (it was not on screen yet): lift it and grab again.
      HoldAt(kWheelFinger, c + Vector2(0.f, r), false);
      return;
    }
    float current = wheelAngle_;
    float step = Mathf::Clamp(targetAngle - current, -kWheelStep, kWheelStep);
    float next = current + step;
    if ((current > 0.f && next < 0.f) || (current < 0.f && next > 0.f)) next = 0.f;  // pass the top exactly
    wheelAngle_ = next;
    float rad = next * Mathf::Deg2Rad;
    HoldAt(kWheelFinger, c + Vector2(-std::sin(rad) * r, std::cos(rad) * r), true);
  }
}

}  // namespace game
