// Operation arguments converted between the value types: checked, never undefined.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Mathf.h"
#include "engine/core/Value.h"

using namespace engine;

namespace {

// The whole text must be one decimal number; outer spaces and a sign are allowed. "12abc" gives 0,
// not 12, and a number beyond the int range also gives 0 instead of the nearest limit.
TEST(Values, TextsBecomeWholeNumbersOnlyWhenTheyAreOne) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42},          {" 42 ", 42},       {"+7", 7},          {"-2147483648", std::numeric_limits<int>::min()},
      {"2147483647", std::numeric_limits<int>::max()},
      {"99999999999", 0},  {"-99999999999", 0}, {"12abc", 0},      {"abc", 0},
      {"", 0},             {"1.5", 0},          {"0x10", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ValueToInt(Value(std::string(c.text))), c.value) << c.text;
}

// The fraction is cut toward zero, so -2.9 gives -2, not -3. Converting an out-of-range float or
// NaN directly to int is undefined in C++, so these must be caught first: the limits for large
// values, 0 for NaN.
TEST(Values, FloatsBecomeIntsWithinTheRange) {
  const int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
  EXPECT_EQ(ValueToInt(Value(2.9f)), 2);
  EXPECT_EQ(ValueToInt(Value(-2.9f)), -2);
  EXPECT_EQ(ValueToInt(Value(1e20f)), top);
  EXPECT_EQ(ValueToInt(Value(-1e20f)), bottom);
  EXPECT_EQ(ValueToInt(Value(std::numeric_limits<float>::infinity())), top);
  EXPECT_EQ(ValueToInt(Value(std::nanf(""))), 0);
}

// Signed overflow is undefined in C++, so the sum must be limited without first overflowing an
// int.
TEST(Values, SaturatingAddStopsAtTheEnds) {
  const int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
  EXPECT_EQ(Mathf::SaturatingAdd(top - 5, 10000), top);
  EXPECT_EQ(Mathf::SaturatingAdd(bottom + 5, -10), bottom);
  EXPECT_EQ(Mathf::SaturatingAdd(250, 10000), 10250);
  EXPECT_EQ(Mathf::SaturatingAdd(-5, 3), -2);
}

}  // namespace
