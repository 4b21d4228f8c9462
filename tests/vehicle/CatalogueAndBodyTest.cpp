// The bus list as the menus read it, the models they show, and the level's set of ten buses.
#include "VehicleFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "game/scenes/LevelsScene.h"
#include "game/vehicle/BusBody.h"
#include "game/vehicle/BusCatalogue.h"
#include "game/vehicle/LampGlow.h"
#include "game/world/NightLamps.h"

using namespace engine;

namespace {

// The place in the list matters here: prices must rise strictly from one bus to the next, while
// top speeds may be equal but must not fall. SCOPED_TRACE puts the bus's name on any failure
// inside the loop.
TEST(BusCatalogue, TenBusesWithRisingPricesAndSaneFigures) {
  const auto& buses = game::BusCatalogue();
  ASSERT_EQ(buses.size(), 10u);
  EXPECT_EQ(buses[0].price, 0);
  for (size_t i = 0; i < buses.size(); ++i) {
    const auto& b = buses[i];
    SCOPED_TRACE(b.name);
    EXPECT_FALSE(b.name.empty());
    if (i > 0) {
      EXPECT_GT(b.price, buses[i - 1].price);
      EXPECT_GE(b.maxSpeed, buses[i - 1].maxSpeed) << "dearer buses are no slower at the top";
    }
    EXPECT_GE(b.torqueCurve.length(), 2);
    // Axle positions are distances along the bus from its middle, forward being positive. For a
    // length of 10 the front axle must lie below 5 and the rear one above -5, with the extra axles
    // further back than the main rear one.
    EXPECT_GT(b.frontAxle, b.rearAxle);
    EXPECT_LT(b.frontAxle, b.length / 2);
    EXPECT_GT(b.rearAxle, -b.length / 2);
    for (float z : b.extraRearAxles) EXPECT_LT(z, b.rearAxle);
    for (float r : {b.speedRating, b.accelerationRating, b.gripRating}) {
      EXPECT_GE(r, 0.f);
      EXPECT_LE(r, 1.f);
    }
  }
  EXPECT_GT(buses[9].speedRating, buses[0].speedRating);
  // The older bus page's price list.
  EXPECT_EQ(buses[1].price, 30000);
  EXPECT_EQ(buses[9].price, 250000);
}

// A refusal has two parts, a false result and an empty list, so a caller can't go on with half a
// catalogue.
TEST(BusCatalogue, BrokenDocumentsAreRefusedWithoutThrowing) {
  std::vector<game::BusSpec> out;
  std::string error;
  // The cases run from text that isn't complete JSON, through a wrong type at the root, for the
  // list and for a field, to a list that is empty or holds no bus objects.
  for (const char* doc : {"", "{", "[]", R"({"buses": 3})", R"({"buses": [{"mass": "heavy"}]})", R"({"buses": []})",
                          R"({"buses": [1, "x"]})"}) {
    EXPECT_FALSE(game::ParseBusCatalogue(doc, out, error)) << doc;
    EXPECT_TRUE(out.empty());
  }
  // Only four fields are given and the document is still accepted, so the remaining fields of a
  // bus must be optional. The pairs of the torque curve are time then value, which is why
  // evaluating at 90 gives 0.4.
  ASSERT_TRUE(game::ParseBusCatalogue(
      R"({"buses": [{"name": "Tiny", "price": 5, "maxSpeed": 90, "torqueCurve": [[0, 1], [90, 0.4]]}]})", out, error));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].name, "Tiny");
  EXPECT_FLOAT_EQ(out[0].torqueCurve.Evaluate(90.f), 0.4f);
}

class BodyTest : public VehicleFixture {};

