// The autopilot's eye for red lights and railway barriers: where the route meets a signal's stop
// line or a crossing's barrier, and how fast the bus may go so that it can stop there when it must.
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/autopilot/Autopilot.h"
#include "game/world/SignalOn.h"
#include "game/world/TrainMovement.h"

namespace game {
using namespace engine;

namespace {
Vector3 Flat(Vector3 v) { return {v.x, 0.f, v.z}; }

constexpr float kOnRoute = 2.6f;      // metres from the route to count a line as across it
constexpr float kStopShort = 7.6f;    // bus centre to the line when stopped: half a bus and room
constexpr float kPassSpeed = 2.5f;    // m/s at a green line that may still turn red ahead of the bus
constexpr float kPlanBrake = 1.3f;    // m/s^2 the bot plans these stops with
}  // namespace

// Every route index where the route runs across `at` in the direction `dir`.
std::vector<size_t> Autopilot::RouteCrossings(Vector3 at, Vector3 dir) const {
  std::vector<size_t> out;
  dir = Flat(dir);
  if (glm::length(dir) < 1e-3f) return out;
  dir = glm::normalize(dir);
  for (size_t i = 0; i + 1 < route_.size(); ++i) {
    Vector3 seg = Flat(route_[i + 1]) - Flat(route_[i]);
    if (glm::length(seg) < 1e-3f || glm::dot(glm::normalize(seg), dir) < 0.7f) continue;
    if (glm::length(Flat(route_[i]) - Flat(at)) > kOnRoute) continue;
    if (!out.empty() && i - out.back() < 10) continue;  // the same pass
    out.push_back(i);
  }
  return out;
}

void Autopilot::FindStopLines() {
  stopLines_.clear();
  stopLinesFound_ = true;
  for (SignalOn* s : GameObject::FindObjectsOfType<SignalOn>()) {
    if (!s->colliders) continue;
    Transform* block = s->colliders->transform();
    StopLine line;
    line.signal = s;
    line.at = block->position();
    line.passes = RouteCrossings(line.at, block->forward());
    if (!line.passes.empty()) stopLines_.push_back(line);
  }
  for (TrainMovement* c : GameObject::FindObjectsOfType<TrainMovement>()) {
    // The route passes this crossing's trigger: it will drop the barriers in front of the bus.
    std::vector<size_t> trigger = RouteCrossings(c->transform()->position(), c->transform()->forward());
    for (BarrierBlock* gate : c->transform()->parent()->gameObject()->GetComponentsInChildren<BarrierBlock>()) {
      if (!gate->blocker) continue;
      StopLine line;
      line.crossing = c;
      line.gate = gate;
      line.at = gate->blocker->transform()->position();
      // The barrier's lamps face the traffic it stops, so that traffic drives the other way.
      line.passes = RouteCrossings(line.at, -gate->transform()->forward());
      line.triggers = trigger;
      if (!line.passes.empty()) stopLines_.push_back(line);
    }
  }
}

float Autopilot::StopLineSpeed(Vector3 busPosition) {
  if (!stopLinesFound_) FindStopLines();
  float cap = 1e9f;
  for (StopLine& line : stopLines_) {
    size_t pass = 0;
    bool ahead = false;
    for (size_t p : line.passes)
      if (p > progress_) {
        pass = p;
        ahead = true;
        break;
      }
    if (!ahead) continue;
    float d = PathDistanceTo(pass, busPosition) - kStopShort;
    if (d > 60.f) continue;
    bool stop = false, mayTurn = false;
    if (line.signal) {
      stop = line.signal->red();
      // Still green, never turned: it will go red as the bus comes up to it.
      mayTurn = !stop && !line.signal->IsInvoking("GreenLightsOn") && !line.seenRed;
    } else if (line.crossing && line.gate) {
      const TrainMovement& c = *line.crossing;
      bool fired = c.isTrainMoved || c.isGatesOpened;
      bool willFire = false;
      for (size_t t : line.triggers)
        if (t <= pass && t + 40 >= progress_) willFire = true;
      stop = line.gate->closed() || (c.isTrainMoved && !c.isGatesOpened) || (!fired && willFire);
    }
    if (stop) {
      line.seenRed = line.signal != nullptr;
      cap = std::min(cap, std::sqrt(2.f * kPlanBrake * std::max(0.f, d - 0.3f)));
    } else if (mayTurn) {
      cap = std::min(cap, std::sqrt(kPassSpeed * kPassSpeed + 2.f * kPlanBrake * std::max(0.f, d)));
    }
  }
  return cap;
}

}  // namespace game
