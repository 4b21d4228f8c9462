// The level set-up: career theme cycle, free-ride weather and road sets, bus bodies and chase
// distances, the level placed and its look-ups.
#include "tests/world/WorldFixture.h"

#include "engine/anim/Animator.h"
#include "engine/render/Material.h"
#include "game/world/ParkingTrigger.h"

using namespace engine;
using game::SmoothFollow;

namespace {
// Checks what loading the level scene leaves behind. Each test stores its choices as preferences,
// calls Load, then compares the stored values, the render settings, the follow camera's fields and
// the object tree in parts with what those choices should give. Preferences outlive a load, which
// lets the career test step through the themes, so a test has to set each value it depends on
// before it loads. Levels count from 1 but sit in the lists from 0, so level n is entry n - 1.
bool Active(GameObject* g) { return g && g->activeInHierarchy(); }
bool Under(GameObject* g, GameObject* root) { return g && root && g->transform()->IsChildOf(root->transform()); }
}  // namespace

// Nothing resets the theme between the five loads: each one advances the stored number and it
// wraps after 3, so the rows read 1, 2, 3, 0, 1.
TEST_F(WorldFixture, FourCareerStartsCycleTheThemes) {
  SetPref("FreeRide", 0);
  SetPref("SelectLevel", 1);
  struct Row {
    int theme, sky, road;
    Sky look;
  };
  // The sky number equals the theme in each row and the road does too, except for theme 3, which
  // takes road 0. The fifth row repeats the first to prove the wrap.
  const Row rows[] = {{1, 1, 1, Sky::Snow}, {2, 2, 2, Sky::ClearDay}, {3, 3, 0, Sky::ClearEvening}, {0, 0, 0, Sky::Rain},
                      {1, 1, 1, Sky::Snow}};
  for (const Row& r : rows) {
    // What the loader paints first is the set the set-up then dresses the roads with.
    const int predicted = SmoothFollow::RoadForNextStart();
    // And the weather the loading screen makes the renderer ready for first.
    const int predictedSky = SmoothFollow::SkyForNextStart();
    // Both predictions have to be taken before this call, because the load moves the stored theme
    // on and asking afterwards would give the start after this one.
    Load();
    SCOPED_TRACE("theme " + std::to_string(r.theme));
    EXPECT_EQ(predicted, r.road);
    EXPECT_EQ(predictedSky, r.sky);
    EXPECT_EQ(SmoothFollow::FoggySky(predictedSky), RenderSettings::fog);
    EXPECT_EQ(Pref("RandomTheme"), r.theme);
    EXPECT_EQ(follow()->randomThemes, r.theme);
    EXPECT_EQ(Pref("SkyBox"), r.sky);
    EXPECT_EQ(Pref("Road"), r.road);
    EXPECT_EQ(RenderSettings::skybox, r.look);
    EXPECT_EQ(Active(follow()->snowParticles), r.sky == 1);
    EXPECT_EQ(Active(follow()->rainParticles), r.sky == 0);
    EXPECT_EQ(RenderSettings::fog, r.sky <= 1);
    // Road 1 means the snow textures, 2 the county ones, and 0 the normal ones. Seven materials
    // share three textures: slots 0 to 3 use the first, slot 4 the second, slots 5 and 6 the
    // third. Going from road 2 to road 0 also shows that the normal set is put back.
    const auto& set = r.road == 1 ? follow()->snowTextures : r.road == 2 ? follow()->countyTextures : follow()->normalTextures;
    EXPECT_EQ(follow()->matForSnowNormal[0]->mainTexture, set[0]);
    EXPECT_EQ(follow()->matForSnowNormal[3]->mainTexture, set[0]);
    EXPECT_EQ(follow()->matForSnowNormal[4]->mainTexture, set[1]);
    EXPECT_EQ(follow()->matForSnowNormal[6]->mainTexture, set[2]);
  }
}

// The first two fields are stored as the player's choice; the other three are what the load must
// make of it.
struct FreeRideCase {
  int sky, road;
  bool rain, snow;
  Sky look;
};

class FreeRideWeather : public WorldFixture, public ::testing::WithParamInterface<FreeRideCase> {};

