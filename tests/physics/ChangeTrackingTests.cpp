// The physics sync only looks at standalone colliders that changed, and every change game code
// makes still reaches the queries in the next step.
#include "PhysicsTestSupport.h"

namespace physics_test {

// What a ray along +Z from the origin meets: the distance to the first face, or -1 for nothing.
float RayAlongZ(QueryTriggerInteraction q = QueryTriggerInteraction::Ignore) {
  // Triggers are ignored by default and layer 2 is outside DefaultRaycastLayers, so a collider
  // changed to either one reads as -1 here.
  RaycastHit hit;
  if (!Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20.f, hit, Physics::DefaultRaycastLayers, q)) return -1.f;
  return hit.distance;
}

struct ChangeCase {
  const char* what;
  float after;  // the ray's distance once the change has reached the world
  // A plain function pointer, so the lambdas in the table must not capture. The test passes its
  // Mover object, standing at z = 2, as the second argument; the target's first parent is reached
  // through transform()->parent().
  void (*change)(GameObject* target, GameObject* holder);
};

// Each case changes one thing about a collider standing 5 m ahead of the origin; a collider on an
// object in a parent ("Holder", at the origin) or not, as the case needs.
class ChangeReachesTheWorld : public PhysicsFixture, public ::testing::WithParamInterface<ChangeCase> {};

// Checks the ray before the change, then after one step and after two. The first look shows that
// the change arrived, the second that it is not processed again and has not come undone.
TEST_P(ChangeReachesTheWorld, InTheNextStep) {
  const ChangeCase& c = GetParam();
  GameObject* holder = GameObject::Create("Holder");
  GameObject* mover = GameObject::Create("Mover");
  // Matters to the "new parent" case: keeping its local z of 5 under a parent at 2, the target
  // lands at 7 and its face at 6.75.
  mover->transform()->set_position({0, 0, 2});
  GameObject* target = GameObject::Create("Target", holder->transform());
  target->transform()->set_localPosition({0, 0, 5});
  std::string kind = c.what;
  // rfind with position 0 is a starts-with test. A name with none of the three prefixes gets the
  // box, so a new row must begin with the word for the collider its lambda fetches.
  if (kind.rfind("sphere", 0) == 0) {
    target->AddComponent<SphereCollider>()->set_radius(0.25f);  // face at 4.75
  } else if (kind.rfind("capsule", 0) == 0) {
    auto* cap = target->AddComponent<CapsuleCollider>();  // upright, radius 0.25: face at 4.75
    cap->set_radius(0.25f);
    cap->set_height(2.f);
  } else if (kind.rfind("mesh", 0) == 0) {
    // One triangle at local z -0.25, so at 4.75 in the world. The ray passes through its inside,
    // and the order 0, 2, 1 turns its right-hand normal towards the origin.
    target->AddComponent<MeshCollider>()->SetMesh({{-1, -1, -0.25f}, {1, -1, -0.25f}, {0, 1, -0.25f}}, {0, 2, 1});
  } else {
    target->AddComponent<BoxCollider>()->set_size({2, 2, 0.5f});  // face at 4.75
  }
  // A few colliders that never change, so that a sync looking only at some is tested too.
  for (int i = 0; i < 5; ++i) Box("Bystander" + std::to_string(i), {10.f + 3.f * static_cast<float>(i), 0, 5}, {1, 1, 1});
  Steps(2);
  ASSERT_NEAR(RayAlongZ(), 4.75f, 0.01f) << c.what;
  c.change(target, mover);
  Steps(1);
  EXPECT_NEAR(RayAlongZ(), c.after, 0.01f) << c.what;
  // An upper bound: it rules out a sync that goes over all six colliders, but a change handled
  // without looking at the target, giving 0, passes too.
  EXPECT_LE(PhysicsWorld::Get().collidersLookedAtLastSync(), 1) << c.what << ": the bystanders did not change";
  Steps(1);
  EXPECT_EQ(PhysicsWorld::Get().collidersLookedAtLastSync(), 0) << c.what << ": nothing changed since";
  EXPECT_NEAR(RayAlongZ(), c.after, 0.01f) << c.what;
}

template <class T> T* On(GameObject* g) { return g->GetComponent<T>(); }

