// Transform maths in the game's frame (left-handed, Y up, +Z forward) and the shared helpers.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

using namespace engine;

namespace {

// Checks each axis on its own with non-fatal expectations, so one run reports every axis that is
// off. The default tolerance of 1e-4 covers float rounding in values around 1 to 10; angles in
// degrees need a wider one from the caller.
void ExpectVec(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The tests create objects and never delete them, so the reset on both sides is what keeps one
// test's objects out of the next.
class Maths : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Reset(); }
  void TearDown() override { Engine::Reset(); }
};

// Each case turns a single axis by a known angle, which pins the sign of that axis. Pitch 30 takes
// (0, 0, 1) to y = -sin 30 = -0.5 and z = cos 30 = 0.866.
TEST_F(Maths, YawTurnsForwardTowardRightAndPitchDown) {
  ExpectVec(Quat::Euler(0, 90, 0) * Vec::forward, Vec::right);
  ExpectVec(Quat::Euler(30, 0, 0) * Vec::forward, {0, -0.5f, 0.8660254f});  // positive pitch: nose down
  ExpectVec(Quat::Euler(0, 0, 90) * Vec::right, Vec::up);                    // positive roll lifts the right side
}

// Negative and oversized angles must come back wrapped: -90 + 360 = 270, and 380 - 360 = 20. The
// pitches stay well away from 90 degrees, where yaw and roll merge and the three angles can no
// longer be read back one by one.
TEST_F(Maths, EulerAnglesAreAppliedZThenXThenYAndReadBackIn0To360) {
  struct Case {
    Vector3 in, out;
  } cases[] = {
      {{0, -90, 0}, {0, 270, 0}}, {{10, 20, 30}, {10, 20, 30}}, {{-10, 380, 0}, {350, 20, 0}},
      {{0, 0, -45}, {0, 0, 315}}, {{45, 135, 60}, {45, 135, 60}},
  };
  for (auto& c : cases) {
    Vector3 e = Quat::ToEuler(Quat::Euler(c.in));
    // The components are degrees here, so a hundredth of a degree is allowed. The comparison is
    // plain, not circular: 359.999 would not pass for an expected 0.
    ExpectVec(e, c.out, 1e-2f);
  }
  // Z first: rolling then yawing differs from yawing then rolling.
  Quaternion zxy = Quat::AngleAxis(90, Vec::up) * Quat::AngleAxis(90, Vec::forward);
  // In a quaternion product the right factor acts first. Roll lifts right (1, 0, 0) to up and yaw
  // then leaves it there; the other order would turn right to (0, 0, -1), which a roll about Z
  // cannot move.
  ExpectVec(Quat::Euler(0, 90, 90) * Vec::right, zxy * Vec::right);
}

