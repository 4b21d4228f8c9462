// Rigid bodies: resting, drag, forces, teleports and the body/collider ownership.
#include <cmath>

#include "PhysicsTestSupport.h"
#include "engine/core/SceneManager.h"

namespace physics_test {

// Checks how Rigidbody and the colliders behave through the engine's own components, without
// reaching into the solver. A test builds its objects with the fixture's helpers, sets or pushes
// the body, lets the simulation run with Steps or Seconds, and compares transform and velocity
// with a value worked out by hand. Behaviour that varies by shape, drag or force mode runs from a
// table of cases, each with its own fixture class; the rest are single scenarios. The last two
// tests follow ownership: which body a collider belongs to, and what remains after a scene change.
struct RestCase {
  const char* name;
  Collider::Kind kind;
  float restHeight;  // of the object's origin above the ground
};

// WithParamInterface adds the cases to a fixture that is already a test class and is also used
// directly with TEST_F.
class RestOnGround : public PhysicsFixture, public ::testing::WithParamInterface<RestCase> {};

TEST_P(RestOnGround, StaysStillForTenSeconds) {
  const RestCase& c = GetParam();
  Ground();
  GameObject* obj = GameObject::Create("Thing");
  // Starts 0.3 above its resting height, so the body has to land and come to rest by itself.
  obj->transform()->set_position({1, c.restHeight + 0.3f, 2});
  obj->AddComponent<Rigidbody>()->mass = 50.f;
  switch (c.kind) {
    case Collider::Kind::Box: obj->AddComponent<BoxCollider>()->set_size({1, 1, 1}); break;
    case Collider::Kind::Sphere: obj->AddComponent<SphereCollider>()->set_radius(0.5f); break;
    default: {
      auto* cap = obj->AddComponent<CapsuleCollider>();
      cap->set_radius(0.3f);
      // The height includes the round ends, so an upright capsule rests with its origin at 2 / 2 =
      // 1. Were it to topple, it would lie at its radius, 0.3, and fail the height check.
      cap->set_height(2.f);
      cap->set_direction(1);
    }
  }
  // Landing gets its own two seconds, so the drift measured over the next ten starts from the
  // settled place.
  Seconds(2.f);
  Vector3 settled = obj->transform()->position();
  EXPECT_NEAR(settled.y, c.restHeight, 0.03f);
  Seconds(10.f);
  Vector3 after = obj->transform()->position();
  EXPECT_LT(Vec::Distance(settled, after), 1e-3f) << "drifted to " << after.x << "," << after.y << "," << after.z;
  EXPECT_LT(glm::length(obj->GetComponent<Rigidbody>()->velocity()), 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RestOnGround,
                         ::testing::Values(RestCase{"box", Collider::Kind::Box, 0.5f},
                                           RestCase{"sphere", Collider::Kind::Sphere, 0.5f},
                                           RestCase{"capsule", Collider::Kind::Capsule, 1.f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DragCase {
  float drag;
  int steps;
};

// A separate fixture, so the drag table is run only by the drag test.
class DragSlows : public PhysicsFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragSlows, FollowsTheGameEngineRule) {
  const DragCase& c = GetParam();
  GameObject* obj = GameObject::Create("Puck");
  obj->transform()->set_position({0, 50, 0});
  auto* rb = obj->AddComponent<Rigidbody>();
  obj->AddComponent<SphereCollider>();
  // With no gravity and no ground, drag is the only thing that can change the speed.
  rb->useGravity = false;
  rb->drag = c.drag;
  rb->set_velocity({0, 0, 10});
  Steps(c.steps);
  // Each step divides the speed by 1 + kStep * drag. Drag 0 leaves it at 10, and drag 500 brings
  // it close to zero without ever reversing it, which a factor of 1 - kStep * drag would do once
  // the product passed 1.
  float expected = 10.f * std::pow(1.f / (1.f + kStep * c.drag), static_cast<float>(c.steps));
  EXPECT_NEAR(rb->velocity().z, expected, 1e-3f * 10.f);
  EXPECT_NEAR(obj->transform()->position().y, 50.f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Values, DragSlows,
                         ::testing::Values(DragCase{0.f, 30}, DragCase{1.f, 33}, DragCase{5.f, 10},
                                           DragCase{500.f, 3}));

TEST_F(PhysicsFixture, HighDragHoldsABodyAgainstAPush) {
  // The bus sets drag 500 to stand still in a bay: a steady push then barely moves it.
  Ground();
  GameObject* obj = Box("Bus", {0, 0.5f, 0}, {2, 1, 2});
  auto* rb = obj->AddComponent<Rigidbody>();
  rb->mass = 1000.f;
  Seconds(1.f);
  // Set only after the body has settled, so the start position is taken at rest and the drag acts
  // on the push alone.
  rb->drag = 500.f;
  Vector3 start = obj->transform()->position();
  for (int i = 0; i < 100; ++i) {
    // A force counts for one step only, so a steady push has to be given again before each. 2000
    // on 1000 kg would speed the body up by 2 units per second every second if nothing held it.
    rb->AddForce({0, 0, 2000.f});
    Steps(1);
  }
  EXPECT_LT(std::fabs(obj->transform()->position().z - start.z), 0.05f);
}

struct ForceCase {
  const char* name;
  ForceMode mode;
  float dv;  // expected velocity change for 10 units on a 2 kg body after one step
};

class ForceModes : public PhysicsFixture, public ::testing::WithParamInterface<ForceCase> {};

// Applies one push of 10 units in the given mode and reads the velocity one step later.
TEST_P(ForceModes, ChangeVelocityByTheRightAmount) {
  const ForceCase& c = GetParam();
  GameObject* obj = GameObject::Create("Puck");
  obj->transform()->set_position({0, 10, 0});
  auto* rb = obj->AddComponent<Rigidbody>();
  obj->AddComponent<SphereCollider>();
  rb->mass = 2.f;
  rb->useGravity = false;
  // Must come before the push, because a relative force is turned by the rotation the body has at
  // that moment. The whole change should then appear on x and none on z.
  obj->transform()->set_rotation(Quat::Euler(0, 90, 0));  // relative +Z is world +X
  rb->AddRelativeForce({0, 0, 10}, c.mode);
  Steps(1);
  EXPECT_NEAR(rb->velocity().x, c.dv, 1e-4f);
  EXPECT_NEAR(rb->velocity().z, 0.f, 1e-4f);
  // A relative force acts through the centre of mass, so it must not turn the body.
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-5f);
}

// Force and Impulse are divided by the mass of 2, while Acceleration and VelocityChange ignore it;
// Force and Acceleration are also multiplied by the step length. So an Impulse of 10 gives 5 and a
// VelocityChange of 10 gives 10.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModes,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 10.f / 2.f * kStep},
                                           ForceCase{"Impulse", ForceMode::Impulse, 5.f},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 10.f * kStep},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 10.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsFixture, ForceOffTheCentreOfMassSpinsAndPointVelocityFollows) {
  GameObject* obj = Box("Plank", {0, 10, 0}, {4, 0.2f, 1});
  auto* rb = obj->AddComponent<Rigidbody>();
  rb->useGravity = false;
  // Keeps damping from hiding or shrinking a spin.
  rb->angularDrag = 0.f;
  // Through the centre of mass: no spin.
  rb->AddForceAtPosition({0, 10, 0}, rb->worldCenterOfMass(), ForceMode::Impulse);
  Steps(1);
  EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-5f);
  // Clears the sideways speed left by the first push, so only the second one shows below.
  rb->set_velocity({0, 0, 0});
  // Up at the +X end: spins about +Z (left-handed frame, glm cross) and that end rises fastest.
  rb->AddForceAtPosition({0, 1, 0}, rb->worldCenterOfMass() + Vector3(2, 0, 0), ForceMode::Impulse);
  // Read without a step in between: the impulse has to change the spin at once.
  Vector3 w = rb->angularVelocity();
  EXPECT_GT(w.z, 0.1f);
  // A point's velocity is the body's own plus the spin crossed with the arm. For an arm of 2 along
  // x and a spin about z this adds 2 * w.z upwards at the tip and takes as much off at the tail,
  // so a spin above 0.1 puts both well past the 0.1 margins.
  Vector3 tip = rb->GetPointVelocity(rb->worldCenterOfMass() + Vector3(2, 0, 0));
  Vector3 tail = rb->GetPointVelocity(rb->worldCenterOfMass() - Vector3(2, 0, 0));
  EXPECT_GT(tip.y, rb->velocity().y + 0.1f);
  EXPECT_LT(tail.y, rb->velocity().y - 0.1f);
}

TEST_F(PhysicsFixture, CentreOfMassOffsetTipsAPoleOver) {
  Ground();
  // The pole is 2 high, so its origin starts one hundredth above the resting height of 1.
  GameObject* obj = Box("Pole", {0, 1.01f, 0}, {0.3f, 2.f, 0.3f});
  auto* rb = obj->AddComponent<Rigidbody>();
  Seconds(1.f);
  EXPECT_LT(Vec::Angle(obj->transform()->up(), Vec::up), 1.f);  // balanced on its base
  // The base reaches only 0.15 from the middle, so a centre of mass 0.5 to the side has nothing
  // under it.
  rb->set_centerOfMass({0.5f, 0.8f, 0.f});                       // outside the base: it must fall
  Seconds(3.f);
  EXPECT_GT(Vec::Angle(obj->transform()->up(), Vec::up), 45.f);
}

TEST_F(PhysicsFixture, SettingTheTransformTeleportsTheBody) {
  Ground();
  GameObject* obj = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  auto* rb = obj->AddComponent<Rigidbody>();
  Seconds(1.f);
  // Only the transform is written; the body has to take over the new place instead of putting the
  // crate back where the simulation had it.
  obj->transform()->set_position({5, 20, -3});
  Steps(1);
  Vector3 p = obj->transform()->position();
  EXPECT_NEAR(p.x, 5.f, 1e-3f);
  EXPECT_NEAR(p.z, -3.f, 1e-3f);
  // After a single step the crate must have dropped a little, less than 1, which shows that it was
  // not left resting in mid-air after having settled on the ground.
  EXPECT_LT(p.y, 20.f);  // and falls from there
  EXPECT_GT(p.y, 19.f);
  EXPECT_LT(rb->velocity().y, 0.f);
}

TEST_F(PhysicsFixture, FreezeRotationAndKinematicAndGravityFlags) {
  Ground();
  GameObject* a = Box("Frozen", {0, 3, 0}, {1, 1, 1});
  auto* ra = a->AddComponent<Rigidbody>();
  ra->freezeRotation = true;
  // Given after the freeze, and as a velocity change so that inertia cannot weaken it: a body free
  // to turn would spin fast. Freezing stops the turning only, so the box still falls to 0.5.
  ra->AddTorque({0, 100, 0}, ForceMode::VelocityChange);
  GameObject* k = Box("Kinematic", {5, 3, 0}, {1, 1, 1});
  // Both this box and the floating one stay at height 3, one because forces do not move a
  // kinematic body, the other because gravity is off. The boxes stand 5 apart and cannot touch.
  k->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* f = Box("Floating", {10, 3, 0}, {1, 1, 1});
  f->AddComponent<Rigidbody>()->useGravity = false;
  Seconds(2.f);
  EXPECT_NEAR(a->transform()->position().y, 0.5f, 0.03f);
  EXPECT_LT(Quat::Angle(a->transform()->rotation(), Quat::identity()), 0.1f);
  EXPECT_NEAR(k->transform()->position().y, 3.f, 1e-5f);
  EXPECT_NEAR(f->transform()->position().y, 3.f, 1e-5f);
}

TEST_F(PhysicsFixture, SleepAndWake) {
  GameObject* obj = Box("Crate", {0, 10, 0}, {1, 1, 1});
  auto* rb = obj->AddComponent<Rigidbody>();
  // There is no ground here, so only sleep can keep the crate at height 10.
  rb->Sleep();
  Steps(10);
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_NEAR(obj->transform()->position().y, 10.f, 1e-5f);
  rb->WakeUp();
  // The same ten steps that moved nothing during sleep must now let it fall by more than 0.1.
  Steps(10);
  EXPECT_FALSE(rb->IsSleeping());
  EXPECT_LT(obj->transform()->position().y, 9.9f);
}

// A collider belongs to the closest Rigidbody on its own object or above it. No step is run in
// this test, so the answers must follow each change in the hierarchy at once.
TEST_F(PhysicsFixture, CollidersJoinTheNearestBodyAbove) {
  GameObject* root = GameObject::Create("Truck");
  auto* rb = root->AddComponent<Rigidbody>();
  GameObject* cab = GameObject::Create("Cab", root->transform());
  auto* cabBox = cab->AddComponent<BoxCollider>();
  GameObject* trailer = GameObject::Create("Trailer", root->transform());
  auto* trailerBody = trailer->AddComponent<Rigidbody>();
  GameObject* load = GameObject::Create("Load", trailer->transform());
  auto* loadBox = load->AddComponent<BoxCollider>();
  GameObject* post = GameObject::Create("Post");
  auto* postBox = post->AddComponent<BoxCollider>();
  EXPECT_EQ(cabBox->attachedRigidbody(), rb);
  EXPECT_EQ(loadBox->attachedRigidbody(), trailerBody);
  // With no body on the object or above it, there is none to attach to.
  EXPECT_EQ(postBox->attachedRigidbody(), nullptr);
  // Taking the trailer's body away hands its load to the truck.
  GameObject::Destroy(trailerBody);
  EXPECT_EQ(loadBox->attachedRigidbody(), rb);
  // Once the truck's body goes too, nothing is left above the cab, and its collider must report
  // null rather than the destroyed body.
  GameObject::Destroy(rb);
  EXPECT_EQ(cabBox->attachedRigidbody(), nullptr);
}

// The zone surrounds the crate, so the two overlap at the moment the scene is left.
TEST_F(PhysicsFixture, SceneSwitchDropsItsBodies) {
  SceneManager::SetBuildList({{"A",
                               [](Scene&, const std::shared_ptr<void>&) {
                                 Ground();
                                 GameObject* g = Box("Crate", {0, 2, 0}, {1, 1, 1});
                                 g->AddComponent<Rigidbody>();
                                 Box("Zone", {0, 2, 0}, {3, 3, 3}, true)->AddComponent<Recorder>();
                               },
                               nullptr},
                              {"B", [](Scene&, const std::shared_ptr<void>&) { Ground(); }, nullptr}});
  SceneManager::LoadScene("A");
  // The steps also carry out the requested load, so the counts after them are those of the new
  // scene.
  Steps(2);
  EXPECT_EQ(PhysicsWorld::Get().bodyCount(), 1);
  // Ground, crate and zone each bring a collider, but only the crate has a body.
  EXPECT_EQ(PhysicsWorld::Get().colliderCount(), 3);
  SceneManager::LoadScene("B");
  Steps(2);
  EXPECT_EQ(PhysicsWorld::Get().bodyCount(), 0);
  // Just the new scene's ground: a higher number would mean that something of scene A stayed in
  // the world.
  EXPECT_EQ(PhysicsWorld::Get().colliderCount(), 1);
}

}  // namespace physics_test
