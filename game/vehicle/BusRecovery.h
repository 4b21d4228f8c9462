#pragma once
// Puts a bus that has come to grief back on the road: fallen below the ground, or lying on its
// side or roof for a few seconds, it is set down on the nearest lane of the town's roads, facing
// along the lane, at rest. That is a recovery, not a crash: nothing is counted against the player.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Operations.h"
#include "engine/core/Mathf.h"

namespace game {

// A lane's centre line, points in the direction of travel.
struct LaneLine {
  std::vector<engine::Vector3> points;
};

class BusRecovery : public engine::Behaviour {
  BUSGAME_COMPONENT(BusRecovery)
 public:
  std::vector<LaneLine> lanes;
  float groundHeight = 0.f;     // the road surface
  float belowGround = 3.f;      // metres under the road that count as fallen
  float tippedAngle = 60.f;     // degrees from upright that count as on its side
  float waitSeconds = 3.f;      // how long the bus lies there before it is put back
  float fallenSeconds = 1.f;    // how long it falls before it is put back
  int recoveries = 0;

  void FixedUpdate() override;
  // Sets the bus down on the nearest lane now.
  void Recover();
  static void RegisterOperations(engine::OperationTable<BusRecovery>& t) { t.Add("Recover", &BusRecovery::Recover); }

  // The lanes of a town with traffic keeping right: each road's two lanes, either way along it.
  static std::vector<LaneLine> LanesOf(const std::vector<std::vector<engine::Vector3>>& roadCentres, float laneWidth);

 private:
  float trouble_ = 0.f;  // seconds the bus has been in trouble
};

}  // namespace game