// Expected distances are the target's centre minus half its depth along the ray. At z = 5 a depth
// of 4 gives 5 - 2 = 3, and a centre moved by -1 gives 4 - 0.25 = 3.75. Turned 90 degrees about Y,
// the box shows its 2 m width, so 5 - 1 = 4. A parent at z = 2 gives 7 - 0.25 = 6.75, and a parent
// scaled by 2 doubles offset and depth alike: 10 - 0.5 = 9.5.
INSTANTIATE_TEST_SUITE_P(
    Colliders, ChangeReachesTheWorld,
    ::testing::Values(
        ChangeCase{"box size", 3.f, [](GameObject* t, GameObject*) { On<BoxCollider>(t)->set_size({2, 2, 4}); }},
        ChangeCase{"box centre", 3.75f,
                   [](GameObject* t, GameObject*) { On<BoxCollider>(t)->set_center({0, 0, -1}); }},
        ChangeCase{"box centre off the ray", -1.f,
                   [](GameObject* t, GameObject*) { On<BoxCollider>(t)->set_center({3, 0, 0}); }},
        ChangeCase{"sphere radius", 3.f, [](GameObject* t, GameObject*) { On<SphereCollider>(t)->set_radius(2.f); }},
        ChangeCase{"capsule radius", 4.5f,
                   [](GameObject* t, GameObject*) { On<CapsuleCollider>(t)->set_radius(0.5f); }},
        ChangeCase{"capsule direction", 4.f,
                   [](GameObject* t, GameObject*) { On<CapsuleCollider>(t)->set_direction(2); }},
        ChangeCase{"capsule height along the ray", 3.f,
                   [](GameObject* t, GameObject*) {
                     auto* cap = On<CapsuleCollider>(t);
                     // Axis 2 is Z, so the height lies along the ray, ends included: 4 m gives 5 -
                     // 2 = 3, while the height of 2 in the row above gives 4.
                     cap->set_direction(2);
                     cap->set_height(4.f);
                   }},
        ChangeCase{"mesh replaced", 4.f,
                   [](GameObject* t, GameObject*) {
                     On<MeshCollider>(t)->SetMesh({{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}}, {0, 2, 1});
                   }},
        ChangeCase{"made a trigger", -1.f,
                   [](GameObject* t, GameObject*) { On<BoxCollider>(t)->set_isTrigger(true); }},
        ChangeCase{"switched off", -1.f, [](GameObject* t, GameObject*) { On<BoxCollider>(t)->set_enabled(false); }},
        ChangeCase{"object deactivated", -1.f, [](GameObject* t, GameObject*) { t->SetActive(false); }},
        ChangeCase{"layer Ignore Raycast", -1.f, [](GameObject* t, GameObject*) { t->layer = 2; }},
        ChangeCase{"position", -1.f, [](GameObject* t, GameObject*) { t->transform()->set_position({10, 0, 5}); }},
        ChangeCase{"local position", 2.75f,
                   [](GameObject* t, GameObject*) { t->transform()->set_localPosition({0, 0, 3}); }},
        ChangeCase{"rotation", 4.f,
                   [](GameObject* t, GameObject*) { t->transform()->set_localRotation(Quat::Euler(0, 90, 0)); }},
        ChangeCase{"scale", 4.f, [](GameObject* t, GameObject*) { t->transform()->set_localScale({1, 1, 4}); }},
        ChangeCase{"parent's position", 6.75f,
                   [](GameObject* t, GameObject*) { t->transform()->parent()->set_position({0, 0, 2}); }},
        ChangeCase{"parent's scale", 9.5f,
                   [](GameObject* t, GameObject*) { t->transform()->parent()->set_localScale({2, 2, 2}); }},
        ChangeCase{"new parent", 6.75f,
                   [](GameObject* t, GameObject* mover) { t->transform()->SetParent(mover->transform(), false); }},
        ChangeCase{"no parent", 5.75f,
                   [](GameObject* t, GameObject*) {
                     // Fetched first, because parent() no longer leads to the holder once the
                     // target is detached. With the holder at 1 the target's face is at 5.75; had
                     // it still followed to -3, the face would be at 1.75.
                     Transform* holder = t->transform()->parent();
                     holder->set_position({0, 0, 1});  // takes it 1 m on; it leaves in place
                     t->transform()->SetParent(nullptr, true);
                     holder->set_position({0, 0, -3});  // and no longer follows
                   }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) {
      // Test names take letters, digits and underscores, so "parent's scale" becomes
      // parent_s_scale. The cast matters because isalnum is undefined for a negative char.
      std::string n;
      for (const char* p = info.param.what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return n;
    });

TEST_F(PhysicsFixture, TheSyncLooksOnlyAtCollidersThatChanged) {
  Ground();
  std::vector<BoxCollider*> boxes;
  for (int i = 0; i < 40; ++i)
    boxes.push_back(Box("Crate" + std::to_string(i), {static_cast<float>(i) * 2.f, 0.5f, 30}, {1, 1, 1})
                        ->GetComponent<BoxCollider>());
  GameObject* shelf = GameObject::Create("Shelf");
  for (int i = 0; i < 3; ++i) {
    GameObject* g = GameObject::Create("Jar" + std::to_string(i), shelf->transform());
    GameObject* lid = GameObject::Create("Lid", g->transform());  // a collider two levels down
    lid->AddComponent<SphereCollider>();
    g->AddComponent<BoxCollider>();
  }
  GameObject* picture = GameObject::Create("Picture", shelf->transform());  // nothing physical below
  Steps(2);
  auto looked = [] { return PhysicsWorld::Get().collidersLookedAtLastSync(); };
  EXPECT_EQ(looked(), 0);
  boxes[3]->transform()->set_position({6, 1.5f, 30});
  Steps(1);
  EXPECT_EQ(looked(), 1);
  // Assigning an equal value must not mark a collider as changed, or code that rewrites the same
  // size or pose would cost a look each time.
  boxes[4]->set_size(boxes[4]->size());  // the value it has: no change
  boxes[5]->transform()->set_localPosition(boxes[5]->transform()->localPosition());
  Steps(1);
  EXPECT_EQ(looked(), 0);
  boxes[6]->set_size({1, 2, 1});
  boxes[6]->set_center({0, 0.5f, 0});  // two fields of one collider: looked at once
  boxes[7]->transform()->set_position({14, 2, 30});
  Steps(1);
  EXPECT_EQ(looked(), 2);
  // One transform changes, but the colliders sit one and two levels below it: 3 jars, each with
  // its own box and a lid's sphere, make 6.
  shelf->transform()->set_position({0, 3, 0});
  Steps(1);
  EXPECT_EQ(looked(), 6) << "every collider below the shelf";
  picture->transform()->set_position({1, 1, 1});
  Steps(1);
  EXPECT_EQ(looked(), 0) << "a transform with no collider below it";
  // Raycasts see each change: the moved crate, the grown one and the shelf's jars.
  EXPECT_TRUE(Physics::Raycast({6, 1.5f, 20}, {0, 0, 1}, 20.f));
  RaycastHit hit;
  // Crate 6 is now 2 m high about y = 1 and reaches up to 2; at 1.8 the ray would have passed over
  // its old top at 1.
  ASSERT_TRUE(Physics::Raycast({12, 1.8f, 20}, {0, 0, 1}, 20.f, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20.f, hit));
  EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
}

TEST_F(PhysicsFixture, AColliderMovedToAnotherParentFollowsItsNewParentOnly) {
  GameObject* oldParent = GameObject::Create("Old");
  GameObject* newParent = GameObject::Create("New");
  newParent->transform()->set_position({0, 0, 1});
  GameObject* post = Box("Post", {0, 0, 5}, {2, 2, 0.5f});
  post->transform()->SetParent(oldParent->transform());
  Steps(1);
  // The post's local z becomes 4 under a parent at 1. It counts as changed once, although its
  // place in the world is the same.
  post->transform()->SetParent(newParent->transform());  // stays in place
  Steps(1);
  EXPECT_EQ(PhysicsWorld::Get().collidersLookedAtLastSync(), 1);
  oldParent->transform()->set_position({0, 0, -3});
  Steps(1);
  EXPECT_EQ(PhysicsWorld::Get().collidersLookedAtLastSync(), 0) << "no longer below the old parent";
  EXPECT_NEAR(RayAlongZ(), 4.75f, 0.01f);
  newParent->transform()->set_position({0, 0, 2});
  Steps(1);
  EXPECT_EQ(PhysicsWorld::Get().collidersLookedAtLastSync(), 1);
  EXPECT_NEAR(RayAlongZ(), 5.75f, 0.01f);
}

TEST_F(PhysicsFixture, ATriggerRidingABodyFollowsItEveryStepItMoves) {
  Ground();
  GameObject* cart = GameObject::Create("Cart");
  cart->transform()->set_position({0, 0.5f, 0});
  cart->AddComponent<BoxCollider>();
  auto* rb = cart->AddComponent<Rigidbody>();
  rb->useGravity = false;
  GameObject* zone = GameObject::Create("Zone", cart->transform());
  auto* z = zone->AddComponent<BoxCollider>();
  z->set_isTrigger(true);
  z->set_size({1, 1, 1});
  zone->transform()->set_localPosition({0, 0, 2});
  Steps(1);
  rb->set_velocity({0, 0, 10});
  Steps(2);
  EXPECT_EQ(PhysicsWorld::Get().collidersLookedAtLastSync(), 1) << "the body moved its trigger in the last step";
  RaycastHit hit;
  // The zone is centred 2 m ahead of the cart and 1 m deep, so this is its rear face, and front +
  // 1 is the far one that a ray coming back from z = 10 meets first. The tolerance is a little
  // over the 0.3 m the cart covers in one step.
  const float front = cart->transform()->position().z + 1.5f;
  ASSERT_TRUE(Physics::Raycast({0, 0.5f, 10}, {0, 0, -1}, 20.f, hit, Physics::DefaultRaycastLayers,
                               QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider, z);
  EXPECT_NEAR(10.f - hit.distance, front + 1.f, 0.35f) << "where the body was after the last step";
}

TEST_F(PhysicsFixture, APartOfABodyMadeATriggerStopsPushingAndReportsOverlaps) {
  GameObject* wall = Box("Wall", {0, 0, 2}, {4, 4, 0.5f});
  auto* heard = wall->AddComponent<Recorder>();
  GameObject* cart = GameObject::Create("Cart");
  auto* rb = cart->AddComponent<Rigidbody>();
  rb->useGravity = false;
  GameObject* nose = GameObject::Create("Nose", cart->transform());
  // The wall's near face is at 2 - 0.25 = 1.75. The cart's own box ends at 0.5, well clear of it,
  // so the nose is the one part that could push.
  nose->transform()->set_localPosition({0, 0, 1.5f});
  auto* part = nose->AddComponent<BoxCollider>();  // a solid part at first, overlapping the wall
  cart->AddComponent<BoxCollider>()->set_size({1, 1, 1});
  Steps(1);
  part->set_isTrigger(true);
  const Vector3 at = cart->transform()->position();
  Seconds(1.f);
  EXPECT_LT(glm::length(cart->transform()->position() - at), 1e-3f) << "a trigger part does not push";
  EXPECT_EQ(heard->log, std::vector<std::string>{"enter:Nose"});
}

TEST_F(PhysicsFixture, ATransformChangedAndThenDestroyedIsForgotten) {
  // The second round runs in the engine and world set up anew at the end of the first, so anything
  // left over from a freed transform would show there.
  for (int round = 0; round < 2; ++round) {
    GameObject* box = Box("Box", {0, 0, 5}, {2, 2, 0.5f});
    Steps(1);
    // Moved first and destroyed after, so that a change is still waiting when the object goes.
    box->transform()->set_position({0, 0, 6});
    GameObject::Destroy(box);  // at the end of the next frame
    Steps(2);
    EXPECT_EQ(PhysicsWorld::Get().collidersLookedAtLastSync(), 0);
    EXPECT_LT(RayAlongZ(), 0.f);
    // Listed and then freed with its scene before any step.
    GameObject* other = Box("Other", {0, 0, 5}, {2, 2, 0.5f});
    Steps(1);
    other->transform()->set_position({0, 0, 7});
    Engine::Reset();
    PhysicsWorld::Install();
    Steps(1);
    EXPECT_EQ(PhysicsWorld::Get().collidersLookedAtLastSync(), 0);
  }
}

}  // namespace physics_test
