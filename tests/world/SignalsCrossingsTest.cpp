// Traffic signals and railway crossings as the level builder places them: only the bus turns a
// light red or starts a train, the red phase and its blockers, the warning after running a red
// light, the train's pace per weather, and a crossing that fires once per level load.
#include "tests/world/WorldFixture.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/ScreenElements.h"
#include "game/world/SignalOn.h"
#include "game/world/TrainMovement.h"
#include "game/world/WorldProps.h"

using namespace engine;
using game::SignalOn;
using game::TrainMovement;

namespace {

// Drives the signals and crossings by moving objects into their trigger volumes and stepping the
// game clock. A test loads a level, parks the bus at Far so that nothing is set off, checks that a
// traffic car has no effect, then puts the bus on the trigger and compares lights, blockers, gates
// and train at chosen times. Put only moves an object, so at least one frame has to run before the
// entry or exit shows. Times are taken after that frame, and checks just before and just after a
// deadline pin down its length.
class SignalsAndCrossings : public WorldFixture {
 protected:
  // Level n with the career theme that gives the wanted "SkyBox" (the set-up steps the cycle once).
  void LoadLevel(int n, int sky = 2) {
    SetPref("FreeRide", 0);
    SetPref("SelectLevel", n);
    // The load adds one to the stored theme and wraps after 3, so the value stored is the one
    // before the wanted sky: 1 for sky 2, and 3 for sky 0.
    SetPref("RandomTheme", sky == 0 ? 3 : sky - 1);
    Load();
    ASSERT_EQ(Pref("SkyBox"), sky);
  }
  GameObject* Objs(int n) const { return parts.levelObjs[static_cast<size_t>(n - 1)]; }
  // A traffic car: a kinematic box tagged as the cars are.
  GameObject* Car(Vector3 at) {
    GameObject* g = GameObject::Create("TrafficCar");
    g->tag = "AI_1";
    auto* rb = g->AddComponent<Rigidbody>();
    // Kinematic and weightless, so the car stays exactly where Put leaves it while still having a
    // body for triggers to notice.
    rb->isKinematic = true;
    rb->useGravity = false;
    g->AddComponent<BoxCollider>()->set_size({1.8f, 1.5f, 4.3f});
    g->transform()->set_position(at);
    return g;
  }
  static void Put(GameObject* g, Vector3 at) { g->transform()->set_position(at); }
  // 200 m below the origin, clear of the triggers under test, so moving an object here also counts
  // as leaving one.
  static Vector3 Far() { return {0.f, -200.f, 0.f}; }
  static bool On(GameObject* g) { return g && g->activeInHierarchy(); }
  // Runs frames of 0.05 s until `seconds` of game time have passed since `since`.
  void Until(double since, double seconds) {
    while (Time::time < since + seconds - 1e-6) Frames(1);
  }
  // True only for an active object with a box that is not a trigger; a null object or a missing
  // box gives false, so a missing blocker fails the check instead of crashing.
  static bool Solid(GameObject* g) {
    auto* c = g ? g->GetComponent<BoxCollider>() : nullptr;
    return c && On(g) && !c->isTrigger();
  }
};

// Reds and greens must be exact opposites, so a phase that switches only one of the groups fails.
// The trace adds the game time, which tells apart the several calls in one test.
void ExpectLights(const SignalOn& s, bool red) {
  SCOPED_TRACE("at " + std::to_string(Time::time));
  EXPECT_EQ(s.redLight_1->activeSelf(), red);
  EXPECT_EQ(s.redLight_2->activeSelf(), red);
  for (GameObject* g : {s.greenLight_1, s.greenLight_2, s.greenLight_3, s.greenLight_4}) EXPECT_EQ(g->activeSelf(), !red);
}

TEST_F(SignalsAndCrossings, EveryLevelsSignalsAndCrossingsArePlacedFromItsData) {
  for (size_t i = 0; i < Data()->levels.size(); ++i) {
    const game::LevelData& L = Data()->levels[i];
    // A failed ASSERT inside LoadLevel returns only from that helper. This wrapper stops the test
    // as well, so nothing below runs on a level that did not load.
    ASSERT_NO_FATAL_FAILURE(LoadLevel(L.number));
    GameObject* objs = parts.levelObjs[i];
    auto signals = objs->GetComponentsInChildren<SignalOn>(true);
    auto crossings = objs->GetComponentsInChildren<TrainMovement>(true);
    ASSERT_EQ(signals.size(), L.signals.size()) << "level " << L.number;
    ASSERT_EQ(crossings.size(), L.crossings.size()) << "level " << L.number;
    // Signals are matched with the data by position in the list, so the builder has to create them
    // in the data's order.
    for (size_t k = 0; k < signals.size(); ++k) {
      EXPECT_LT(Vec::Distance(signals[k]->transform()->position(), L.signals[k].approach.centre), 0.01f);
      ASSERT_NE(signals[k]->colliders, nullptr);
      EXPECT_LT(Vec::Distance(signals[k]->colliders->transform()->position(), L.signals[k].blockers.centre), 0.01f);
      EXPECT_NE(signals[k]->colliders->GetComponent<game::hitSignal>(), nullptr);
    }
    for (TrainMovement* c : crossings) {
      for (GameObject* g : {c->train, c->gate_1, c->gate_2, c->redLight_1, c->redLight_2, c->greenLight_1,
                            c->greenLight_2, c->downRedLite_1, c->downRedLite_2, c->downGreenLite_1, c->downGreenLite_2})
        ASSERT_NE(g, nullptr) << "level " << L.number;
      EXPECT_GE(c->train->transform()->childCount(), 4) << "an engine and carriages";
    }
  }
  SetPref("FreeRide", 1);
  Load();
  // Makes sure there is something to count, since the comparison below would also hold for 0 and
  // 0.
  EXPECT_FALSE(Data()->freeRide.signals.empty());
  EXPECT_EQ(parts.freeRide->GetComponentsInChildren<SignalOn>(true).size(), Data()->freeRide.signals.size());
}

TEST_F(SignalsAndCrossings, OnlyTheBusTurnsTheLightRedForFiveSecondsWithTheBlockersAcrossTheLane) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(3));
  SignalOn* s = Objs(3)->GetComponentInChildren<SignalOn>();
  ASSERT_NE(s, nullptr);
  Put(bus, Far());
  Frames(1);
  ExpectLights(*s, false);
  EXPECT_FALSE(On(s->colliders)) << "no blockers while green";

  GameObject* car = Car(s->transform()->position());
  // Ten frames are half a second inside the volume, so a late reaction to traffic would show too.
  Frames(10);
  ExpectLights(*s, false);
  EXPECT_FALSE(On(s->colliders)) << "traffic does not turn the light red";
  Put(car, Far());

  Put(bus, s->transform()->position());
  Frames(1);
  // Taken after the frame in which the bus entered, so the five seconds are measured from the
  // moment the light changed.
  const double red = Time::time;
  ExpectLights(*s, true);
  EXPECT_TRUE(Solid(s->colliders)) << "solid blockers while red";
  Until(red, 4.9);
  ExpectLights(*s, true);
  // One frame past the five seconds, which leaves the timer a frame to fire; with the check at 4.9
  // the end is held to within 0.15 s.
  Until(red, 5.05);
  ExpectLights(*s, false);
  EXPECT_FALSE(On(s->colliders)) << "the blockers go with the red";
}

