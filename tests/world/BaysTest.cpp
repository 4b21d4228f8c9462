// The bay volumes: flags follow only "Player" colliders entering and leaving, and only on the
// volume names each class answers to.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/world/ParkingTrigger.h"

using namespace engine;
using game::ParkingTrigger;
using game::ParkingTrigger2;

namespace {

// One row of the table: which class sits on a volume of which name, who drives in, and the flags
// expected while inside. Outside, both flags are expected false in every row, so that needs no
// field.
struct BayCase {
  const char* volume;
  bool second;  // ParkingTrigger2
  const char* visitorTag;
  bool stopped, stopped2;  // while inside
};

class BayWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Log::SetEcho(false);
    PhysicsWorld::Install();
  }
  void TearDown() override {
    Engine::Reset();
    Log::SetEcho(true);
  }
  // A 3 m cube reaching 1.5 m each way from `at`. Either class comes back as a ParkingTrigger
  // pointer, so the tests read the same two flags whichever one was attached.
  ParkingTrigger* Volume(const char* name, bool second, Vector3 at) {
    GameObject* g = GameObject::Create(name);
    g->transform()->set_position(at);
    auto* box = g->AddComponent<BoxCollider>();
    box->set_size({3, 3, 3});
    box->set_isTrigger(true);
    return second ? g->AddComponent<ParkingTrigger2>() : g->AddComponent<ParkingTrigger>();
  }
  // Kinematic, so the 1 m cube does not fall and stays where the test puts it; tests move it by
  // setting its position.
  GameObject* Visitor(const char* tag, Vector3 at) {
    GameObject* g = GameObject::Create("Visitor");
    g->tag = tag;
    g->transform()->set_position(at);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    g->AddComponent<BoxCollider>()->set_size({1, 1, 1});
    return g;
  }
  void Frames(int n) {
    // Enter and leave are noticed while frames run, so a test that moves a visitor runs three
    // frames, 0.15 s, before it reads the flags.
    for (int i = 0; i < n; ++i) Engine::Frame(0.05f);
  }
};

// The parameter is added here rather than in BayWorld, so plain TEST_F cases can share the world
// without running once per row.
class Bays : public BayWorld, public ::testing::WithParamInterface<BayCase> {};

TEST_P(Bays, FlagsFollowEnterAndLeave) {
  const BayCase c = GetParam();
  ParkingTrigger* t = Volume(c.volume, c.second, {0, 1.5f, 0});
  // Starts well clear: its near face is at x = 19.5, the volume ends at 1.5.
  GameObject* v = Visitor(c.visitorTag, {20, 1.5f, 0});
  Frames(3);
  EXPECT_FALSE(t->stopped);
  EXPECT_FALSE(t->stopped2);
  v->transform()->set_position({0, 1.5f, 0});
  Frames(3);
  EXPECT_EQ(t->stopped, c.stopped);
  EXPECT_EQ(t->stopped2, c.stopped2);
  v->transform()->set_position({20, 1.5f, 0});
  Frames(3);
  EXPECT_FALSE(t->stopped);
  EXPECT_FALSE(t->stopped2);
}

// Trigger1 and Trigger2 raise `stopped`, Trigger3 and Trigger4 raise `stopped2`; ParkingTrigger
// takes the odd names, ParkingTrigger2 the even ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, Bays,
    ::testing::Values(BayCase{"Trigger1", false, "Player", true, false}, BayCase{"Trigger2", true, "Player", true, false},
                      BayCase{"Trigger3", false, "Player", false, true}, BayCase{"Trigger4", true, "Player", false, true},
                      // Each class answers only to its own two names.
                      BayCase{"Trigger2", false, "Player", false, false}, BayCase{"Trigger1", true, "Player", false, false},
                      BayCase{"Trigger4", false, "Player", false, false}, BayCase{"Trigger3", true, "Player", false, false},
                      BayCase{"Trigger5", false, "Player", false, false},
                      // Traffic and passengers never count.
                      BayCase{"Trigger1", false, "AI_1", false, false}, BayCase{"Trigger4", true, "char3", false, false}));

TEST_F(BayWorld, OneLeavingPlayerColliderClearsTheFlag) {
  ParkingTrigger* t = Volume("Trigger1", false, {0, 1.5f, 0});
  GameObject* a = Visitor("Player", {0, 1.5f, 0});
  // Overlaps the first visitor and stays inside throughout, spanning x = 0 to 1, yet the flag
  // drops when the other leaves.
  GameObject* b = Visitor("Player", {0.5f, 1.5f, 0});
  Frames(3);
  ASSERT_TRUE(t->stopped);
  a->transform()->set_position({30, 1.5f, 0});
  Frames(3);
  EXPECT_FALSE(t->stopped) << "a plain flag, not a count";
  (void)b;
}

}  // namespace