TEST_P(FreeRideWeather, WeatherAndRoadsFollowTheChoice) {
  const FreeRideCase c = GetParam();
  SetPref("FreeRide", 1);
  SetPref("SelectLevel", 3);
  SetPref("SkyBox", c.sky);
  SetPref("Road", c.road);
  // A marker value: a career start would step it from 2 to 3, so finding 2 after the load shows
  // that the cycle was not touched.
  SetPref("RandomTheme", 2);
  EXPECT_EQ(SmoothFollow::RoadForNextStart(), c.road) << "the loader paints the free ride's own choice first";
  EXPECT_EQ(SmoothFollow::SkyForNextStart(), c.sky);
  Load();
  EXPECT_EQ(SmoothFollow::FoggySky(c.sky), RenderSettings::fog);
  EXPECT_EQ(Pref("RandomTheme"), 2) << "free ride leaves the career cycle alone";
  EXPECT_EQ(Pref("SkyBox"), c.sky);
  EXPECT_EQ(Pref("Road"), c.road);
  EXPECT_EQ(Active(follow()->rainParticles), c.rain);
  EXPECT_EQ(Active(follow()->snowParticles), c.snow);
  EXPECT_EQ(RenderSettings::skybox, c.look);
  const auto& set = c.road == 1 ? follow()->snowTextures : c.road == 2 ? follow()->countyTextures : follow()->normalTextures;
  for (int m : {0, 1, 2, 3}) EXPECT_EQ(follow()->matForSnowNormal[static_cast<size_t>(m)]->mainTexture, set[0]);
  EXPECT_EQ(follow()->matForSnowNormal[4]->mainTexture, set[1]);
  EXPECT_EQ(follow()->matForSnowNormal[5]->mainTexture, set[2]);
  // The free-ride world is shown, the chosen career level is not, and the bus starts at the world's point.
  EXPECT_TRUE(Active(parts.freeRide));
  // Entry 2 is level 3, the one stored in SelectLevel above, so the free ride has to win over a
  // valid career choice.
  EXPECT_FALSE(Active(parts.levels[2]));
  EXPECT_LT(Vec::Distance(bus->transform()->position(), parts.freeRide->transform()->position()), 0.01f);
  EXPECT_EQ(follow()->pr, nullptr) << "no bays are looked up in free ride";
  EXPECT_NE(follow()->camLocation3, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Choices, FreeRideWeather,
                         ::testing::Values(FreeRideCase{0, 0, true, false, Sky::Rain},
                                           FreeRideCase{1, 1, false, true, Sky::Snow},
                                           FreeRideCase{2, 2, false, false, Sky::ClearDay},
                                           FreeRideCase{3, 1, false, false, Sky::ClearEvening},
                                           FreeRideCase{3, 2, false, false, Sky::ClearEvening}));

// Neither 7 nor 9 names a set, so the load must fall through without dressing the roads or
// switching any weather on.
TEST_F(WorldFixture, RoadValueOutsideTheSetsLeavesTheMaterials) {
  SetPref("FreeRide", 1);
  SetPref("Road", 7);
  SetPref("SkyBox", 9);
  // Set by hand before the load, so that finding the same look afterwards shows that sky 9 put
  // nothing in its place.
  RenderSettings::skybox = Sky::ClearDay;
  Load();
  EXPECT_EQ(follow()->matForSnowNormal[0]->mainTexture, follow()->normalTextures[0]) << "the scene's own textures stay";
  EXPECT_EQ(RenderSettings::skybox, Sky::ClearDay);
  EXPECT_FALSE(Active(follow()->rainParticles));
  EXPECT_FALSE(Active(follow()->snowParticles));
}

TEST_F(WorldFixture, ChosenBusIsShownWithItsChaseDistance) {
  struct Row {
    int bus;
    float distance, height;
  };
  // Bus 12 is past the ten bodies, so j == r.bus is false for each j and none may be shown; 10 and
  // 5 are the distance and height expected when no bus matches.
  for (Row r : {Row{7, 24, 9}, Row{0, 30, 10}, Row{4, 30, 8}, Row{9, 25, 9}, Row{12, 10, 5}}) {
    SetPref("FreeRide", 0);
    SetPref("SelectLevel", 1);
    SetPref("SelectBus", r.bus);
    Load();
    SCOPED_TRACE("bus " + std::to_string(r.bus));
    EXPECT_FLOAT_EQ(follow()->distance, r.distance);
    EXPECT_FLOAT_EQ(follow()->height, r.height);
    for (int j = 0; j < 10; ++j) EXPECT_EQ(Active(parts.buses[static_cast<size_t>(j)]), j == r.bus) << j;
  }
}

class PlacedLevel : public WorldFixture, public ::testing::WithParamInterface<int> {};

TEST_P(PlacedLevel, LevelIsActivatedPlacedAndRecorded) {
  const int n = GetParam();
  // The list starts empty, so the 31 entries counted below come from this load alone.
  ASSERT_EQ(parts.levels.size(), 0u);
  SetPref("FreeRide", 0);
  SetPref("SelectLevel", n);
  // No level has this number, so reading n back later proves that the load wrote it.
  SetPref("CurrentLevel", 99);
  Load();
  ASSERT_EQ(parts.levels.size(), 31u) << "30 levels and the spare that lets level 30 be chosen";
  // For level 30 the active entry is 29, and entry 30, the spare, must stay off like the rest.
  for (int i = 0; i < 31; ++i) EXPECT_EQ(Active(parts.levels[static_cast<size_t>(i)]), i == n - 1) << i;
  EXPECT_TRUE(Active(parts.levelObjs[static_cast<size_t>(n - 1)]));
  EXPECT_FALSE(Active(parts.freeRide));
  EXPECT_EQ(Pref("CurrentLevel"), n);
  GameObject* start = parts.busPos[static_cast<size_t>(n - 1)];
  EXPECT_LT(Vec::Distance(bus->transform()->position(), start->transform()->position()), 0.01f);
  EXPECT_LT(Quat::Angle(bus->transform()->rotation(), start->transform()->rotation()), 0.1f);

  GameObject* root = parts.levels[static_cast<size_t>(n - 1)];
  SmoothFollow* f = follow();
  ASSERT_NE(f->pr, nullptr);
  ASSERT_NE(f->pr2, nullptr);
  ASSERT_NE(f->pr3, nullptr);
  ASSERT_NE(f->pr4, nullptr);
  EXPECT_EQ(f->pr->name(), "Trigger1");
  EXPECT_EQ(f->pr2->name(), "Trigger2");
  EXPECT_EQ(f->pr4->name(), "Trigger4");
  EXPECT_TRUE(Under(f->pr3->gameObject(), root));
  for (GameObject* a : {f->camLocation1, f->camLocation2}) EXPECT_TRUE(Under(a, root));
  for (GameObject* a : {f->camLocation3, f->camLocation4, f->camLocation5}) EXPECT_TRUE(Under(a, bus)) << "rides with the bus";
  for (int c = 1; c <= 4; ++c) {
    GameObject* child = GameObject::FindWithTag("char" + std::to_string(c));
    ASSERT_NE(child, nullptr) << c;
    EXPECT_TRUE(Under(child, root));
    EXPECT_NE(child->GetComponent<Animator>(), nullptr);
    EXPECT_NE(child->GetComponent<CapsuleCollider>(), nullptr);
  }
  EXPECT_TRUE(Under(GameObject::FindWithTag("bustop"), root));
  for (GameObject* o : GameObject::FindGameObjectsWithTag("obstacle")) {
    EXPECT_TRUE(Under(o, parts.levelObjs[static_cast<size_t>(n - 1)])) << o->name;
    auto* box = o->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr) << o->name;
    // A trigger only reports an overlap and lets the body through, so an obstacle the bus can hit
    // has to be solid.
    EXPECT_FALSE(box->isTrigger()) << o->name;
  }
  // The drop-off cast stands at this level's drop-off, hidden.
  GameObject* drop = root->transform()->Find("DropGroup")->gameObject();
  ASSERT_EQ(parts.dropChars.size(), 5u);
  // The parent is compared because the figures may stand at offsets of their own around the
  // group's point.
  EXPECT_LT(Vec::Distance(parts.dropChars[0]->transform()->parent()->position(), drop->transform()->position()), 0.01f);
  for (GameObject* d : parts.dropChars) EXPECT_FALSE(d->activeSelf());
  // Only the chosen level is built: the other roots are there, empty, and so is the free ride.
  for (int i = 0; i < 30; ++i) {
    if (i == n - 1) continue;
    EXPECT_EQ(parts.levels[static_cast<size_t>(i)]->transform()->childCount(), 0) << i;
    EXPECT_EQ(parts.levelObjs[static_cast<size_t>(i)]->transform()->childCount(), 0) << i;
  }
  // Without these two checks a load that built nothing at all would satisfy the loop above.
  EXPECT_GT(root->transform()->childCount(), 0);
  EXPECT_GT(parts.levelObjs[static_cast<size_t>(n - 1)]->transform()->childCount(), 0);
  EXPECT_EQ(parts.freeRide->transform()->childCount(), 0);
}