TEST_F(SignalsAndCrossings, ASecondEntryRestartsTheRedPhaseWhileTheFirstStillEndsItsOwn) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(3));
  SignalOn* s = Objs(3)->GetComponentInChildren<SignalOn>();
  Vector3 in = s->transform()->position();
  Put(bus, in);
  Frames(1);
  const double first = Time::time;
  // Out and in again within the phase: the light stays red, and the first entry's timers still
  // end the phase 5 s after it.
  Put(bus, Far());
  // The second entry comes one second after the first, so its own timers fall due at about 6 s.
  Until(first, 1.0);
  Put(bus, in);
  Until(first, 2.0);
  ExpectLights(*s, true);
  // The light is green here although the second entry's timers are still pending: a new entry does
  // not cancel the earlier ones.
  Until(first, 5.05);
  ExpectLights(*s, false);
  EXPECT_FALSE(On(s->colliders));
  // Once the second entry's own pair has run too, a new entry starts a new red phase of 5 seconds.
  Put(bus, Far());
  // Waits past the second entry's timers at about 6 s. If one were left over, it would cut the
  // next red phase short and the check at 4.9 s would fail.
  Until(first, 7.0);
  ExpectLights(*s, false);
  EXPECT_FALSE(s->IsInvoking("GreenLightsOn"));
  Put(bus, in);
  Frames(1);
  const double second = Time::time;
  ExpectLights(*s, true);
  EXPECT_TRUE(Solid(s->colliders));
  Until(second, 4.9);
  ExpectLights(*s, true);
  Until(second, 5.05);
  ExpectLights(*s, false);
}

