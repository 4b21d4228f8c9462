// The checks catch broken levels on a small hand-made town, one fault at a time.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/levels/Fixture.h"

namespace {

using game::LevelData;
using game::Town;

// Puts each problem on a line of its own, indented by two spaces, so a failed expectation prints
// the full list. An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += "  " + x + "\n";
  return s;
}

// Looks for the fragment anywhere inside a problem, so an expected text can leave out the measured
// numbers around it. Other problems in the list do no harm: a fault may break several rules at
// once and its case still passes.
bool Mentions(const std::vector<std::string>& problems, const std::string& fragment) {
  for (const auto& p : problems)
    if (p.find(fragment) != std::string::npos) return true;
  return false;
}

// Gives a pointer into the level's own volumes, so a fault can change the volume in place. The
// first match wins and a missing name gives null. The faults below use the result unchecked, so
// they may only name volumes that the hand-made level has.
game::Volume* Vol(LevelData& l, const std::string& name) {
  for (auto& v : l.volumes)
    if (v.name == name) return &v;
  return nullptr;
}

// The ground for the faults below: they start from this same town and level, so a problem already
// present here could match a fault's text without the fault doing anything.
TEST(LevelChecks, HandMadeLevelPasses) {
  auto problems = game::ValidateLevel(levelfix::SmallTown(), levelfix::SmallLevel());
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// One row of the table: a change made to a good town and level, and a piece of the message it must
// bring out. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct Fault {
  const char* name;
  std::function<void(Town&, LevelData&)> breakIt;
  const char* expected;
};

// GoogleTest finds this by argument type and prints the fault's name for the parameter instead of
// the raw bytes of the struct.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class LevelFaults : public ::testing::TestWithParam<Fault> {};

// Builds a fresh town and level for each row, so faults never add up and the order of the rows
// does not matter.
TEST_P(LevelFaults, AreReported) {
  Town town = levelfix::SmallTown();
  LevelData level = levelfix::SmallLevel();
  GetParam().breakIt(town, level);
  auto problems = game::ValidateLevel(town, level);
  EXPECT_TRUE(Mentions(problems, GetParam().expected))
      << "wanted a problem mentioning \"" << GetParam().expected << "\", got:\n" << Joined(problems);
}

