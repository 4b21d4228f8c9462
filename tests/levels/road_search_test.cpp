// The checks' road searches on the checked-in town: the finder that passes roads by their bounds
// answers as the plain search does, and a building is caught on a road or pavement however near
// the edge it stands.
#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "game/world/LevelData.h"

namespace {

const game::Town& TheTown() {
  static const game::Town town = [] {
    auto t = game::LoadTown(std::string(BUSGAME_SOURCE_DIR) + "/assets/town/town.json");
    EXPECT_TRUE(t) << t.error;
    return t ? *t.value : game::Town{};
  }();
  return town;
}

void ExpectSameHit(const game::RoadHit& want, const game::RoadHit& got, glm::vec3 p) {
  EXPECT_EQ(got.road, want.road) << p.x << ", " << p.z;
  EXPECT_EQ(got.distance, want.distance) << p.x << ", " << p.z;
  EXPECT_EQ(got.offset, want.offset) << p.x << ", " << p.z;
  EXPECT_EQ(got.along, want.along) << p.x << ", " << p.z;
  EXPECT_EQ(got.tangent, want.tangent) << p.x << ", " << p.z;
  EXPECT_EQ(got.toNode, want.toNode) << p.x << ", " << p.z;
}

TEST(RoadFinder, AnswersAsThePlainSearchEverywhere) {
  const game::Town& town = TheTown();
  ASSERT_FALSE(town.roads.empty());
  const game::RoadFinder finder(town);
  // A grid over the town and well past it, every road point and node (where roads meet and
  // distances tie), and points a hair off them.
  std::vector<glm::vec3> points;
  for (float x = town.extentMin.x - 300.f; x <= town.extentMax.x + 300.f; x += 3.7f)
    for (float z = town.extentMin.y - 300.f; z <= town.extentMax.y + 300.f; z += 3.7f) points.push_back({x, 0.f, z});
  for (const game::Road& r : town.roads)
    for (glm::vec3 q : r.points)
      for (glm::vec3 d : {glm::vec3(0.f), glm::vec3(1e-3f, 0.f, 0.f), glm::vec3(0.f, 0.f, -1e-3f)}) points.push_back(q + d);
  for (const game::RoadNode& n : town.nodes) points.push_back(n.position);
  for (glm::vec3 p : points) ExpectSameHit(game::NearestRoad(town, p), finder.Nearest(p), p);
  // A town without roads: nothing near.
  game::Town empty;
  EXPECT_EQ(game::RoadFinder(empty).Nearest({0.f, 0.f, 0.f}).road, -1);
}

TEST(TownChecks, ABuildingOnARoadOrItsPavementIsCaughtToTheEdge) {
  const game::Town& base = TheTown();
  ASSERT_TRUE(game::ValidateTown(base).empty());
  const float keep = base.road.halfWidth() + base.road.pavementWidth;
  // The longest road's middle, far from its junctions: a 2 m building lined up with it, at
  // distances from its pavement's edge.
  const game::Road* road = &base.roads.front();
  for (const game::Road& r : base.roads)
    if (game::PolylineLength(r.points) > game::PolylineLength(road->points)) road = &r;
  const glm::vec3 a = road->points[0], b = road->points[1];
  const glm::vec3 mid = (a + b) * 0.5f;
  const glm::vec3 along = glm::normalize(glm::vec3(b.x - a.x, 0.f, b.z - a.z));
  const glm::vec3 right{along.z, 0.f, -along.x};
  struct Row {
    float edgeGap;  // from the pavement's outer edge to the building's near wall; negative: on it
    bool caught;
  };
  for (const Row row : {Row{-1.f, true}, Row{-0.02f, true}, Row{0.02f, false}, Row{1.f, false}}) {
    for (float side : {-1.f, 1.f}) {
      game::Town town = base;
      game::Building& bld = town.buildings.front();
      bld.size = {2.f, 4.f, 2.f};
      bld.yaw = game::YawOf(along);
      bld.centre = mid + right * (side * (keep + row.edgeGap + 1.f));
      const auto problems = game::ValidateTown(town);
      bool caught = false;
      for (const auto& p : problems) caught = caught || p.find("building " + bld.id + " stands on road") != std::string::npos;
      EXPECT_EQ(caught, row.caught) << "gap " << row.edgeGap << " side " << side;
    }
  }
}

}  // namespace
