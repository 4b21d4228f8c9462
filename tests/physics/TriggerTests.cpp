// Triggers and collision callbacks.
#include "PhysicsTestSupport.h"

namespace physics_test {

enum class Mover { SlowBody, FastBody, MovedByTransform, KinematicBody, ChildOfBody };

struct CrossCase {
  const char* name;
  Mover mover;
};

class TriggerCrossing : public PhysicsFixture, public ::testing::WithParamInterface<CrossCase> {};

// Sends a collider through a trigger from z = -4 and expects one enter and one exit on both sides,
// whatever moves it. The exact logs also catch repeated or swapped events.
TEST_P(TriggerCrossing, EnterAndExitOnceEach) {
  GameObject* zone = Box("Zone", {0, 1, 0}, {2, 2, 0.5f}, true);
  auto* zoneLog = zone->AddComponent<Recorder>();
  GameObject* mover = GameObject::Create("Mover");
  mover->transform()->set_position({0, 1, -4});
  Recorder* moverLog = nullptr;
  // Doubles as a switch for the loop below: left null, the test moves the transform itself. The
  // kinematic case therefore does not store its body here.
  Rigidbody* rb = nullptr;
  // At 0.15 m a frame, 100 frames cover 15 m and end at z = 11; the slow body covers 3 m/s times 3
  // s = 9 m and ends near 5. Both are past the 4 checked after the loop.
  Vector3 step{0, 0, 0.15f};  // per frame for transform-driven movers
  switch (GetParam().mover) {
    case Mover::SlowBody:
    // The fast body goes from -4 to about 5 in its first step, so no step ends inside the zone and
    // the crossing has to be found along the path.
    case Mover::FastBody:
      mover->AddComponent<SphereCollider>()->set_radius(0.25f);
      rb = mover->AddComponent<Rigidbody>();
      rb->useGravity = false;
      // 3 m/s, or 300 m/s: 9 m per step, over the zone and out the other side in one step.
      rb->set_velocity({0, 0, GetParam().mover == Mover::FastBody ? 300.f : 3.f});
      moverLog = mover->AddComponent<Recorder>();
      break;
    case Mover::MovedByTransform:
      mover->AddComponent<SphereCollider>()->set_radius(0.25f);
      moverLog = mover->AddComponent<Recorder>();
      break;
    case Mover::KinematicBody:
      mover->AddComponent<SphereCollider>()->set_radius(0.25f);
      mover->AddComponent<Rigidbody>()->isKinematic = true;
      moverLog = mover->AddComponent<Recorder>();
      break;
    case Mover::ChildOfBody: {
      // The collider sits on a child; both the child and the body's object hear about it.
      rb = mover->AddComponent<Rigidbody>();
      rb->useGravity = false;
      rb->set_velocity({0, 0, 3.f});
      GameObject* part = GameObject::Create("Part", mover->transform());
      part->AddComponent<SphereCollider>()->set_radius(0.25f);
      part->AddComponent<Recorder>();
      moverLog = mover->AddComponent<Recorder>();
      break;
    }
  }
  for (int i = 0; i < 100; ++i) {
    if (!rb) mover->transform()->set_position(mover->transform()->position() + step);
    Steps(1);
  }
  EXPECT_GT(mover->transform()->position().z, 4.f);
  EXPECT_EQ(moverLog->log, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
  // The log holds the name of the collider it was given, so a collider on a child reports the
  // child and not the object with the body.
  std::string who = GetParam().mover == Mover::ChildOfBody ? "Part" : "Mover";
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter:" + who, "exit:" + who}));
  if (GetParam().mover == Mover::ChildOfBody) {
    auto* partLog = GameObject::Find("Mover/Part")->GetComponent<Recorder>();
    EXPECT_EQ(partLog->log, (std::vector<std::string>{"enter:Zone", "exit:Zone"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Movers, TriggerCrossing,
                         ::testing::Values(CrossCase{"SlowBody", Mover::SlowBody}, CrossCase{"FastBody", Mover::FastBody},
                                           CrossCase{"MovedByTransform", Mover::MovedByTransform},
                                           CrossCase{"KinematicBody", Mover::KinematicBody},
                                           CrossCase{"ChildOfBody", Mover::ChildOfBody}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two boxes overlap from the start, but neither has a body and neither moves. A collider
// without a body does report once its transform moves it, as the MovedByTransform case above
// shows.
TEST_F(PhysicsFixture, StaticCollidersThatNeverMoveDoNotReportOverlaps) {
  auto* zoneLog = Box("Zone", {0, 1, 0}, {4, 4, 4}, true)->AddComponent<Recorder>();
  Box("Kerb", {0, 1, 0}, {1, 1, 1});
  Seconds(1.f);
  EXPECT_TRUE(zoneLog->log.empty());
}

enum class SwitchOff { DisableCollider, DeactivateObject, DestroyCollider, DestroyObject };

struct SwitchCase {
  const char* name;
  SwitchOff how;
};

class SwitchOffInside : public PhysicsFixture, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchOffInside, RaisesExitOnce) {
  GameObject* zone = Box("Zone", {0, 1, 0}, {4, 4, 4}, true);
  auto* zoneLog = zone->AddComponent<Recorder>();
  GameObject* crate = Box("Crate", {0, 1, 0}, {1, 1, 1});
  auto* rb = crate->AddComponent<Rigidbody>();
  rb->useGravity = false;
  // The enter has to be in the log before the crate is switched off, otherwise there would be
  // nothing to leave.
  Steps(3);
  ASSERT_EQ(zoneLog->log, (std::vector<std::string>{"enter:Crate"}));
  // Four ways for a collider to vanish without moving out of the zone. The recorder reads
  // other.name() on exit, so the name must still be readable then, even for a destroyed crate.
  switch (GetParam().how) {
    case SwitchOff::DisableCollider: crate->GetComponent<BoxCollider>()->set_enabled(false); break;
    case SwitchOff::DeactivateObject: crate->SetActive(false); break;
    case SwitchOff::DestroyCollider: GameObject::Destroy(crate->GetComponent<BoxCollider>()); break;
    case SwitchOff::DestroyObject: GameObject::Destroy(crate); break;
  }
  // More steps than the exit needs: destruction waits for the end of a frame, and the extra ones
  // would show an exit raised twice.
  Steps(5);
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter:Crate", "exit:Crate"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, SwitchOffInside,
                         ::testing::Values(SwitchCase{"DisableCollider", SwitchOff::DisableCollider},
                                           SwitchCase{"DeactivateObject", SwitchOff::DeactivateObject},
                                           SwitchCase{"DestroyCollider", SwitchOff::DestroyCollider},
                                           SwitchCase{"DestroyObject", SwitchOff::DestroyObject}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsFixture, ReEnabledInsideEntersAgain) {
  auto* zoneLog = Box("Zone", {0, 1, 0}, {4, 4, 4}, true)->AddComponent<Recorder>();
  GameObject* crate = Box("Crate", {0, 1, 0}, {1, 1, 1});
  crate->AddComponent<Rigidbody>()->useGravity = false;
  Steps(3);
  // The crate stays in place throughout. Switching it off must also clear the remembered overlap,
  // or the return would not count as a new enter.
  crate->SetActive(false);
  Steps(3);
  crate->SetActive(true);
  Steps(3);
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter:Crate", "exit:Crate", "enter:Crate"}));
}

TEST_F(PhysicsFixture, CollisionEnterCarriesTheOtherSide) {
  Ground(0.f, "Road");
  GameObject* ground = GameObject::Find("Ground");
  auto* groundLog = ground->AddComponent<Recorder>();
  GameObject* crate = Box("Crate", {0, 2.5f, 0}, {1, 1, 1});
  crate->tag = "Cargo";
  auto* rb = crate->AddComponent<Rigidbody>();
  rb->mass = 3.f;
  auto* crateLog = crate->AddComponent<Recorder>();
  Seconds(3.f);  // falls 2 m, lands and rests: one enter, however long it rests
  ASSERT_EQ(crateLog->collisions.size(), 1u);
  const Collision& c = crateLog->collisions[0];
  EXPECT_EQ(c.gameObject, ground);
  EXPECT_EQ(c.gameObject->tag, "Road");
  // The ground has a collider but no Rigidbody, so the other side's body is null here; the
  // collider and object are still filled in.
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_EQ(c.collider, ground->GetComponent<BoxCollider>());
  EXPECT_LT(c.relativeVelocity.y, -5.f);  // ~ sqrt(2 g h) = 6.3 m/s downwards
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_GT(c.contacts[0].normal.y, 0.9f);  // pushes the crate up
  EXPECT_NEAR(c.contacts[0].point.y, 0.f, 0.05f);

  // The ground hears of the same contact from its own side: the body is now the crate's, and the
  // relative velocity and the normal have the opposite sign.
  ASSERT_EQ(groundLog->collisions.size(), 1u);
  const Collision& g = groundLog->collisions[0];
  EXPECT_EQ(g.gameObject->tag, "Cargo");
  EXPECT_EQ(g.rigidbody, rb);
  EXPECT_GT(g.relativeVelocity.y, 5.f);
  EXPECT_LT(g.contacts[0].normal.y, -0.9f);
}

TEST_F(PhysicsFixture, TwoBodiesCollideOnceAndPush) {
  GameObject* a = Box("A", {-2, 1, 0}, {1, 1, 1});
  GameObject* b = Box("B", {2, 1, 0}, {1, 1, 1});
  auto* ra = a->AddComponent<Rigidbody>();
  auto* rbb = b->AddComponent<Rigidbody>();
  // There is no ground in this scene; without gravity both boxes stay level at y = 1 and meet face
  // to face.
  ra->useGravity = rbb->useGravity = false;
  // The facing sides are at x = -1.5 and 1.5, so the 3 m gap closes in 0.75 s, well within the 2 s
  // run.
  ra->set_velocity({4, 0, 0});
  auto* la = a->AddComponent<Recorder>();
  auto* lb = b->AddComponent<Recorder>();
  Seconds(2.f);
  ASSERT_EQ(la->collisions.size(), 1u);
  ASSERT_EQ(lb->collisions.size(), 1u);
  EXPECT_EQ(la->collisions[0].rigidbody, rbb);
  // Own velocity minus the other's, from before the hit: 4 - 0 = 4. Taken after the bodies had
  // pushed each other apart, it would not be near 4.
  EXPECT_NEAR(la->collisions[0].relativeVelocity.x, 4.f, 0.2f);
  EXPECT_GT(rbb->velocity().x, 1.f);  // the hit passed momentum on
}

}  // namespace physics_test
