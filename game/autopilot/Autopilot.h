#pragma once
// A driving bot that plays the game through the controls a player touches: it taps the HUD buttons,
// holds and releases the pedals, steers with the arrows or by holding the on-screen wheel, and
// dismisses the tutorial and hints. It reads the level's route to know where to go and looks at the
// bus as a player looks at the screen; it never moves the bus, touches physics or writes the store.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneManager.h"
#include "game/autopilot/TrafficLookAhead.h"

namespace game {

class CarControllerV22;
class SignalOn;
class TrainMovement;
class BarrierBlock;

class Autopilot : public engine::Behaviour {
  BUSGAME_COMPONENT(Autopilot)
 public:
  // When a result screen loads: quit and print the outcome (headless runs), or keep watching.
  bool quitAtResult = true;
  // False: the bot touches nothing and only prints the outcome of each drive (a replayed recording).
  bool drives = true;
  // The outcome line once a drive has ended, e.g. "level 3: complete, time left 41 s, crashes 0".
  std::string outcome;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  // Steering modes the bot can use: the arrows ("Steering" 1) or the wheel (0); tilt (2) is steered
  // by tilting, like a player holding the device.
  enum class Phase { ToPickUp, Boarding, ToDropOff, Alighting, Done };
  // A control of the screen, as the bot last found it.
  struct Control {
    engine::GameObject* object = nullptr;
    double retryAt = 0;
  };
  Phase phase() const { return phase_; }

 private:
  void OnSceneLoaded(engine::Scene& s);
  bool LoadRoute();
  void Drive(CarControllerV22& car);
  void Finish(const std::string& scene);
  // Presses and releases: each control is held by its own finger.
  void Hold(int finger, const std::string& control, bool down);
  void HoldAt(int finger, engine::Vector2 pixels, bool down);
  void Tap(const std::string& control);
  bool Visible(const std::string& control) const;
  void ReleaseAll();
  float PathDistanceTo(size_t index, engine::Vector3 busPosition) const;
  void ShiftRoute();
  void AfterCrash(engine::Vector3 busPosition);

  // Red lights and railway barriers on the route (StopLines.cpp).
  struct StopLine {
    SignalOn* signal = nullptr;
    TrainMovement* crossing = nullptr;
    BarrierBlock* gate = nullptr;
    engine::Vector3 at{0.f};
    std::vector<size_t> passes;    // route indices where the bus drives across the line
    std::vector<size_t> triggers;  // a crossing's trigger on the route
    bool seenRed = false;          // a signal the bus has already waited at
  };
  std::vector<size_t> RouteCrossings(engine::Vector3 at, engine::Vector3 dir) const;
  void FindStopLines();
  // The speed at which the bus can still stop at the next red light or lowered barrier.
  float StopLineSpeed(engine::Vector3 busPosition);
  std::vector<StopLine> stopLines_;
  bool stopLinesFound_ = false;

  struct Avoid {
    engine::Vector3 position;
    float clearance;
  };
  std::vector<engine::Vector3> baseRoute_;  // the level's route every 2 m
  std::vector<Avoid> avoid_;
  std::vector<bool> tight_;  // route points squeezed between things on both sides
  int crashesSeen_ = 0;
  CarControllerV22* car_ = nullptr;
  TrafficLookAhead traffic_;  // the cars on the road ahead
  mutable std::map<std::string, Control> controls_;

  int sceneToken_ = 0;
  int level_ = 0;
  bool freeRide_ = false;
  std::vector<engine::Vector3> route_;
  size_t pickupIndex_ = 0;
  size_t progress_ = 0;  // route point the bus has reached
  Phase phase_ = Phase::ToPickUp;
  double phaseSince_ = 0;
  double lastTap_ = -10;
  bool held_[8] = {};
  float wheelAngle_ = 0.f;  // the wheel finger's angle round the wheel centre, degrees
  double wheelGrabbedAt_ = 0;
  bool inLevel_ = false;
  bool reported_ = false;
  // How the drive went, for the free ride's report.
  float lowest_ = 1e9f;
  bool reversing_ = false;
  double stuckSince_ = 0, reverseUntil_ = 0;
  double trafficHeldSince_ = 0;
  float mostTilt_ = 0.f;
  float driven_ = 0.f;
  engine::Vector3 previous_{0.f};
  bool havePrevious_ = false;
};

}  // namespace game