TEST_F(BodyTest, DisplayModelHasTheLookButNoPhysics) {
  game::BusParts parts;
  // The third argument decides between a model for show (false) and a bus to drive (true); only
  // the second kind gets the "Player" tag, as the wheel test further down checks.
  GameObject* bus = game::BuildBusBody(0, nullptr, false, parts);
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->GetComponentInChildren<Rigidbody>(true), nullptr);
  EXPECT_EQ(bus->GetComponentInChildren<WheelCollider>(true), nullptr);
  EXPECT_EQ(bus->GetComponentInChildren<BoxCollider>(true), nullptr);
  EXPECT_NE(bus->tag, "Player") << "a menu model must not be taken for the player's bus";
  ASSERT_NE(parts.wiper, nullptr);
  EXPECT_EQ(parts.wiper->name, "Wiper");
  EXPECT_EQ(parts.indicatorLamps.size(), 2u);
  EXPECT_EQ(parts.rearLamps.size(), 2u);
  for (GameObject* l : parts.indicatorLamps) EXPECT_NE(l->GetComponent<Light>(), nullptr);
  // A school bus: a model about the bus's size, mostly yellow.
  auto* r = parts.chassis->GetComponent<MeshRenderer>();
  ASSERT_NE(r, nullptr);
  Vector3 size = r->mesh->bounds().size();
  EXPECT_NEAR(size.z, game::BusCatalogue()[0].length, 0.5f);
  // The mesh is compared with the listed height less 0.3. A listed height of 3 would allow a mesh
  // between 2.2 and 3.2 tall.
  EXPECT_NEAR(size.y, game::BusCatalogue()[0].height - 0.3f, 0.5f);
  // By surface area, since the small panes carry many vertices.
  const Mesh& m = *r->mesh;
  float yellow = 0.f, total = 0.f;
  // Three indices make one triangle, and its area is half the length of the cross product of two
  // edges: perpendicular edges of 3 and 4 give 6. The colour is read at the first corner only,
  // which is enough where a triangle has a single colour.
  for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
    Vector3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]], c = m.vertices[m.triangles[t + 2]];
    float area = 0.5f * glm::length(glm::cross(b - a, c - a));
    const Color& col = m.colors[m.triangles[t]];
    total += area;
    if (col.r > 0.9f && col.g > 0.6f && col.b < 0.3f) yellow += area;
  }
  EXPECT_GT(yellow, 0.4f * total);
  // Valid indices are 0 to 9, so 10 is the first one past the end and must give null.
  EXPECT_EQ(game::BuildBusBody(10, nullptr, false), nullptr);
}

// After dark (a dim or low sun) the windows glow and the tail lamps are on; in daylight neither.
TEST_F(BodyTest, WindowsAndTailLampsLightUpAfterDark) {
  GameObject* sunObj = GameObject::Create("Sun");
  auto* sun = sunObj->AddComponent<Light>(LightType::Directional);
  // The sun is a global setting that NightLamps reads, so it is cleared again at the end;
  // otherwise later tests would be left with a pointer to this test's light.
  RenderSettings::sun = sun;
  game::BusParts parts;
  GameObject* bus = game::BuildBusBody(0, nullptr, true, parts);
  ASSERT_NE(bus, nullptr);
  auto* windows = bus->GetComponent<game::NightLamps>();
  ASSERT_NE(windows, nullptr);
  ASSERT_FALSE(windows->glows.empty());
  for (const auto& g : windows->glows) EXPECT_EQ(g.material->name, "Glass");
  ASSERT_FALSE(parts.rearLamps.empty());
  auto* tail = parts.rearLamps[0]->GetComponent<game::LampGlow>();
  ASSERT_NE(tail, nullptr);
  struct Case {
    float intensity, elevation;
    bool dark;
  };
  // Either condition is enough for darkness: intensity 0.55 is dark even with the sun at 55
  // degrees, and 14 degrees is dark even at 0.9. Full intensity at 30 degrees still counts as day.
  for (const Case& c : {Case{1.f, 44.f, false}, Case{0.55f, 55.f, true}, Case{0.9f, 14.f, true}, Case{1.f, 30.f, false}}) {
    SCOPED_TRACE(std::to_string(c.intensity) + " at " + std::to_string(c.elevation) + " degrees");
    sun->intensity = c.intensity;
    sunObj->transform()->set_eulerAngles({c.elevation, 219.f, 0.f});
    EXPECT_EQ(game::NightLamps::LightIsDark(), c.dark);
    // Both updates are called by hand after the sun has changed, so the materials show this case's
    // light and not the previous one's.
    windows->LateUpdate();
    tail->Apply();
    EXPECT_EQ(windows->glows[0].material->emissionColor.r > 0.05f, c.dark);
    EXPECT_EQ(tail->glass->emissionColor.r > 0.1f, c.dark) << "tail lamps off the brake";
  }
  // Braking lights them fully, day or night.
  parts.rearLamps[0]->GetComponent<Light>()->intensity = 1.f;
  // The last case of the loop was daylight, so the glow measured here can come only from the
  // lamp's own intensity.
  tail->Apply();
  EXPECT_GT(tail->glass->emissionColor.r, 0.5f);
  RenderSettings::sun = nullptr;
}