TEST_F(Maths, HierarchyTransformsPointsBothWays) {
  GameObject* parent = GameObject::Create("p");
  parent->transform()->set_position({10, 0, 0});
  parent->transform()->set_eulerAngles({0, 90, 0});
  parent->transform()->set_localScale({2, 2, 2});
  GameObject* child = GameObject::Create("c", parent->transform());
  child->transform()->set_localPosition({0, 0, 1});
  // Local values apply as scale, rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), yaws
  // to (2, 0, 0) and moves to (12, 0, 0). The inverse on the next line undoes the steps in
  // reverse.
  ExpectVec(child->transform()->position(), {12, 0, 0});
  ExpectVec(parent->transform()->InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  ExpectVec(child->transform()->forward(), Vec::right);
  // Reparenting keeps the world pose.
  child->transform()->SetParent(nullptr);
  // Had the child kept its local values instead, it would now stand at (0, 0, 1).
  ExpectVec(child->transform()->position(), {12, 0, 0});
  ExpectVec(child->transform()->forward(), Vec::right);
}

// Facing +X, the car's right is -Z, so the point (10, 0, 10) becomes local x = -10, z = 10.
// Passing x before z to atan2 measures the angle from forward, not from the x axis: atan2(-10, 10)
// is -45 degrees.
TEST_F(Maths, HeadingOfAPointInTheCarFrameIsNegativeToTheLeft) {
  GameObject* car = GameObject::Create("car");
  car->transform()->set_eulerAngles({0, 90, 0});  // facing +X
  Vector3 ahead = car->transform()->InverseTransformPoint({10, 0, 0});
  Vector3 leftish = car->transform()->InverseTransformPoint({10, 0, 10});  // +Z is to the car's left
  EXPECT_NEAR(std::atan2(ahead.x, ahead.z) * Mathf::Rad2Deg, 0.f, 1e-3f);
  EXPECT_NEAR(std::atan2(leftish.x, leftish.z) * Mathf::Rad2Deg, -45.f, 1e-3f);
}

TEST_F(Maths, LookAtAndRotateAround) {
  GameObject* cam = GameObject::Create("cam");
  cam->transform()->set_position({0, 5, -10});
  // The argument is a point, not a direction. Both targets share the camera's height of 5, so the
  // view stays level and up can be checked exactly.
  cam->transform()->LookAt(Vector3{0, 5, 0});
  ExpectVec(cam->transform()->forward(), Vec::forward);
  cam->transform()->LookAt(Vector3{10, 5, -10});
  ExpectVec(cam->transform()->forward(), Vec::right);
  ExpectVec(cam->transform()->up(), Vec::up);
  // The offset from the pivot is (0, 0, -10); a yaw of 90 turns it to (-10, 0, 0), giving (-10, 5,
  // 0).
  cam->transform()->RotateAround({0, 5, 0}, Vec::up, 90);
  ExpectVec(cam->transform()->position(), {-10, 5, 0});
  cam->transform()->Rotate(Vec::up, 90, Space::Self);
  // RotateAround turns the object as well as moving it, so the yaws add up: 90 from the second
  // LookAt, 90 from the orbit and 90 from Rotate make 270.
  EXPECT_NEAR(cam->transform()->eulerAngles().y, 270.f, 1e-2f);
}

// Versions are compared only for equal or greater, so the size of a step is left open.
TEST_F(Maths, VersionGrowsWithEveryChangeAndOnlyWithChanges) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c", parent->transform());
  unsigned long v0 = child->transform()->version();
  EXPECT_EQ(child->transform()->version(), v0);  // asking twice changes nothing
  child->transform()->set_localPosition(child->transform()->localPosition());  // the same value
  EXPECT_EQ(child->transform()->version(), v0);
  child->transform()->set_localPosition({1, 0, 0});
  unsigned long v1 = child->transform()->version();
  EXPECT_GT(v1, v0);
  // From here only the parent is written. The child's own local values stay the same, yet its
  // version must grow because its world pose depends on the parent.
  parent->transform()->set_localScale({2, 2, 2});
  unsigned long v2 = child->transform()->version();
  EXPECT_GT(v2, v1);
  parent->transform()->set_eulerAngles({0, 30, 0});
  EXPECT_GT(child->transform()->version(), v2);
}

TEST_F(Maths, AVersionAskedInASweepMatchesTheVersionAskedAlone) {
  GameObject* root = GameObject::Create("root");
  GameObject* a = GameObject::Create("a", root->transform());
  GameObject* b = GameObject::Create("b", root->transform());
  GameObject* leaf = GameObject::Create("leaf", a->transform());
  // Children come before their parents on purpose: an answer must not depend on the ancestors
  // having been asked first in the same sweep.
  std::vector<Transform*> all{leaf->transform(), b->transform(), a->transform(), root->transform()};
  auto sweepAgrees = [&](const char* after) {
    unsigned long sweep = Transform::BeginSweep();
    for (Transform* t : all) EXPECT_EQ(t->VersionInSweep(sweep), t->version()) << after;
  };
  sweepAgrees("nothing");
  root->transform()->set_localPosition({0, 0, 4});  // a write above everything
  sweepAgrees("a write to the root");
  // The same sweep number is used before and after the write below, so an answer remembered for
  // the leaf has to be dropped even though no new sweep began.
  unsigned long sweep = Transform::BeginSweep();
  unsigned long before = leaf->transform()->VersionInSweep(sweep);
  a->transform()->set_position({1, 0, 0});  // a change during the sweep ends what it knew
  EXPECT_GT(leaf->transform()->VersionInSweep(sweep), before);
  EXPECT_EQ(leaf->transform()->VersionInSweep(sweep), leaf->transform()->version());
  // The leaf's chain of ancestors changes from a to b, so its version must now be worked out along
  // the new chain.
  leaf->transform()->SetParent(b->transform());
  sweepAgrees("a new parent");
}

