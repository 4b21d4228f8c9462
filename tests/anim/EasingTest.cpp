/*
 * Compares every easing curve with hand-computed values at its start, middle and end, then checks
 * properties that hold across curves: each tested in-curve mirrors its out-curve, progress is
 * clamped, and names convert to types and back. The table drives the first test, so a new easing
 * type needs a row there as well as its formula.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Easing.h"

using engine::EaseType;
namespace Easing = engine::Easing;

namespace {

// One expected row per easing type. The end value defaults to 1 because a normal ease finishes on
// its target; punch swings out and returns, so its row sets 0.
struct EaseCase {
  EaseType type;
  float atHalf;  // worked out by hand from the textbook formula
  float atEnd = 1.f;
};

// The middle values: powers of one half, sin/cos of pi/4, sqrt(3)/2, the bounce parabola
// 7.5625 (0.5 - 1.5 / 2.75)^2 + 0.75, back with c = 1.70158: (c + 1) / 8 - c / 4, elastic at sin(pi/6).
const EaseCase kCases[] = {
    {EaseType::linear, 0.5f},
    {EaseType::spring, 1.0510158f},
    {EaseType::easeInQuad, 0.25f},       {EaseType::easeOutQuad, 0.75f},       {EaseType::easeInOutQuad, 0.5f},
    {EaseType::easeInCubic, 0.125f},     {EaseType::easeOutCubic, 0.875f},     {EaseType::easeInOutCubic, 0.5f},
    {EaseType::easeInQuart, 0.0625f},    {EaseType::easeOutQuart, 0.9375f},    {EaseType::easeInOutQuart, 0.5f},
    {EaseType::easeInQuint, 0.03125f},   {EaseType::easeOutQuint, 0.96875f},   {EaseType::easeInOutQuint, 0.5f},
    {EaseType::easeInSine, 0.29289322f}, {EaseType::easeOutSine, 0.70710678f}, {EaseType::easeInOutSine, 0.5f},
    {EaseType::easeInExpo, 0.03125f},    {EaseType::easeOutExpo, 0.96875f},    {EaseType::easeInOutExpo, 0.5f},
    {EaseType::easeInCirc, 0.13397460f}, {EaseType::easeOutCirc, 0.86602540f}, {EaseType::easeInOutCirc, 0.5f},
    {EaseType::easeInBounce, 0.234375f}, {EaseType::easeOutBounce, 0.765625f}, {EaseType::easeInOutBounce, 0.5f},
    {EaseType::easeInBack, -0.0876975f}, {EaseType::easeOutBack, 1.0876975f},  {EaseType::easeInOutBack, 0.5f},
    {EaseType::easeInElastic, -0.015625f}, {EaseType::easeOutElastic, 1.015625f}, {EaseType::easeInOutElastic, 0.5f},
    {EaseType::punch, 0.f, 0.f},
};

}  // namespace

TEST(Easing, EveryTypeAtStartMiddleAndEnd) {
  // Stops the test when the table and the enum differ in length, so a type added without a row is
  // noticed.
  ASSERT_EQ(sizeof(kCases) / sizeof(kCases[0]), static_cast<size_t>(Easing::kCount)) << "a type has no row";
  for (const EaseCase& c : kCases) {
    SCOPED_TRACE(Easing::Name(c.type));
    EXPECT_FLOAT_EQ(Easing::Evaluate(c.type, 0.f), 0.f);
    // The middle values are rounded decimals, hence the wider tolerance here than at the two ends.
    EXPECT_NEAR(Easing::Evaluate(c.type, 0.5f), c.atHalf, 1e-5f);
    EXPECT_FLOAT_EQ(Easing::Evaluate(c.type, 1.f), c.atEnd);
  }
}

TEST(Easing, InIsTheMirrorOfOut) {
  const EaseType pairs[][2] = {{EaseType::easeInQuad, EaseType::easeOutQuad},   {EaseType::easeInCubic, EaseType::easeOutCubic},
                               {EaseType::easeInSine, EaseType::easeOutSine},   {EaseType::easeInExpo, EaseType::easeOutExpo},
                               {EaseType::easeInCirc, EaseType::easeOutCirc},   {EaseType::easeInBounce, EaseType::easeOutBounce},
                               {EaseType::easeInBack, EaseType::easeOutBack},   {EaseType::easeInElastic, EaseType::easeOutElastic}};
  for (auto& p : pairs)
    for (float t : {0.1f, 0.3f, 0.7f, 0.9f}) {
      SCOPED_TRACE(std::string(Easing::Name(p[0])) + " at " + std::to_string(t));
      // For easeInQuad at 0.3 the left side is 0.09; easeOutQuad at 0.7 is 0.91, and 1 - 0.91
      // gives the same 0.09.
      EXPECT_NEAR(Easing::Evaluate(p[0], t), 1.f - Easing::Evaluate(p[1], 1.f - t), 1e-5f);
    }
}

TEST(Easing, ProgressOutsideTheRangeIsClamped) {
  EXPECT_FLOAT_EQ(Easing::Evaluate(EaseType::easeInQuad, -1.f), 0.f);
  // The progress is clamped, not the result: easeOutBack rises above 1 on its way, as its middle
  // value 1.0876975 shows, yet progress 2 must give the end value 1.
  EXPECT_FLOAT_EQ(Easing::Evaluate(EaseType::easeOutBack, 2.f), 1.f);
}

TEST(Easing, NamesParseWhateverTheCase) {
  // Starts on a type that the next call does not expect, so the check shows that Parse wrote its
  // output.
  EaseType t = EaseType::linear;
  ASSERT_TRUE(Easing::Parse("EASEOUTBACK", t));
  EXPECT_EQ(t, EaseType::easeOutBack);
  ASSERT_TRUE(Easing::Parse("easeInOutElastic", t));
  EXPECT_EQ(t, EaseType::easeInOutElastic);
  EXPECT_FALSE(Easing::Parse("wobbly", t));
  // The cast relies on the enum values running from 0 to kCount - 1 without gaps.
  for (int i = 0; i < Easing::kCount; ++i) {
    auto type = static_cast<EaseType>(i);
    ASSERT_TRUE(Easing::Parse(Easing::Name(type), t));
    EXPECT_EQ(t, type);
  }
  EXPECT_EQ(Easing::kDefault, EaseType::easeOutExpo);
}
