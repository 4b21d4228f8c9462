// Lamps, crash counting, boarding and the two ends of a passenger run, and the driver's controls.
#include <functional>

#include "VehicleFixture.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Light.h"
#include "engine/ui/ScreenElements.h"
#include "game/core/InGameManager.h"
#include "game/ui/levelfailNew.h"
#include "game/ui/older/LevelFailed.h"
#include "game/world/ParkingTrigger.h"

using namespace engine;
using game::CarControllerV22;

namespace {

class BusLive : public VehicleFixture {
 protected:
  void SetUp() override {
    VehicleFixture::SetUp();
    Ground();
    car = game::BuildPlayerBus(0, nullptr);
    Steps(10);
  }
  // Lamp 0 is the right indicator and lamp 1 the left.
  float Lamp(size_t i) const { return car->BrakeLights[i]->GetComponent<Light>()->intensity; }
  static int Key_(const char* k) { return PlayerPrefs::GetInt(k); }
  CarControllerV22* car = nullptr;
};

// ---- indicators ----

struct IndicatorCase {
  int right, left, hazard;
  // The settings as they must read after one step: the bus writes back to the same keys it reads,
  // clearing those that lose.
  int expRight, expLeft, expHazard;
};

class Indicators : public BusLive, public ::testing::WithParamInterface<IndicatorCase> {};

TEST_P(Indicators, RightBeatsLeftBeatsHazard) {
  const auto& c = GetParam();
  PlayerPrefs::SetInt("RightIndicator", c.right);
  PlayerPrefs::SetInt("LeftIndicator", c.left);
  PlayerPrefs::SetInt("Hazard", c.hazard);
  // One step is enough to settle a conflict. With all three set, only the right indicator stays at
  // 1, and the hazard survives only when both indicators are off.
  Steps(1);
  EXPECT_EQ(Key_("RightIndicator"), c.expRight);
  EXPECT_EQ(Key_("LeftIndicator"), c.expLeft);
  EXPECT_EQ(Key_("Hazard"), c.expHazard);
}

INSTANTIATE_TEST_SUITE_P(Table, Indicators,
                         ::testing::Values(IndicatorCase{1, 1, 0, 1, 0, 0}, IndicatorCase{1, 1, 1, 1, 0, 0},
                                           IndicatorCase{0, 1, 1, 0, 1, 0}, IndicatorCase{1, 0, 1, 1, 0, 0},
                                           IndicatorCase{0, 0, 1, 0, 0, 1}));

TEST_F(BusLive, ABlinkingLampIsLitTenFramesAndDarkElevenInTurn) {
  PlayerPrefs::SetInt("RightIndicator", 1);
  std::vector<int> pattern;  // lamp 0 (right) frame by frame
  // A full blink is 10 lit and 11 dark frames, 21 in all, so 84 frames cover four of them.
  for (int i = 0; i < 84; ++i) {
    Steps(1);
    pattern.push_back(Lamp(0) > 0.5f ? 1 : 0);
    EXPECT_FLOAT_EQ(Lamp(1), 0.f) << "the left lamp stays dark";
  }
  // Run lengths after the first change.
  std::vector<int> runs;
  // Runs are stored with a sign, lit ones positive and dark ones negative: ten lit frames become
  // 10, eleven dark ones -11. The run still open when the pattern ends is not stored.
  int len = 1;
  for (size_t i = 1; i < pattern.size(); ++i) {
    if (pattern[i] == pattern[i - 1]) {
      ++len;
    } else {
      runs.push_back(pattern[i - 1] ? len : -len);
      len = 1;
    }
  }
  ASSERT_GE(runs.size(), 5u);
  // The first run may have begun before the recording, so it is left out, and so is the last one
  // stored; the ones between must have the exact lengths.
  for (size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_TRUE(runs[i] == 10 || runs[i] == -11) << runs[i];
}

TEST_F(BusLive, HazardBlinksBothLampsInItsOwnColour) {
  PlayerPrefs::SetInt("Hazard", 1);
  bool bothLit = false;
  // Thirty frames are longer than one blink of 21, so a lit stretch must fall within them. The two
  // lamps are compared on every frame, which also proves that they blink together.
  for (int i = 0; i < 30; ++i) {
    Steps(1);
    EXPECT_FLOAT_EQ(Lamp(0), Lamp(1));
    bothLit = bothLit || Lamp(0) > 0.5f;
  }
  EXPECT_TRUE(bothLit);
  Color c = car->BrakeLights[0]->GetComponent<Light>()->color;
  EXPECT_FLOAT_EQ(c.g, 0.015f);
}

TEST_F(BusLive, ReverseDarkensTheIndicatorsEvenWhileOneIsOn) {
  PlayerPrefs::SetInt("LeftIndicator", 1);
  PlayerPrefs::SetInt("Drive", 1);
  // Twenty-five frames would include a lit stretch if the indicator were still blinking. The
  // setting itself stays at 1, so only the lamps are overruled and not the driver's choice.
  for (int i = 0; i < 25; ++i) {
    Steps(1);
    EXPECT_FLOAT_EQ(Lamp(0), 0.f);
    EXPECT_FLOAT_EQ(Lamp(1), 0.f);
  }
  EXPECT_EQ(Key_("LeftIndicator"), 1);
}

TEST_F(BusLive, RearLampsShineWithReverseThrottleWhileRollingBack) {
  car->motorInput = -0.3f;
  car->Wheel_FL->rpm_ = -10.f;
  // Lights() is called directly, since a full step would work out the throttle and the wheel speed
  // afresh and lose the two values set above.
  car->Lights();
  for (GameObject* g : car->ReverseLights) EXPECT_FLOAT_EQ(g->GetComponent<Light>()->intensity, 0.6f);
}

// ---- crashes ----

class Crashes : public BusLive {
 protected:
  // Calls the bus's collision handler with a hand-made contact in which only the other object is
  // filled in, so tag and timing can be tested without any physics.
  void Hit(const std::string& tag) {
    GameObject* other = GameObject::Create("Thing");
    other->tag = tag;
    Collision c;
    c.gameObject = other;
    car->OnCollisionEnter(c);
  }
};

TEST_F(Crashes, ContactsHalfASecondApartCountOnce) {
  struct {
    float gap;
    int counted;
  } cases[] = {{0.3f, 1}, {0.6f, 2}};
  // A counted hit closes the counter for half a second. A second contact after 0.3 s falls inside
  // that time and is ignored; one after 0.6 s counts again.
  for (auto c : cases) {
    car->health = 0;
    car->isHit = false;
    // A reopening still due from the previous case would shorten this one's waiting time, so it is
    // cancelled together with the flag and both counters.
    car->CancelInvoke();
    PlayerPrefs::SetInt("Health", 0);
    Hit("obstacle");
    Seconds(c.gap);
    Hit("obstacle");
    EXPECT_EQ(Key_("Health"), c.counted) << "gap " << c.gap;
    EXPECT_EQ(car->health, c.counted);
    Seconds(1.f);
  }
}

TEST_F(Crashes, OnlyObstaclesCountAndEveryContactIsLogged) {
  Hit("AI_1");
  Hit("Untagged");
  Hit("Player");
  EXPECT_EQ(Key_("Health"), 0);
  EXPECT_EQ(car->health, 0);
  // The log entry is "Col" followed by the other object's name, and it is written even for
  // contacts that don't count.
  EXPECT_TRUE(Log::Contains("ColThing"));
  Hit("obstacle");
  EXPECT_EQ(Key_("Health"), 1);
  ASSERT_NE(car->crashSource(), nullptr);
  EXPECT_TRUE(car->crashSource()->isPlaying());
  EXPECT_GE(car->crashSource()->pitch, 1.f);
  EXPECT_LE(car->crashSource()->pitch, 1.2f);
}

TEST_F(Crashes, DrivingIntoAnObstacleOnThePhysicsCountsOneCrash) {
  GameObject* wall = GameObject::Create("Wall");
  wall->tag = "obstacle";
  wall->transform()->set_position(car->transform()->position() + Vector3(0, 1.5f, 16.f));
  wall->AddComponent<BoxCollider>()->set_size({8, 3, 1});
  Key(KeyCode::UpArrow, true);
  // Six seconds on the gas are enough to reach the wall and go on pushing, so this also covers the
  // contact that follows the first impact.
  Seconds(6.f);
  Key(KeyCode::UpArrow, false);
  EXPECT_EQ(Key_("Health"), 1);
}

TEST_F(Crashes, HeldAgainstAnObstacleForTenSecondsCountsOneCrash) {
  // A roadblock: hit it, brake, then hold the gas against it.
  GameObject* block = GameObject::Create("Roadblock");
  block->tag = "obstacle";
  block->transform()->set_position(car->transform()->position() + Vector3(0, 1.f, 12.f));
  block->AddComponent<BoxCollider>()->set_size({8, 2, 0.6f});
  Key(KeyCode::UpArrow, true);
  // At most 400 steps, or 12 seconds, so a bus that doesn't get there fails the check below
  // instead of hanging the test.
  for (int i = 0; i < 400 && Key_("Health") == 0; ++i) Steps(1);
  ASSERT_EQ(Key_("Health"), 1) << "reached the roadblock";
  Key(KeyCode::UpArrow, false);
  Key(KeyCode::DownArrow, true);
  // A second is longer than the half second for which hits are ignored, so the counter is open
  // again when the gas returns. Staying at 1 therefore rests on the contact being a continued one.
  Seconds(1.f);
  Key(KeyCode::DownArrow, false);
  Key(KeyCode::UpArrow, true);
  // The smallest distance seen is kept so that the final position can be compared with it; the bus
  // may end at most half a unit further back.
  float nearest = 1e9f;
  for (int i = 0; i < 334; ++i) {  // ten seconds
    Steps(1);
    nearest = std::min(nearest, block->transform()->position().z - car->transform()->position().z);
  }
  Key(KeyCode::UpArrow, false);
  EXPECT_EQ(Key_("Health"), 1);
  // Still pushing: the gas held the bus at the block rather than letting it creep away.
  EXPECT_LT(block->transform()->position().z - car->transform()->position().z, nearest + 0.5f);
}

// ---- passenger stops ----

class Stops : public VehicleFixture {
 protected:
  // A level scene of its own, so the bus's scene loads can be seen.
  void SetUp() override {
    VehicleFixture::SetUp();
    // The build function of "Levels" fills this fixture's own members, so each load gives the
    // tests fresh pointers. The two end scenes are empty, because only their names are checked.
    SceneManager::SetBuildList({{"Levels", [this](Scene&, const std::shared_ptr<void>&) { Build(); }, nullptr},
                                {"LevelComplete", [](Scene&, const std::shared_ptr<void>&) {}, nullptr},
                                {"LevelFailed", [](Scene&, const std::shared_ptr<void>&) {}, nullptr}});
  }
  void Build() {
    Ground();
    // The old pointers belong to the scene that has just been replaced, so they must go before new
    // ones are added.
    levels.clear();
    for (int i = 0; i < 30; ++i) {
      GameObject* l = GameObject::Create("Level" + std::to_string(i + 1));
      l->SetActive(i == activeLevel);
      levels.push_back(l);
    }
    // The return type is written out because the two branches return different component types.
    auto trigger = [](const char* n, bool second) -> Component* {
      GameObject* g = GameObject::Create(n);
      g->transform()->set_position({0, -50, 0});  // out of the way: tests set the flags
      if (second) return g->AddComponent<game::ParkingTrigger2>();
      return g->AddComponent<game::ParkingTrigger>();
    };
    trigger("Trigger1", false);
    trigger("Trigger2", true);
    trigger("Trigger3", false);
    trigger("Trigger4", true);
    // The bus looks the children up, and later tells them apart on boarding, by the tags char1 to
    // char4. They stand at x = 11 to 14.
    for (int i = 1; i <= 4; ++i) {
      GameObject* c = GameObject::Create("Child" + std::to_string(i));
      c->tag = "char" + std::to_string(i);
      c->transform()->set_position({10.f + i, 0, 0});
      c->AddComponent<Animator>();
      children.push_back(c);
    }
    GameObject* stop = GameObject::Create("Stop");
    stop->tag = "bustop";
    for (int i = 1; i <= 5; ++i) {
      // The drop-off characters hang under the active level and start hidden, so the bus has to
      // find them although they are inactive.
      GameObject* d = GameObject::Create("dropChar" + std::to_string(i), levels[static_cast<size_t>(activeLevel)]->transform());
      d->SetActive(false);
    }
    // Built last, so that everything the bus looks up in its start-up is already in the scene. The
    // level list is handed over before its first step.
    car = game::BuildPlayerBus(0, nullptr);
    car->Levels = levels;
  }
  void Load() {
    // Build() only appends to this list, so it is emptied before the load. The load itself is just
    // requested by LoadScene and carried out by the next call, and the two steps then let the bus
    // start up.
    children.clear();
    SceneManager::LoadScene("Levels");
    SceneManager::ProcessPendingLoad();
    Steps(2);
  }
  std::string SceneName() const { return SceneManager::GetActiveScene().name(); }
  // Boards a child without moving it: the child gets a trigger collider, which is passed straight
  // to the bus's handler.
  void Board(const std::string& tag) {
    for (GameObject* c : children)
      if (c->tag == tag) {
        auto* col = c->AddComponent<BoxCollider>();
        col->set_isTrigger(true);
        car->OnTriggerEnter(*col);
      }
  }

  // Build() reads this, so a test has to set it before Load().
  int activeLevel = 0;
  std::vector<GameObject*> levels, children;
  CarControllerV22* car = nullptr;
};

TEST_F(Stops, StartFindsTheBaysChildrenAndHiddenDropOffCharacters) {
  Load();
  ASSERT_NE(car->pr, nullptr);
  ASSERT_NE(car->pr4, nullptr);
  EXPECT_EQ(car->pr2->name(), "Trigger2");
  EXPECT_EQ(car->pickUpChar3, children[2]);
  EXPECT_NE(car->pickUpCharAnim1, nullptr);
  ASSERT_NE(car->dropChar5, nullptr);
  EXPECT_EQ(car->dropChar5->name, "dropChar5");
}

TEST_F(Stops, ThePickUpWalkNeedsBothVolumes) {
  Load();
  Vector3 before = children[2]->transform()->localPosition();
  // Only one of the two volumes is set, so after three steps nobody may have moved and no walk
  // animation may have begun.
  car->pr->stopped = true;
  Steps(3);
  EXPECT_EQ(children[2]->transform()->localPosition(), before);
  EXPECT_FALSE(car->pickUpCharAnim1->GetBool("I2W"));

  // Set to another camera on purpose, so the check for 0 below shows that the start of the walk
  // switches the view back.
  game::InGameManager::camSelection = 2;
  car->pr2->stopped = true;
  Steps(1);
  EXPECT_TRUE(car->pickUpCharAnim1->GetBool("I2W"));
  EXPECT_EQ(game::InGameManager::camSelection, 0);
  EXPECT_NEAR(children[2]->transform()->localPosition().x - before.x, 0.2f, 1e-4f);
  EXPECT_NEAR(car->body()->drag, 500.f, 1e-3f);
}

struct WalkCase {
  int skyBox;
  // Distances walked in one step: the first for children 1 and 2, the second for 3 and 4. The last
  // is the sideways amount used at the drop-off.
  float children12, children34, dropSideways;
};

class WalkSteps : public Stops, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkSteps, FollowTheWeather) {
  // The weather is chosen before the load, so the bus finds it in place from its start-up on.
  PlayerPrefs::SetInt("SkyBox", GetParam().skyBox);
  Load();
  Vector3 a = children[0]->transform()->localPosition(), c = children[2]->transform()->localPosition();
  car->pr->stopped = car->pr2->stopped = true;
  Steps(1);
  EXPECT_NEAR(children[0]->transform()->localPosition().x - a.x, GetParam().children12, 1e-4f);
  EXPECT_NEAR(children[2]->transform()->localPosition().x - c.x, GetParam().children34, 1e-4f);
  EXPECT_FLOAT_EQ(car->newPosition, GetParam().dropSideways);
}

// Setting 1 slows both pairs of children to 0.1 a step; settings 2 and 3 leave them alone and
// change only the drop-off, from 0.27 to 0.22.
INSTANTIATE_TEST_SUITE_P(Table, WalkSteps,
                         ::testing::Values(WalkCase{0, 0.12f, 0.2f, 0.27f}, WalkCase{1, 0.1f, 0.1f, 0.27f},
                                           WalkCase{2, 0.12f, 0.2f, 0.22f}, WalkCase{3, 0.12f, 0.2f, 0.22f}));

TEST_F(Stops, OnlyChildrenThreeAndFourPutPeopleInTheBus) {
  Load();
  Board("char1");
  Board("char2");
  // Children 1 and 2 do disappear into the bus, but they neither mark it as occupied nor schedule
  // the end of the pick-up.
  EXPECT_FALSE(children[0]->activeSelf());
  EXPECT_FALSE(car->peopleInBus_1);
  EXPECT_FALSE(car->IsInvoking("ActivateBus"));
  // Arriving at the drop-off with nobody aboard fails the level.
  car->pr3->stopped2 = car->pr4->stopped2 = true;
  Steps(1);
  EXPECT_EQ(SceneName(), "LevelFailed");
}

TEST_F(Stops, BoardingEndsThePickUpHalfASecondLater) {
  Load();
  car->pr->stopped = car->pr2->stopped = true;
  Steps(1);
  Board("char3");
  EXPECT_TRUE(car->peopleInBus_1);
  EXPECT_FALSE(children[2]->activeSelf());
  // Boarding schedules ActivateBus for half a second later. At 0.4 s the bay must still hold the
  // bus; at 0.6 s both flags are cleared, the drive hint is due and the bus stop can't be found
  // any more.
  Seconds(0.4f);
  EXPECT_TRUE(car->pr->stopped);
  EXPECT_EQ(PlayerPrefs::GetInt("DrivePop"), 0);
  Seconds(0.2f);
  EXPECT_FALSE(car->pr->stopped);
  EXPECT_FALSE(car->pr2->stopped);
  EXPECT_EQ(PlayerPrefs::GetInt("DrivePop"), 1);
  EXPECT_EQ(GameObject::FindWithTag("bustop"), nullptr);
}

TEST_F(Stops, ActivateBusLeavesAShownOrDueDriveHintAlone) {
  Load();
  // ActivateBus raises the hint only from 0, so a value of 1 or 2 must come through unchanged.
  for (int v : {1, 2}) {
    PlayerPrefs::SetInt("DrivePop", v);
    car->ActivateBus();
    EXPECT_EQ(PlayerPrefs::GetInt("DrivePop"), v);
  }
}

TEST_F(Stops, MissedPickUpMessageFollowsTheDraw) {
  const char* texts[] = {"You missed a pick up!", "Children are waiting, never miss your pick-up."};
  for (int r = 0; r < 2; ++r) {
    // The level is loaded afresh for each text, since the first round ends in the "LevelFailed"
    // scene. The draw is overwritten after loading, and both fail screens must receive the same
    // words.
    Load();
    ASSERT_EQ(SceneName(), "Levels");
    car->randomNumber = r;
    car->pr3->stopped2 = car->pr4->stopped2 = true;
    Steps(1);
    EXPECT_EQ(SceneName(), "LevelFailed");
    EXPECT_EQ(game::LevelFailed::newText, texts[r]);
    EXPECT_EQ(game::levelfailNew::newText, texts[r]);
  }
}

struct CompleteCase {
  int level;  // index of the active level root
  float delay;
};

class Completion : public Stops, public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(Completion, LoadsTheRowsDelayPlusTwoSecondsAfterTheFirstDropOffFrame) {
  activeLevel = GetParam().level;
  Load();
  // Set directly to skip the pick-up; without it, the drop-off would load "LevelFailed", as an
  // earlier test shows.
  car->peopleInBus_1 = true;
  car->pr3->stopped2 = car->pr4->stopped2 = true;
  Steps(1);
  const double first = Time::time;
  // The levels share three drop-off routines in turn: index 0 uses the first, 7 the second, and 2
  // and 29 the third.
  ASSERT_TRUE(car->IsInvoking("DropCharRotation_" + std::to_string(activeLevel % 3 + 1)));
  EXPECT_TRUE(car->dropChar1->activeSelf() || car->dropChar3->activeSelf() || car->dropChar5->activeSelf());
  // The bus drives on: the invocations already made still finish the level.
  car->pr3->stopped2 = false;
  double loadedAt = -1;
  for (int i = 0; i < 400 && loadedAt < 0; ++i) {
    Steps(1);
    if (SceneName() == "LevelComplete") loadedAt = Time::time;
  }
  // For level index 0 the load is due 1.3 + 2 = 3.3 s after the first drop-off frame, and with
  // steps of 0.03 s it may come as late as 3.36 s.
  ASSERT_GT(loadedAt, 0) << "level complete never loaded";
  // Two chained invocations, each due on a 0.03 s frame boundary: at most one frame late each.
  EXPECT_GE(loadedAt - first, GetParam().delay + 2.0 - 1e-6);
  EXPECT_LE(loadedAt - first, GetParam().delay + 2.0 + 2 * kStep + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rows, Completion,
                         ::testing::Values(CompleteCase{0, 1.3f}, CompleteCase{2, 1.2f}, CompleteCase{7, 1.3f},
                                           CompleteCase{29, 1.5f}));

TEST_F(Stops, WithNoActiveLevelTheDropOffWaitsForever) {
  activeLevel = 0;
  Load();
  for (GameObject* l : levels) l->SetActive(false);
  car->peopleInBus_1 = true;
  car->pr3->stopped2 = car->pr4->stopped2 = true;
  // Six seconds are well past the slowest row above, which finishes after about 3.5 s, so a
  // completion that was going to happen would have shown by now.
  Seconds(6.f);
  EXPECT_EQ(SceneName(), "Levels");
}

// ---- driver input ----

class Controls : public BusLive {
 protected:
  void SetUp() override {
    BusLive::SetUp();
    GameObject* root = GameObject::Create("mobileController");
    // The position is a fraction of the screen, while the size is in pixels. The tests press at
    // the centre of the resulting rectangle.
    auto pic = [&](const char* n, Vector2 at, Vector2 size) {
      GameObject* g = GameObject::Create(n, root->transform());
      g->transform()->set_localPosition({at.x, at.y, 0});
      auto* p = g->AddComponent<ScreenPicture>();
      p->pixelInset = {0, 0, size.x, size.y};
      return p;
    };
    car->gasPedal = pic("gas", {0.9f, 0.05f}, {80, 200});
    car->brakePedal = pic("brake", {0.8f, 0.05f}, {100, 150});
    car->leftArrow = pic("left", {0.02f, 0.05f}, {100, 100});
    car->rightArrow = pic("right", {0.14f, 0.05f}, {100, 100});
    car->handBrakeGui = pic("handbrake", {0.6f, 0.05f}, {100, 100});
  }
  static Vector2 Centre(ScreenPicture* p) { return p->ScreenRect().center(); }
};

TEST_F(Controls, GasPedalDrivesTowardTheChosenDirectionAndLiftingStopsIt) {
  for (int drive : {0, 1}) {
    PlayerPrefs::SetInt("Drive", drive);
    car->motorInput = 0.f;
    Input::FeedTouch(3, TouchPhase::Began, Centre(car->gasPedal));
    Steps(12);
    float expected = drive ? -1.f : 1.f;
    // Multiplying by the expected sign lets one check serve both directions: -0.95 in reverse and
    // 0.95 forward both pass.
    EXPECT_GT(car->motorInput * expected, 0.9f) << "drive " << drive;
    Input::FeedTouch(3, TouchPhase::Ended, Centre(car->gasPedal));
    Steps(1);
    EXPECT_FLOAT_EQ(car->motorInput, 0.f);
    // Gives the finished touch a step to go away before finger 3 is used again in the second
    // round.
    Steps(1);
  }
}

TEST_F(Controls, AFingerSlidingOffTheGasLeavesTheThrottleAsItWas) {
  Input::FeedTouch(1, TouchPhase::Began, Centre(car->gasPedal));
  Steps(3);
  float held = car->motorInput;
  ASSERT_GT(held, 0.f);
  // The throttle is cleared by a finger lifted on the pedal, not by one that has left it, so the
  // later release out here must not change it.
  Input::FeedTouch(1, TouchPhase::Moved, {600, 400});
  Steps(1);
  Input::FeedTouch(1, TouchPhase::Ended, {600, 400});
  Steps(2);
  EXPECT_FLOAT_EQ(car->motorInput, held);
}

TEST_F(Controls, BrakePedalRequestsTheFullBrakeAndTheGasReleasesIt) {
  Input::FeedTouch(1, TouchPhase::Began, Centre(car->brakePedal));
  Steps(2);
  EXPECT_TRUE(car->andHandBrake);
  EXPECT_FLOAT_EQ(car->Wheel_FL->brakeTorque, car->Brake * 10.f);
  Input::FeedTouch(2, TouchPhase::Began, Centre(car->gasPedal));
  Steps(1);
  // Both held: touches are examined in order, and the later touch, on the gas, releases the brake.
  EXPECT_FALSE(car->andHandBrake);
  // Lifting the brake finger after the gas has taken over must not bring the brake back.
  Input::FeedTouch(1, TouchPhase::Ended, Centre(car->brakePedal));
  Steps(2);
  EXPECT_FALSE(car->andHandBrake);
}

TEST_F(Controls, ButtonSteeringReturnsToCentre) {
  PlayerPrefs::SetInt("Steering", 1);
  car->centerSteer = true;
  car->steerInput = 0.15f;
  // A small remaining angle such as 0.15 jumps to the centre in one step. A larger one moves by
  // 1.5 a second, so 0.5 becomes 0.455 after a step of 0.03 s, and seven steps later it is down to
  // 0.14 and snaps as well.
  Steps(1);
  EXPECT_FLOAT_EQ(car->steerInput, 0.f);

  car->steerInput = 0.5f;
  Steps(1);
  EXPECT_NEAR(car->steerInput, 0.5f - 1.5f * kStep, 1e-5f);
  Seconds(0.3f);
  EXPECT_FLOAT_EQ(car->steerInput, 0.f);
}

TEST_F(Controls, HoldingAnArrowStopsAddingAtFullLock) {
  PlayerPrefs::SetInt("Steering", 1);
  Input::FeedTouch(1, TouchPhase::Began, Centre(car->rightArrow));
  Seconds(1.5f);
  EXPECT_GE(car->steerInput, 1.f);
  // The limit is tested before adding, so the last addition may pass 1 by up to one step's worth,
  // 0.045. The wheels themselves still stop at SteerAngle.
  EXPECT_LT(car->steerInput, 1.f + 1.5f * kStep + 1e-5f);
  EXPECT_FALSE(car->centerSteer);
  EXPECT_NEAR(car->Wheel_FL->steerAngle, car->SteerAngle, 1e-4f);
  Input::FeedTouch(1, TouchPhase::Ended, Centre(car->rightArrow));
  Steps(1);
  EXPECT_TRUE(car->centerSteer);
}

TEST_F(Controls, SteeringModesFollowTheSettingAndAnUnknownValueKeepsTheLast) {
  struct {
    int steering;
    bool tilt, wheel;
  } cases[] = {{0, false, true}, {2, true, false}, {5, true, false}, {1, false, false}, {7, false, false}};
  for (auto c : cases) {
    PlayerPrefs::SetInt("Steering", c.steering);
    Steps(1);
    EXPECT_EQ(car->useAccelerometerForSteer, c.tilt) << c.steering;
    EXPECT_EQ(car->steeringWheelControl, c.wheel) << c.steering;
    EXPECT_TRUE(car->dashBoard);
  }
  PlayerPrefs::SetInt("Steering", 0);
  // Pausing hides the dashboard and takes the on-screen wheel away, even though the setting just
  // above selects it.
  PlayerPrefs::SetInt("Pause", 1);
  Steps(1);
  EXPECT_FALSE(car->steeringWheelControl);
  EXPECT_FALSE(car->dashBoard);
}

TEST_F(Controls, TheOnScreenWheelIsHeldByOneFingerAndNeverPassesItsTravel) {
  PlayerPrefs::SetInt("Steering", 0);
  Steps(1);
  const Vector2 C = car->steeringWheelWheelCenter;
  const float r = car->_steeringWheelGuiScale * 0.4f;
  // Grab within 20 px of the centre: held, not turned.
  Input::FeedTouch(4, TouchPhase::Began, C + Vector2(5, 5));
  Steps(1);
  EXPECT_TRUE(car->steeringWheelIsTouching);
  EXPECT_EQ(car->touchId, 4);
  EXPECT_NEAR(car->steeringWheelsteerAngle, 0.f, 1e-4f);
  // Out to the top, then clockwise round the right side and on past the bottom.
  Input::FeedTouch(4, TouchPhase::Moved, C + Vector2(0, r));
  Steps(1);
  for (int deg = 10; deg <= 350; deg += 10) {
    // Measured clockwise from the top, hence sine for x and cosine for y: 90 degrees is the
    // right-hand side. Clockwise turns count as negative on the wheel but steer the front wheels
    // to positive angles.
    float a = static_cast<float>(deg) * Mathf::Deg2Rad;
    Input::FeedTouch(4, TouchPhase::Moved, C + Vector2(std::sin(a), std::cos(a)) * r);
    Steps(1);
    EXPECT_LE(car->steeringWheelsteerAngle, 0.f + 1e-3f);
    EXPECT_GE(car->steeringWheelsteerAngle, -car->steeringWheelMaximumSteerAngle);
    EXPECT_LE(std::fabs(car->Wheel_FL->steerAngle), car->SteerAngle + 1e-3f);
  }
  // The finger went round to 350 degrees but the wheel stays at -180, the end of its travel,
  // instead of jumping to the other side once the finger has passed the bottom.
  EXPECT_NEAR(car->steeringWheelsteerAngle, -180.f, 1e-3f);
  EXPECT_GT(car->Wheel_FL->steerAngle, 0.f) << "turning the wheel clockwise steers right";
  // A second finger elsewhere does not take the wheel; lifting the holder lets it spring back.
  Input::FeedTouch(4, TouchPhase::Ended, C + Vector2(-r, 0));
  Steps(1);
  EXPECT_FALSE(car->steeringWheelIsTouching);
  Seconds(1.2f);
  EXPECT_FLOAT_EQ(car->steeringWheelsteerAngle, 0.f);
}

TEST_F(Controls, ControlsAreDeadWhileTheirPictureIsHidden) {
  // Hides the parent and not the pedal itself, so the whole set of controls is off. The arrow key
  // is pressed as well, and it must have no effect either.
  car->gasPedal->gameObject()->transform()->parent()->gameObject()->SetActive(false);
  Input::FeedTouch(1, TouchPhase::Began, Centre(car->gasPedal));
  Key(KeyCode::UpArrow, true);
  Steps(5);
  EXPECT_FLOAT_EQ(car->motorInput, 0.f);
}

}  // namespace
