/*
 * Checks that Animator works as a store of named parameters and one-shot triggers, reached by
 * direct calls or through Operations by name. The fixture resets the engine around each test, so
 * no objects carry over.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

using namespace engine;

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override { Engine::Reset(); }
  void TearDown() override { Engine::Reset(); }
};

TEST_F(AnimatorTest, ParametersReadBackAndDefaultToZero) {
  auto* a = GameObject::Create("child")->AddComponent<Animator>();
  EXPECT_FALSE(a->GetBool("walk"));
  a->SetBool("walk", true);
  a->SetFloat("pace", 1.5f);
  a->SetInteger("lane", 2);
  EXPECT_TRUE(a->GetBool("walk"));
  EXPECT_FLOAT_EQ(a->GetFloat("pace"), 1.5f);
  EXPECT_EQ(a->GetInteger("lane"), 2);
  // A name that was never set reads as zero instead of failing.
  EXPECT_FLOAT_EQ(a->GetFloat("missing"), 0.f);
  a->SetBool("walk", false);
  EXPECT_FALSE(a->GetBool("walk"));
}

TEST_F(AnimatorTest, TriggerIsConsumedOnce) {
  auto* a = GameObject::Create("gate")->AddComponent<Animator>();
  a->SetTrigger("open");
  EXPECT_TRUE(a->IsTriggerSet("open"));
  // Consuming reports the trigger and clears it in one step, so the second call returns false.
  EXPECT_TRUE(a->ConsumeTrigger("open"));
  EXPECT_FALSE(a->ConsumeTrigger("open"));
  a->SetTrigger("open");
  a->ResetTrigger("open");
  EXPECT_FALSE(a->IsTriggerSet("open"));
}

TEST_F(AnimatorTest, ReachableByNameAndSwitchable) {
  auto* a = GameObject::Create("child")->AddComponent<Animator>();
  // Arguments travel as a list in the order of the method's parameters, here the name and then the
  // value.
  ASSERT_TRUE(Operations::Call(*a, "SetBool", {std::string("idle"), true}));
  EXPECT_TRUE(a->GetBool("idle"));
  ASSERT_TRUE(Operations::Call(*a, "SetFloat", {std::string("speed"), 0.25f}));
  EXPECT_FLOAT_EQ(a->GetFloat("speed"), 0.25f);
  // The object itself stays active, so it is the component's own switch that makes
  // isActiveAndEnabled false.
  a->set_enabled(false);
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(a->isActiveAndEnabled());
}