TEST_F(BodyTest, LongBusesGetExtraRearWheels) {
  for (int i = 0; i < 10; ++i) {
    game::BusParts parts;
    game::BuildBusBody(i, nullptr, true, parts);
    size_t axles = game::BusCatalogue()[static_cast<size_t>(i)].extraRearAxles.size();
    // Each extra axle carries a left and a right wheel, so one axle means two colliders and two
    // models, and a bus without extra axles has empty lists.
    EXPECT_EQ(parts.extraRearWheels.size(), 2 * axles);
    EXPECT_EQ(parts.extraRearModels.size(), 2 * axles);
    EXPECT_EQ(parts.root->tag, "Player");
    // Switched off before the next one is built, so that the active player buses don't pile up in
    // the same spot.
    parts.root->SetActive(false);
  }
}

TEST_F(BodyTest, LevelGetsTenBusesWithOnlyTheChosenOneRunning) {
  PlayerPrefs::SetInt("SelectBus", 3);
  game::LevelSceneParts parts;
  game::BuildPlayerBuses(parts);
  ASSERT_EQ(parts.buses.size(), 10u);
  ASSERT_NE(parts.mobileController, nullptr);
  for (const char* n : {"gasPedal", "brakePedal", "leftArrow", "rightArrow", "handBrakeGui"})
    EXPECT_NE(parts.mobileController->transform()->Find(n), nullptr) << n;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(parts.buses[static_cast<size_t>(i)]->activeSelf(), i == 3);
    // Only the chosen one is built; the others hold their places, empty.
    EXPECT_EQ(parts.buses[static_cast<size_t>(i)]->GetComponent<game::CarControllerV22>() != nullptr, i == 3) << i;
    if (i != 3) {
      EXPECT_EQ(parts.buses[static_cast<size_t>(i)]->transform()->childCount(), 0) << i;
    }
  }
  // All ten places exist, but the lookup by tag must land on the chosen bus; the same goes for the
  // wiper, which is looked up by name.
  EXPECT_EQ(GameObject::FindWithTag("Player"), parts.buses[3]);
  ASSERT_NE(GameObject::Find("Wiper"), nullptr);
  EXPECT_TRUE(GameObject::Find("Wiper")->transform()->IsChildOf(parts.buses[3]->transform()));
  Steps(3);
  auto* car = parts.buses[3]->GetComponent<game::CarControllerV22>();
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.03f);
  EXPECT_EQ(car->WheelParticles.size(), 4u);
  EXPECT_NE(car->engineSource(), nullptr);
  EXPECT_TRUE(car->engineSource()->isPlaying());
}

}  // namespace

// The cockpit view sits at each bus's own windscreen, on the driver's side, whatever its length.
TEST(DriverEye, EveryBusHasOneAtItsWindscreen) {
  // This test has no fixture, so it resets the engine itself, before building and again at the end
  // to drop the ten models.
  engine::Engine::Reset();
  const auto& cat = game::BusCatalogue();
  for (size_t i = 0; i < cat.size(); ++i) {
    game::BusParts parts;
    engine::GameObject* root = game::BuildBusBody(static_cast<int>(i), nullptr, false, parts);
    ASSERT_NE(root, nullptr);
    engine::Transform* eye = root->transform()->Find("DriverEye");
    ASSERT_NE(eye, nullptr) << cat[i].name;
    engine::Vector3 p = eye->localPosition();
    // Half the length is the front end of the bus. With a length of 10 the eye must lie above 3.4
    // and at most at 5.1 along the bus.
    float hl = cat[i].length * 0.5f;
    EXPECT_LT(p.x, 0.f) << cat[i].name << ": the driver sits on the left";
    EXPECT_LE(p.z, hl + 0.1f) << cat[i].name << ": not out in front of the bus";
    EXPECT_GT(p.z, hl - 1.6f) << cat[i].name << ": at the front, not inside the bus";
    EXPECT_GT(p.y, 1.8f) << cat[i].name;
    EXPECT_LT(p.y, cat[i].height) << cat[i].name;
  }
  engine::Engine::Reset();
}
