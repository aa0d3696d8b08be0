/*
 * Pins the arithmetic on tick counts that carry a rational rate: adding, converting between rates,
 * range ends and scaling by a speed. Two policies meet here: the checked forms and the speed
 * scaling return an error when the result leaves 64 bits, while plain rescaling and range ends
 * stop at the limit. Rounding differs as well, since rescaling rounds halves away from zero and
 * speed scaling truncates.
 */
#include <vantrel_models/error.hpp>
#include <vantrel_models/time.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace vantrel_models {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(RationalTime, CheckedAddSumsAtSameRate) {
  auto r = RationalTime{10, {30, 1}}.checked_add(RationalTime{5, {30, 1}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, (RationalTime{15, {30, 1}}));
}

// Rates are compared field by field, so 30/1 and 60/2 do not match although both are 30 per
// second. The argument's rate is reported as expected and the receiver's as got.
TEST(RationalTime, CheckedAddRefusesNumericallyEqualButDifferentRates) {
  auto r = RationalTime{10, {30, 1}}.checked_add(RationalTime{5, {60, 2}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), ProjectError(ProjectError::RateMismatch{{60, 2}, {30, 1}}));
  EXPECT_EQ(r.error().to_string(),
            "rate mismatch: expected Rational { num: 60, den: 2 }, got Rational { num: 30, den: 1 }");
}

TEST(RationalTime, CheckedAddOverflowsAtBothEnds) {
  for (auto [a, b] : {std::pair{kMax, int64_t{1}}, std::pair{kMin, int64_t{-1}}}) {
    auto r = RationalTime{a, {30, 1}}.checked_add(RationalTime{b, {30, 1}});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().is<ProjectError::TimeOverflow>());
  }
}

struct RescaleCase {
  int64_t value;
  Rational from;
  Rational to;
  int64_t expected;
};

TEST(RationalTime, RescaleRoundsHalfAwayFromZero) {
  // The new value is value * to / from. For example 7 at 30 gives 7 * 25 / 30 = 5.83, so 6, and 15
  // gives 12.5, so 13. A zero in either rate, or a negative source rate, gives 0 instead of a
  // division by zero.
  const RescaleCase cases[] = {
      {5, {2, 1}, {1, 1}, 3},
      {-5, {2, 1}, {1, 1}, -3},
      {1, {2, 1}, {1, 1}, 1},
      {-1, {2, 1}, {1, 1}, -1},
      {3, {2, 1}, {1, 1}, 2},
      {7, {30, 1}, {25, 1}, 6},
      {45, {30, 1}, {48000, 1}, 72000},
      {1001, {30000, 1001}, {30, 1}, 1002},
      {15, {30, 1}, {25, 1}, 13},
      {123, {60, 2}, {60, 2}, 123},  // same rate: unchanged even unreduced
      {99, {0, 1}, {30, 1}, 0},
      {99, {30, 1}, {30, 0}, 0},
      {-99, {-30, 1}, {30, 1}, 0},
      {kMax, {1, 1}, {1, 2}, kMax / 2 + 1},  // 128-bit intermediate, rounds up the half
  };
  for (const auto& c : cases) {
    auto r = RationalTime{c.value, c.from}.rescale(c.to);
    EXPECT_EQ(r.value, c.expected) << c.value << " from " << debug_string(c.from);
    EXPECT_EQ(r.rate, c.to);
  }
}

TEST(RationalTime, RescaleBeyond64BitsSaturatesAndCheckedFormFails) {
  RationalTime big{kMax / 2, {1, 1}};
  EXPECT_EQ(big.rescale({1000, 1}).value, kMax);
  EXPECT_EQ((RationalTime{kMin / 2, {1, 1}}.rescale({1000, 1}).value), kMin);
  auto r = big.checked_rescale({1000, 1});
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().is<ProjectError::TimeOverflow>());
  // Identical rates return the value untouched, so even the lowest 64-bit value passes the checked
  // form.
  auto ok = RationalTime{kMin, {2, 1}}.checked_rescale({2, 1});
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->value, kMin);
}

TEST(TimeRange, EndSaturates) {
  EXPECT_EQ((TimeRange{{10, {30, 1}}, {5, {30, 1}}}.end_value()), 15);
  EXPECT_EQ((TimeRange{{kMax, {30, 1}}, {5, {30, 1}}}.end_value()), kMax);
}

TEST(ScaleBySpeed, TruncatesAndRefusesBadSpeeds) {
  // 25 * 2 / 3 is 16.67 and gives 16; the negative case gives -16, so the cut is towards zero and
  // not downwards.
  EXPECT_EQ(*scale_by_speed(25, {2, 1}), 50);
  EXPECT_EQ(*scale_by_speed(25, {2, 3}), 16);
  EXPECT_EQ(*scale_by_speed(-25, {2, 3}), -16);
  // The product needs 128 bits but the quotient fits.
  EXPECT_EQ(*scale_by_speed(kMax, {1000, 1000}), kMax);
  auto over = scale_by_speed(kMax / 2, {4, 1});
  ASSERT_FALSE(over.ok());
  EXPECT_TRUE(over.error().is<ProjectError::TimeOverflow>());
  // Numerator and denominator must each be above zero; a negative sign in either place is refused
  // with the same message.
  for (Rational bad : {Rational{0, 1}, Rational{1, 0}, Rational{-1, 1}, Rational{1, -2}}) {
    auto r = scale_by_speed(10, bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "invalid parameter: speed must be positive");
  }
}

}  // namespace
}  // namespace vantrel_models