TEST_F(Maths, ChangedTransformsAreListedOnceWhenSomethingFollowsAtOrBelowThem) {
  GameObject* root = GameObject::Create("root");
  GameObject* arm = GameObject::Create("arm", root->transform());
  GameObject* hand = GameObject::Create("hand", arm->transform());
  GameObject* other = GameObject::Create("other");
  std::vector<Transform*> changed;
  // Drains whatever creating the objects may have listed, so the later comparisons see only the
  // writes made below.
  Transform::TakeChanged(changed);
  hand->transform()->AddFollower();
  // The count reaches every ancestor, here two levels up, while followers() on the arm counts only
  // those attached to the arm itself.
  EXPECT_EQ(root->transform()->followersBelow(), 1);
  EXPECT_EQ(arm->transform()->followers(), 0);
  root->transform()->set_position({1, 0, 0});
  root->transform()->set_position({2, 0, 0});  // twice: listed once
  arm->transform()->set_localScale({2, 2, 2});
  other->transform()->set_position({1, 0, 0});  // nothing follows it
  Transform::TakeChanged(changed);
  // The comparison includes order: root was written first. The hand moved too, but only the
  // transforms that were written are listed.
  EXPECT_EQ(changed, (std::vector<Transform*>{root->transform(), arm->transform()}));
  // Taking empties the list, and the vector passed in is replaced rather than appended to: its two
  // entries are gone afterwards.
  Transform::TakeChanged(changed);
  EXPECT_TRUE(changed.empty());
  // The count moves with the follower's branch.
  arm->transform()->SetParent(other->transform());
  EXPECT_EQ(root->transform()->followersBelow(), 0);
  EXPECT_EQ(other->transform()->followersBelow(), 1);
  Transform::TakeChanged(changed);
  // Changing the parent counts as a change of the arm itself.
  EXPECT_EQ(changed, (std::vector<Transform*>{arm->transform()}));
  root->transform()->set_position({3, 0, 0});
  Transform::TakeChanged(changed);
  EXPECT_TRUE(changed.empty());
  // Balances the earlier AddFollower; once the count is back to 0, writes to the ancestor are no
  // longer listed.
  hand->transform()->RemoveFollower();
  EXPECT_EQ(other->transform()->followersBelow(), 0);
  other->transform()->set_position({5, 0, 0});
  Transform::TakeChanged(changed);
  EXPECT_TRUE(changed.empty());
}

TEST_F(Maths, SharedHelpers) {
  EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 2.f), 10.f);   // clamped
  EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, -1.f), 0.f);
  // The result is not wrapped: the difference is +20, so halfway is 350 + 10 = 360. The reverse
  // case gives 10 - 10 = 0.
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360.f);  // the short way round
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(10, 350, 0.5f), 0.f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3.f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(9, 10, 3), 10.f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -10, 3), -3.f);
  // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Other fractions go to the
  // nearest whole number.
  struct {
    float in, out;
  } rounds[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}, {0.5f, 0}, {1.5f, 2}};
  for (auto& r : rounds) EXPECT_EQ(Mathf::Round(r.in), r.out) << r.in;
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20.f);
}

TEST_F(Maths, RandomRangesAndSeeding) {
  Random::InitState(7);
  std::vector<int> first;
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);  // the upper end is left out for whole numbers
    sawLow |= v == 0;
    sawHigh |= v == 2;
    // Keeps the first 20 draws to compare with the replay after reseeding.
    if (i < 20) first.push_back(v);
    float f = Random::Range(1.f, 2.f);
    ASSERT_GE(f, 1.f);
    ASSERT_LE(f, 2.f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // An empty range gives its lower bound instead of failing.
  EXPECT_EQ(Random::Range(5, 5), 5);
  Random::InitState(7);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Random::Range(0, 3), first[static_cast<size_t>(i)]);
    // The result is unused, but the first loop drew a float after each int. Without this draw the
    // two sequences would fall out of step.
    Random::Range(1.f, 2.f);
  }
}

}  // namespace