TEST_F(SignalsAndCrossings, RunningTheRedShowsTheWarningForTwoSecondsFromTheFirstKnock) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(3));
  SignalOn* s = Objs(3)->GetComponentInChildren<SignalOn>();
  auto hits = Objs(3)->GetComponentsInChildren<game::hitSignal>(true);
  ASSERT_FALSE(hits.empty());
  GameObject* pop = hits[0]->signalPop;
  ASSERT_NE(pop, nullptr);
  EXPECT_FALSE(On(pop)) << "hidden at the start";
  Put(bus, s->transform()->position());
  Frames(1);
  ASSERT_TRUE(Solid(s->colliders));
  EXPECT_FALSE(On(pop));

  // A bus body that runs into the stop line's blocker, twice, a second apart.
  Transform* block = s->colliders->transform();
  Vector3 fwd = block->forward();
  // A body moved by velocity, unlike the bus that is placed by hand, so that it meets the blocker
  // in a real collision. The Player tag makes it count as the bus.
  GameObject* runner = GameObject::Create("RunningBus");
  runner->tag = "Player";
  auto* rb = runner->AddComponent<Rigidbody>();
  rb->mass = 8000.f;
  rb->useGravity = false;
  runner->AddComponent<BoxCollider>()->set_size({2.2f, 1.2f, 4.f});
  // Starts 4 m short of the blocker at 6 m/s. The box reaches 2 m ahead of its centre, so at most
  // 2 m are left and contact comes within about a third of a second.
  auto launch = [&] {
    runner->transform()->set_position(block->position() - fwd * 4.f);
    runner->transform()->set_rotation(block->rotation());
    rb->set_velocity(fwd * 6.f);
  };
  launch();
  double knock = -1;
  // Gives up after 40 frames, or 2 s. With the 2.06 s that follow the knock, the test stays inside
  // the five seconds in which the blocker is solid.
  for (int i = 0; i < 40 && knock < 0; ++i) {
    Frames(1);
    if (On(pop)) knock = Time::time;
  }
  ASSERT_GE(knock, 0) << "the warning shows when the bus runs into the blocker";
  const auto* pic = pop->GetComponent<ScreenPicture>();
  // The picture is laid out for a 1280 by 800 screen and scales with the real one, each side on
  // its own: at 640 pixels wide it would be 298 wide.
  EXPECT_NEAR(pic->pixelInset.width, 596.f / 1280.f * static_cast<float>(Screen::width), 0.5f);
  EXPECT_NEAR(pic->pixelInset.height, 176.f / 800.f * static_cast<float>(Screen::height), 0.5f);
  Until(knock, 1.0);
  // This knock lands at about 1.3 s. If it restarted the two seconds, the warning would still be
  // up at the last check.
  launch();
  Until(knock, 1.9);
  EXPECT_TRUE(On(pop));
  Until(knock, 2.06);
  EXPECT_FALSE(On(pop)) << "a second knock does not stretch the warning";
  EXPECT_EQ(Pref("Health"), 0) << "the warning costs nothing";
}

