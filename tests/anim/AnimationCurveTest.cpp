/*
 * Exercises AnimationCurve from insertion to evaluation. Keys are kept in time order whatever
 * order they arrive in, a time between two keys is answered by a cubic Hermite blend of their
 * values and slopes, and a time outside the range holds the nearest end value. Each test builds
 * its own curves and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/anim/AnimationCurve.h"

using engine::AnimationCurve;
using engine::Keyframe;

TEST(AnimationCurve, EmptyIsZeroAndOneKeyIsConstant) {
  AnimationCurve empty;
  EXPECT_EQ(empty.length(), 0);
  EXPECT_FLOAT_EQ(empty.Evaluate(3.f), 0.f);
  AnimationCurve one;
  one.AddKey(2.f, 7.f);
  for (float t : {-5.f, 2.f, 9.f}) EXPECT_FLOAT_EQ(one.Evaluate(t), 7.f);
}

// AddKey returns the index where the key landed. Time 2 enters an empty curve at 0, time 0 goes in
// front of it and also gets 0, and time 1 fits between them at 1.
TEST(AnimationCurve, KeysStaySortedAndReadable) {
  AnimationCurve c;
  EXPECT_EQ(c.AddKey(2.f, 20.f), 0);
  EXPECT_EQ(c.AddKey(0.f, 5.f), 0);
  EXPECT_EQ(c.AddKey(1.f, 10.f), 1);
  EXPECT_EQ(c.AddKey(1.f, 99.f), -1);  // a key already sits there
  // The refused key changed nothing: the count is still three, and the value at time 1 stays 10
  // rather than 99.
  ASSERT_EQ(c.length(), 3);
  EXPECT_FLOAT_EQ(c[0].time, 0.f);
  EXPECT_FLOAT_EQ(c[1].value, 10.f);
  EXPECT_FLOAT_EQ(c.keys()[2].time, 2.f);
  EXPECT_FLOAT_EQ(c.duration(), 2.f);
}

TEST(AnimationCurve, HitsEveryKeyAndHoldsOutsideTheRange) {
  // The arguments are time, value, incoming slope and outgoing slope.
  AnimationCurve c{Keyframe(0.f, 1.f, 0.f, 3.f), Keyframe(1.f, -2.f, 1.f, -1.f), Keyframe(4.f, 6.f, 2.f, 0.f)};
  EXPECT_FLOAT_EQ(c.Evaluate(0.f), 1.f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.f), -2.f);
  EXPECT_FLOAT_EQ(c.Evaluate(4.f), 6.f);
  EXPECT_FLOAT_EQ(c.Evaluate(-10.f), 1.f);
  EXPECT_FLOAT_EQ(c.Evaluate(10.f), 6.f);
}

TEST(AnimationCurve, HermiteBetweenKeysUsesTangentsScaledByTheInterval) {
  // (0, 0) leaving with slope 1, (2, 4) arriving with slope 3; interval 2.
  // s = 0.5:  h10 = 0.125, h01 = 0.5, h11 = -0.125  -> 0.125*1*2 + 0.5*4 - 0.125*3*2 = 1.5
  // s = 0.25: h10 = 0.140625, h01 = 0.15625, h11 = -0.046875 -> 0.28125 + 0.625 - 0.28125 = 0.625
  AnimationCurve c{Keyframe(0.f, 0.f, 0.f, 1.f), Keyframe(2.f, 4.f, 3.f, 0.f)};
  EXPECT_NEAR(c.Evaluate(1.f), 1.5f, 1e-5f);
  EXPECT_NEAR(c.Evaluate(0.5f), 0.625f, 1e-5f);
  // Flat keys: the smoothstep between them.
  AnimationCurve flat{Keyframe(0.f, 0.f), Keyframe(1.f, 10.f), Keyframe(3.f, 10.f)};
  EXPECT_NEAR(flat.Evaluate(0.5f), 5.f, 1e-5f);
  // Smoothstep is 3s² - 2s³, so s = 0.25 gives 0.1875 - 0.03125 = 0.15625, and a rise of 10 gives
  // 1.5625.
  EXPECT_NEAR(flat.Evaluate(0.25f), 10.f * (3 * 0.0625f - 2 * 0.015625f), 1e-5f);
  EXPECT_NEAR(flat.Evaluate(2.f), 10.f, 1e-5f);
}

TEST(AnimationCurve, LinearAndSmoothTangents) {
  AnimationCurve line = AnimationCurve::Linear(0.f, 0.f, 2.f, 4.f);
  EXPECT_NEAR(line.Evaluate(0.5f), 1.f, 1e-5f);
  EXPECT_NEAR(line.Evaluate(1.5f), 3.f, 1e-5f);
  AnimationCurve c{Keyframe(0.f, 0.f), Keyframe(1.f, 1.f), Keyframe(2.f, 4.f)};
  c.SmoothTangents();
  EXPECT_FLOAT_EQ(c[1].inTangent, 2.f);  // (4 - 0) / (2 - 0)
  EXPECT_FLOAT_EQ(c[1].outTangent, 2.f);
  EXPECT_FLOAT_EQ(c[0].outTangent, 1.f);  // one-sided at the ends
  EXPECT_FLOAT_EQ(c[2].inTangent, 3.f);
  // The second argument is a weight: at 1 the slope of key 1 is expected flat, replacing the 2 set
  // above.
  c.SmoothTangents(1, 1.f);
  EXPECT_FLOAT_EQ(c[1].outTangent, 0.f);
}

TEST(AnimationCurve, InfiniteTangentIsAStep) {
  const float inf = std::numeric_limits<float>::infinity();
  // An infinite slope would turn the Hermite sum into infinity or NaN, so the segment holds the
  // earlier value right up to the later key's time.
  AnimationCurve c{Keyframe(0.f, 2.f, 0.f, inf), Keyframe(1.f, 5.f, inf, 0.f)};
  EXPECT_FLOAT_EQ(c.Evaluate(0.99f), 2.f);
  EXPECT_FLOAT_EQ(c.Evaluate(1.f), 5.f);
}