const Fault kFaults[] = {
    {"TrafficInTheWrongLane", [](Town&, LevelData& l) { for (auto& w : l.traffic[0].waypoints) w.position.x = 1.75f; },
     "not in the right-hand lane"},
    {"TrafficLapThatDoesNotClose", [](Town&, LevelData& l) { l.traffic[0].closed = true; }, "lap that does not close"},
    {"TrafficCarsStartTooClose", [](Town&, LevelData& l) { l.traffic[0].cars[1].startWaypoint = 2; },
     "less than 25 m apart"},
    {"TrafficCarsStartOnTopOfEachOther", [](Town&, LevelData& l) { l.traffic[0].cars[1].startWaypoint = 1; },
     "starts on top of TrafficCar1"},
    {"TrafficCarStartsOnTheBus",
     [](Town&, LevelData& l) { l.traffic[0].waypoints[9].position = {1.75f, 0, -146.f}; },
     "TrafficCar2 starts inside or right by the bus"},
    {"TrafficCarOfNoKind", [](Town&, LevelData& l) { l.traffic[0].cars[0].tag = "AI_9"; }, "not one of AI_1..AI_5"},
    {"TrafficCarNameTwice", [](Town&, LevelData& l) { l.traffic[0].cars[1].name = "TrafficCar1"; }, "used twice"},
    {"TrafficReleaseOfAnUnknownCar",
     [](Town&, LevelData& l) {
       // The release gets a named trigger box of its own, and the one car in its list is a name
       // that no car carries.
       game::TrafficRelease r;
       r.trigger = game::Box{"TrafficRelease1", {1.75f, 1.5f, -20.f}, {3.5f, 3.f, 4.f}, 0.f};
       r.cars.push_back("Nobody");
       l.trafficReleases.push_back(r);
     },
     "holds back the unknown car Nobody"},
    {"TrafficThroughACone", [](Town&, LevelData& l) { l.obstacles[0].position.x = -1.9f; }, "too close to the cone"},
    {"BayVolumeOffTheRoad", [](Town&, LevelData& l) { Vol(l, "Trigger2")->centre.x = 9.f; },
     "Trigger2 corner"},
    {"BayVolumeInTheOncomingLane", [](Town&, LevelData& l) { Vol(l, "Trigger1")->centre.x = -2.f; },
     "Trigger1 corner"},
    {"BayTooShortForTheBus",
     [](Town&, LevelData& l) {
       // The two volumes move 2 m each in opposite directions, so the span between them changes by
       // 4 m while its middle stays where it was.
       Vol(l, "Trigger3")->centre.z -= 2.f;
       Vol(l, "Trigger4")->centre.z += 2.f;
     },
     "drop-off bay spans"},
    {"BayTooNarrow", [](Town&, LevelData& l) { Vol(l, "Trigger1")->size.x = 2.f; }, "Trigger1 is 2.00 m wide"},
    {"RouteThroughABuilding",
     [](Town& t, LevelData&) { t.buildings.push_back({"B9", "kiosk", {2, 0, 0}, {4, 4, 4}, 0, "#000000", "flat"}); },
     "passes through building B9"},
    {"RouteOffTheRoad", [](Town&, LevelData& l) { l.route.points[3].x = 12.f; }, "leaves the road"},
    {"RouteInTheWrongLane",
     [](Town&, LevelData& l) {
       // Two neighbouring points move together, so the whole stretch between them lies on the
       // other side of the centre line, not just one corner of the route.
       l.route.points[3].x = -1.75f;
       l.route.points[4].x = -1.75f;
     },
     "outside its lane"},
    {"MissingTrigger3",
     [](Town&, LevelData& l) {
       std::erase_if(l.volumes, [](const game::Volume& v) { return v.name == "Trigger3"; });
     },
     "missing stop volume \"Trigger3\""},
    {"DuplicateChar2", [](Town&, LevelData& l) { l.pickup.figures[2].tag = "char2"; }, "duplicate tag \"char2\""},
    {"MissingCameraAnchor", [](Town&, LevelData& l) { l.cameras.pop_back(); }, "missing camera anchor \"CamLocation5\""},
    {"MissingDropCharacter", [](Town&, LevelData& l) { l.drop.figures.erase(l.drop.figures.begin() + 3); },
     "missing drop-off character \"dropChar4\""},
    {"WrongComponentOnAVolume", [](Town&, LevelData& l) { Vol(l, "Trigger4")->component = "ParkingTrigger"; },
     "\"Trigger4\" must carry ParkingTrigger2"},
    {"TooLongForItsTime",
     [](Town&, LevelData& l) {
       // The bus and the first route point move together, so the route still begins at the bus.
       // The budget is then estimated anew, which keeps the record in step with the longer way;
       // otherwise the stale budget fault, a case of its own below, would come in as well.
       l.busPos.position.z = -390.f;
       l.route.points.front().z = -390.f;
       l.budget = game::EstimateTime(l);
     },
     "too long for its time"},
    {"StaleRecordedBudget", [](Town&, LevelData& l) { l.budget.estimate -= 10.f; }, "recorded time budget is stale"},
    {"ObstacleOnTheRoute", [](Town&, LevelData& l) { l.obstacles[0].position.x = 1.9f; }, "blocks the route"},
    {"DropPairNeverTurns",
     [](Town&, LevelData& l) {
       // Equal local yaws leave no difference in heading between the figures, so no pair can show
       // a turn.
       for (auto& f : l.drop.figures) f.localYaw = 0.f;
     },
     "does not change direction"},
    {"DropPairWalksOntoTheRoad",
     [](Town&, LevelData& l) {
       // Turned round: the slow forward walk now heads west, across the kerb.
       l.drop.frame.yaw = 270.f;
       l.drop.frame.position.x = 4.f;
       for (auto& f : l.drop.figures) f.localYaw = 60.f;
     },
     "walks onto the road"},
    {"ChildrenFaceAwayFromTheBus", [](Town&, LevelData& l) { l.pickup.frame.yaw = 0.f; },
     "does not walk into the bus"},
    {"WayToThePickUpCrossesTheDropOffBay",
     [](Town&, LevelData& l) {
       // Both volumes shift by the same 160 m, so the bay keeps its length and only its place
       // along the route is wrong.
       for (const char* n : {"Trigger3", "Trigger4"}) Vol(l, n)->centre.z -= 160.f;
     },
     "the way to the pick-up drives through Trigger"},
    {"RouteComesBackThroughThePickUpBay",
     [](Town&, LevelData& l) {
       // Again an equal shift for both, so the pick-up bay keeps its shape and only its place on
       // the route changes.
       for (const char* n : {"Trigger1", "Trigger2"}) Vol(l, n)->centre.z += 80.f;
     },
     "the way after the pick-up drives back through Trigger"},
    {"FreeRideWithAStopVolume",
     [](Town&, LevelData& l) {
       // Only the kind and number of the level change. The stop volumes of the ordinary level stay
       // in, and those are what the check must object to.
       l.freeRide = true;
       l.number = 0;
     },
     "the free ride must not carry stop volume \"Trigger1\""},
};

// Names each run after its fault, as in Fixture/LevelFaults.AreReported/BayTooNarrow, so one fault
// can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Fixture, LevelFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& i) { return std::string(i.param.name); });

}  // namespace