struct TrainCase {
  int sky;
  float perFrame;
};

class TrainPace : public SignalsAndCrossings, public ::testing::WithParamInterface<TrainCase> {};

TEST_P(TrainPace, TheTrainAdvancesAFixedStepEachFrameByTheWeather) {
  const TrainCase c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LoadLevel(4, c.sky));
  TrainMovement* t = Objs(4)->GetComponentInChildren<TrainMovement>();
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->newTrainPos, c.perFrame);
  EXPECT_FLOAT_EQ(TrainMovement::AdvanceFor(c.sky), c.perFrame);
  Put(bus, t->transform()->position());
  Frames(1);
  ASSERT_TRUE(t->isTrainMoved);
  Vector3 from = t->train->transform()->position();
  Frames(10);
  Vector3 moved = t->train->transform()->position() - from;
  // The step is per frame, not per second: with sky 1 ten frames give 25 m along z, and there is
  // no sideways drift.
  EXPECT_NEAR(moved.z, 10.f * c.perFrame, 1e-3f);
  EXPECT_NEAR(moved.x, 0.f, 1e-4f);
  // Paused, the train stands too.
  Time::timeScale = 0.f;
  // With the time scale at 0 frames still run, so a step taken without regard to the pause would
  // show up as movement.
  Vector3 paused = t->train->transform()->position();
  Frames(20);
  EXPECT_LT(Vec::Distance(t->train->transform()->position(), paused), 1e-4f);
  Time::timeScale = 1.f;
  // To the end of the run: carriages past the end of the line have gone into the tunnel.
  Frames(300);
  const float lineEnd = Data()->town.rail.points.back().z;
  int hidden = 0;
  for (Transform* car : t->train->transform()->children()) {
    auto* r = car->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    // The centre decides, so a carriage straddling the end of the line counts as outside once its
    // middle has passed it.
    bool onLine = r->bounds().center.z < lineEnd;
    EXPECT_EQ(r->enabled(), onLine) << car->gameObject()->name;
    hidden += onLine ? 0 : 1;
  }
  // Only the pace of 2.5 is required to get that far; for the other weathers the loop above checks
  // the rule without demanding a hidden carriage.
  if (c.sky == 1) {
    EXPECT_GT(hidden, 0) << "the fastest train runs into the far tunnel";
  }
}

INSTANTIATE_TEST_SUITE_P(Weathers, TrainPace,
                         ::testing::Values(TrainCase{0, 2.0f}, TrainCase{1, 2.5f}, TrainCase{2, 1.5f}, TrainCase{3, 1.5f}));

