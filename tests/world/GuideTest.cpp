// Route guidance and the figures' animation.
#include "tests/world/WorldFixture.h"

#include "engine/anim/Animator.h"
#include "game/world/Figures.h"
#include "game/core/RouteMap.h"
#include "game/world/RouteGuide.h"

using namespace engine;

TEST_F(WorldFixture, ArrowPointsToThePickUpThenTheDropOffAndTouchesNothing) {
  SetPref("FreeRide", 0);
  SetPref("SelectLevel", 1);
  Load();
  auto* guide = GameObject::FindObjectOfType<game::RouteGuide>();
  ASSERT_NE(guide, nullptr);
  ASSERT_TRUE(guide->transform()->IsChildOf(parts.levels[0]->transform()));
  GameObject* arrow = guide->arrow->gameObject();
  EXPECT_EQ(arrow->GetComponent<Collider>(), nullptr);
  Frames(1);
  const auto& route = guide->route;
  Vector3 p = bus->transform()->position();
  EXPECT_NEAR(guide->arrow->position().y - p.y, guide->hover, 0.3f);
  // Aims ahead along the first leg.
  Vector3 toAim = Vec::Normalized(Vector3(guide->aim().x - p.x, 0, guide->aim().z - p.z));
  Vector3 firstLeg = Vec::Normalized(Vector3(route[3].x - route[0].x, 0, route[3].z - route[0].z));
  EXPECT_GT(glm::dot(toAim, firstLeg), 0.9f);
  EXPECT_GT(glm::dot(guide->arrow->forward(), toAim), 0.99f);
  EXPECT_LE(guide->progress(), guide->pickupIndex);
  // Standing in the pick-up bay with the children still waiting: the aim stays at the bay.
  bus->transform()->set_position(route[static_cast<size_t>(guide->pickupIndex)]);
  Frames(2);
  EXPECT_LT(Vec::Distance(guide->aim(), route[static_cast<size_t>(guide->pickupIndex)]), 0.01f);
  // Children aboard (the stop marker is hidden): on to the drop-off leg.
  GameObject::FindWithTag("bustop")->SetActive(false);
  Frames(2);
  EXPECT_GT(guide->progress(), guide->pickupIndex - 1);
  Vector3 ahead = route[static_cast<size_t>(guide->pickupIndex) + 2];
  EXPECT_LT(Vec::Distance(guide->aim(), route.back()), Vec::Distance(ahead, route.back()) + 0.01f);
}

TEST_F(WorldFixture, ChildrenWalkWhenTheirAnimatorSaysSoOrWhenMoved) {
  SetPref("FreeRide", 0);
  SetPref("SelectLevel", 5);
  Load();
  GameObject* child = GameObject::FindWithTag("char2");
  ASSERT_NE(child, nullptr);
  auto* motion = child->GetComponent<game::FigureMotion>();
  ASSERT_NE(motion, nullptr);
  Frames(3);
  EXPECT_FALSE(motion->walking);
  Quaternion still = motion->legL->localRotation();
  child->GetComponent<Animator>()->SetBool("I2W", true);
  Frames(3);
  EXPECT_TRUE(motion->walking);
  EXPECT_GT(Quat::Angle(motion->legL->localRotation(), still), 5.f) << "legs swing";
  child->GetComponent<Animator>()->SetBool("I2W", false);
  Frames(10);
  EXPECT_FALSE(motion->walking);
  // Moved by game code, as the drop-off walk does: walks too.
  GameObject* drop = parts.dropChars[0];
  drop->SetActive(true);
  auto* dm = drop->GetComponent<game::FigureMotion>();
  for (int i = 0; i < 4; ++i) {
    drop->transform()->set_localPosition(drop->transform()->localPosition() + Vector3(0.27f, 0, 0));
    Frames(1);
  }
  EXPECT_TRUE(dm->walking);
}

TEST_F(WorldFixture, DistanceToTheBayIsTheWayLeftAlongTheRoute) {
  SetPref("FreeRide", 0);
  SetPref("SelectLevel", 2);
  Load();
  auto* guide = GameObject::FindObjectOfType<game::RouteGuide>();
  ASSERT_NE(guide, nullptr);
  const auto& route = guide->route;
  const size_t pick = static_cast<size_t>(guide->pickupIndex);
  auto flat = [](Vector3 a, Vector3 b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); };
  auto along = [&](size_t from, size_t to) {
    float d = 0.f;
    for (size_t i = from; i < to; ++i) d += flat(route[i], route[i + 1]);
    return d;
  };
  // On the first route point: the whole first leg, ending at the pick-up bay.
  bus->transform()->set_position(route[0]);
  Frames(2);
  EXPECT_NEAR(guide->distanceToBay(), along(0, pick), 0.5f);
  EXPECT_LT(Vec::Distance(guide->bay(), route[pick]), 0.01f);
  ASSERT_FALSE(guide->routeAhead().empty());
  EXPECT_LT(Vec::Distance(guide->routeAhead().back(), route[pick]), 0.01f);
  // Half-way along the leg the distance has shrunk, and it reaches 0 in the bay.
  size_t mid = pick / 2;
  bus->transform()->set_position(route[mid]);
  Frames(2);
  EXPECT_NEAR(guide->distanceToBay(), along(mid, pick), 0.5f);
  bus->transform()->set_position(route[pick]);
  Frames(2);
  EXPECT_LT(guide->distanceToBay(), 0.5f);
  // Children aboard: the drop-off bay and the way to it.
  GameObject::FindWithTag("bustop")->SetActive(false);
  Frames(2);
  EXPECT_LT(Vec::Distance(guide->bay(), route.back()), 0.01f);
  EXPECT_NEAR(guide->distanceToBay(), along(pick, route.size() - 1), 1.f);
}

TEST(RouteMapText, DistancesReadInMetresThenKilometres) {
  struct Case {
    float metres;
    const char* text;
  } cases[] = {{0.f, "0 m"}, {-3.f, "0 m"}, {42.f, "40 m"}, {43.f, "45 m"}, {995.f, "995 m"}, {1000.f, "1.0 km"},
               {1260.f, "1.3 km"}};
  for (const Case& c : cases) EXPECT_EQ(game::RouteMap::FormatDistance(c.metres), c.text) << c.metres;
}