// Both ends of the range and their neighbours, plus one from the middle; level 30 is the case that
// depends on the spare.
INSTANTIATE_TEST_SUITE_P(Levels, PlacedLevel, ::testing::Values(1, 2, 15, 29, 30));

TEST_F(WorldFixture, TheFreeRideBuildsNoCareerLevel) {
  SetPref("FreeRide", 1);
  SetPref("SelectLevel", 4);
  Load();
  EXPECT_TRUE(Active(parts.freeRide));
  EXPECT_GT(parts.freeRide->transform()->childCount(), 0);
  // Stops at 30 entries, which covers the real levels and leaves out the spare root.
  for (size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(parts.levels[i]->transform()->childCount(), 0) << i;
    EXPECT_EQ(parts.levelObjs[i]->transform()->childCount(), 0) << i;
  }
}

// The loading thread reads the world the store chose when the load began; a choice changed before
// the scene is built is read then, so the scene always holds the level it places.
TEST_F(WorldFixture, AChoiceTheLoadingThreadDidNotReadIsReadWhenTheSceneIsBuilt) {
  // Reads level 3 alone, while the preferences below ask for level 5, so the preload and the
  // choice disagree on purpose.
  auto only3 = game::PreloadLevelWorld(std::string(BUSGAME_SOURCE_DIR) + "/assets", {}, game::WorldPick::Career(3));
  ASSERT_TRUE(only3->ok) << only3->error;
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(only3->levelRead[static_cast<size_t>(n - 1)], n == 3) << n;
  EXPECT_FALSE(only3->freeRideRead);
  // Entry 4 is level 5, the one loaded below; it has to be empty here, or the test would not show
  // that it is read later.
  EXPECT_TRUE(only3->levels[4].volumes.empty());
  EXPECT_TRUE(only3->Covers(game::WorldPick::Career(3)));
  EXPECT_FALSE(only3->Covers(game::WorldPick::Career(5)));
  EXPECT_FALSE(only3->Covers(game::WorldPick::FreeRide()));
  // Swaps in a builder that passes the level 3 preload to the world. It captures parts and only3
  // by reference, so it may run only while this test is still on the stack.
  engine::SceneManager::SetBuildList({{"Levels", [&](engine::Scene&, const std::shared_ptr<void>&) {
                                         parts = game::LevelSceneParts{};
                                         game::BuildLevelWorld(parts, only3);
                                         BuildStandInBus();
                                         parts.follow->buses = parts.buses;
                                       }, nullptr}});
  SetPref("FreeRide", 0);
  SetPref("SelectLevel", 5);
  Load();
  EXPECT_TRUE(Active(parts.levels[4]));
  EXPECT_EQ(Pref("CurrentLevel"), 5);
  ASSERT_NE(follow()->pr, nullptr);
  EXPECT_TRUE(Under(follow()->pr->gameObject(), parts.levels[4]));
  // Level 3 was read ahead but not chosen, so its root must stay empty: what gets built follows
  // the choice, not the preload.
  EXPECT_EQ(parts.levels[2]->transform()->childCount(), 0);
}

// Level 31 would be entry 30, the spare root, yet no root may become active for it, and the stored
// 12 must survive because the level number is written only for a level that matched.
TEST_F(WorldFixture, UnmatchedSelectionKeepsTheSceneAndTheOldLevelNumber) {
  SetPref("FreeRide", 0);
  SetPref("SelectLevel", 31);
  SetPref("CurrentLevel", 12);
  Load();
  for (GameObject* l : parts.levels) EXPECT_FALSE(Active(l));
  EXPECT_EQ(Pref("CurrentLevel"), 12);
}