TEST_F(SignalsAndCrossings, TheCrossingClosesForTheTrainOnceAndThenStaysOpen) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(4));
  TrainMovement* t = Objs(4)->GetComponentInChildren<TrainMovement>();
  ASSERT_NE(t, nullptr);
  auto blocks = t->transform()->parent()->gameObject()->GetComponentsInChildren<game::BarrierBlock>();
  ASSERT_EQ(blocks.size(), 2u);
  Put(bus, Far());
  Frames(1);
  // Idle: barriers up, red lamps as built, green lamps off, nothing across the lane.
  for (GameObject* g : {t->greenLight_1, t->greenLight_2, t->downGreenLite_1, t->downGreenLite_2}) EXPECT_FALSE(On(g));
  for (GameObject* g : {t->redLight_1, t->redLight_2, t->downRedLite_1, t->downRedLite_2}) EXPECT_TRUE(On(g));
  for (auto* b : blocks) EXPECT_FALSE(On(b->blocker));
  // Height above the hinge of a point 3.5 m out along the arm: 0 when the arm lies level and 3.5
  // when it stands upright. The limit of 2.5 used below means raised by about 46 degrees or more.
  auto tipHeight = [](GameObject* gate) {
    return gate->transform()->TransformPoint({3.5f, 0.f, 0.f}).y - gate->transform()->position().y;
  };
  EXPECT_GT(tipHeight(t->gate_1), 2.5f) << "raised arms point up, not into the road";
  EXPECT_GT(tipHeight(t->gate_2), 2.5f);

  // Traffic does not start the train.
  GameObject* car = Car(t->transform()->position());
  Frames(10);
  EXPECT_FALSE(t->isTrainMoved);
  // Read after the car's ten frames and before the bus arrives, so it is the resting place from
  // which the run's length is measured.
  Vector3 trainAt = t->train->transform()->position();
  Put(car, Far());

  Put(bus, t->transform()->position());
  Frames(1);
  const double start = Time::time;
  ASSERT_TRUE(t->isTrainMoved);
  EXPECT_LT(Quat::Angle(t->gate_1->transform()->localRotation(), Quat::Euler(0.f, 90.f, 0.f)), 0.01f);
  EXPECT_LT(Quat::Angle(t->gate_2->transform()->localRotation(), Quat::Euler(0.f, 270.f, 0.f)), 0.01f);
  EXPECT_NEAR(tipHeight(t->gate_1), 0.f, 0.01f) << "lowered arms lie level across the lane";
  for (auto* b : blocks) EXPECT_TRUE(Solid(b->blocker)) << "solid across the lane while the barriers are down";

  // In again while the train runs: nothing changes, the run still ends 15 s after the start.
  Put(bus, Far());
  // Leaves and enters again 3 s into the run. If this restarted the 15 s, the gates would open at
  // about 18 s and the check at 15.06 s would fail.
  Until(start, 3.0);
  Put(bus, t->transform()->position());
  Until(start, 14.9);
  EXPECT_TRUE(t->isTrainMoved);
  EXPECT_FALSE(t->isGatesOpened);
  for (auto* b : blocks) EXPECT_TRUE(Solid(b->blocker));
  Until(start, 15.06);
  EXPECT_TRUE(t->isGatesOpened);
  EXPECT_FALSE(t->isTrainMoved);
  // Lets one more frame pass after the stop, so the position read next is final and can be
  // compared again at the end.
  Frames(1);
  Vector3 stoppedAt = t->train->transform()->position();
  // 15 s at 0.05 s a frame is 300 steps, and ten are allowed as slack. At this weather's 1.5 a
  // step, the train must cover more than 435 m.
  EXPECT_GT(stoppedAt.z - trainAt.z, 290.f * t->newTrainPos);
  // Opening: greens on, reds off, the arms swing up and the lane clears.
  Until(start, 18.0);
  for (GameObject* g : {t->greenLight_1, t->greenLight_2, t->downGreenLite_1, t->downGreenLite_2}) EXPECT_TRUE(On(g));
  for (GameObject* g : {t->redLight_1, t->redLight_2, t->downRedLite_1, t->downRedLite_2}) EXPECT_FALSE(On(g));
  EXPECT_GT(tipHeight(t->gate_1), 2.5f);
  EXPECT_GT(tipHeight(t->gate_2), 2.5f);
  for (auto* b : blocks) EXPECT_FALSE(On(b->blocker));

  // After the run: the crossing does not fire again this load.
  Put(bus, Far());
  // Time away from the trigger, so that the return below is a fresh entry and not a continued
  // stay.
  Frames(2);
  Put(bus, t->transform()->position());
  Frames(20);
  EXPECT_FALSE(t->isTrainMoved);
  EXPECT_GT(tipHeight(t->gate_1), 2.5f);
  EXPECT_LT(Vec::Distance(t->train->transform()->position(), stoppedAt), 1e-3f);
}

TEST_F(SignalsAndCrossings, TheFootpathGatesCloseForTheTrainAndOpenAfterIt) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(4));
  TrainMovement* t = Objs(4)->GetComponentInChildren<TrainMovement>();
  auto* open = t->GetComponent<game::OpenGate>();
  ASSERT_NE(open, nullptr);
  ASSERT_NE(open->gateAnim, nullptr);
  auto* gates = open->gateAnim->GetComponent<game::FootGates>();
  ASSERT_EQ(gates->leaves.size(), 4u);
  // Compares each leaf's turn with its own open or closed angle. DeltaAngle takes the short way
  // round, so 359.5 and 0 count as half a degree apart. One leaf more than a degree off fails the
  // whole set.
  auto allAt = [&](bool closed) {
    for (const auto& l : gates->leaves) {
      float want = closed ? l.closedYaw : l.openYaw;
      if (std::fabs(Mathf::DeltaAngle(l.leaf->localEulerAngles().y, want)) > 1.f) return false;
    }
    return true;
  };
  Put(bus, Far());
  Frames(1);
  // The animator is off until the bus arrives, so its enabled state shows whether the gates have
  // been set going.
  EXPECT_FALSE(open->gateAnim->enabled());
  EXPECT_TRUE(allAt(false));
  GameObject* car = Car(t->transform()->position());
  Frames(5);
  EXPECT_FALSE(open->gateAnim->enabled()) << "traffic does not close the footpaths";
  Put(car, Far());
  Put(bus, t->transform()->position());
  Frames(1);
  EXPECT_TRUE(open->gateAnim->enabled());
  // 30 frames, or 1.5 s, are enough for the leaves to shut; the 300 after that carry the clock
  // past the train's 15 s run.
  Frames(30);
  EXPECT_TRUE(allAt(true)) << "shut while the train comes";
  Frames(300);
  EXPECT_TRUE(allAt(false)) << "open again after it";
}

TEST_F(SignalsAndCrossings, TheChildrenCheerWhenTheBusPullsInToTheirStop) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(2));
  GameObject* cheer = parts.levels[1]->transform()->Find("PickUpCheer")->gameObject();
  auto* voices = cheer->GetComponent<game::TriggerSound>();
  ASSERT_NE(voices, nullptr);
  ASSERT_NE(voices->triggerAudioSource, nullptr);
  EXPECT_EQ(voices->triggerAudioSource->clip, voices->triggerSound);
  // The bus is sent away first so that its arrival further down is a real entry into the volume,
  // whatever its starting place.
  Put(bus, Far());
  Frames(2);
  EXPECT_FALSE(voices->triggerAudioSource->isPlaying()) << "silent until the bus comes";
  GameObject* car = Car(cheer->transform()->position());
  Frames(2);
  EXPECT_FALSE(voices->triggerAudioSource->isPlaying()) << "traffic does not set them off";
  Put(car, Far());
  Put(bus, cheer->transform()->position());
  Frames(1);
  EXPECT_TRUE(voices->triggerAudioSource->isPlaying());
}

TEST_F(SignalsAndCrossings, TheStandingChildrenStartTheirIdleMotionASecondIn) {
  ASSERT_NO_FATAL_FAILURE(LoadLevel(2));
  std::vector<Animator*> idle;
  for (const char* name : {"G1", "G2", "B1", "B2"}) {
    Transform* t = parts.levels[1]->transform()->Find(std::string("PickUpGroup/Cast/") + name);
    // The cast may hang under the pick-up group or directly under the level, so the second path is
    // tried when the first finds nothing.
    if (!t) t = parts.levels[1]->transform()->Find(std::string("Cast/") + name);
    ASSERT_NE(t, nullptr) << name;
    ASSERT_NE(t->GetComponent<game::AnimationOnNOff>(), nullptr) << name;
    // The draw hides some of the figures, and only those on show are expected to start moving.
    if (t->gameObject()->activeInHierarchy()) idle.push_back(t->GetComponent<Animator>());
  }
  // With an empty list the loops below would pass without checking anything.
  ASSERT_FALSE(idle.empty()) << "the cast shows some of them";
  const double start = Time::time;
  for (Animator* a : idle) EXPECT_FALSE(a->enabled());
  // The checks at 0.95 and 1.05 s stand one frame either side of the second, so an animator
  // switched on early or late is caught.
  Until(start, 0.95);
  for (Animator* a : idle) EXPECT_FALSE(a->enabled());
  Until(start, 1.05);
  for (Animator* a : idle) EXPECT_TRUE(a->enabled());
}

}  // namespace
