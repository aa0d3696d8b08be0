#include "vantrel_ui/numbers/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using vantrel_ui::numbers::clamp_number;
using vantrel_ui::numbers::format_number;
using vantrel_ui::numbers::format_stored;
using vantrel_ui::numbers::parse_clamped;
using vantrel_ui::numbers::parse_number;
using vantrel_ui::numbers::shown_step;
using vantrel_ui::numbers::stepped;

namespace {

struct ParseCase {
  const char* text;
  std::optional<double> value;
};

TEST(Numbers, ParsesOnlyPlainFiniteDecimals) {
  const ParseCase cases[] = {
      {"0", 0.0},        {"42", 42.0},       {"-3.5", -3.5},      {"+2", 2.0},
      {".5", 0.5},       {"5.", 5.0},        {"1e3", 1000.0},     {"2.5E-1", 0.25},
      {"-0", 0.0},       {"007", 7.0},
      // Blanks around the number are left out.
      {" 1", 1.0},       {"45 ", 45.0},      {"\t-2.5  ", -2.5},
      // Refused: never a field value, and never read as 0.
      {"", std::nullopt},     {" ", std::nullopt},    {"1 5", std::nullopt},
      {"- 5", std::nullopt},  {"1e 3", std::nullopt}, {"1\n", std::nullopt},
      {"inf", std::nullopt},  {"-inf", std::nullopt}, {"nan", std::nullopt},
      {"infinity", std::nullopt}, {"0x10", std::nullopt}, {"1e", std::nullopt},
      {"e5", std::nullopt},   {".", std::nullopt},    {"-", std::nullopt},
      {"1.2.3", std::nullopt}, {"1,5", std::nullopt}, {"12abc", std::nullopt},
      {"--1", std::nullopt},  {"+-1", std::nullopt},  {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_number(c.text), c.value);
  }
}

TEST(Numbers, ParseClampedLimitsToTheRange) {
  EXPECT_EQ(parse_clamped("150", 0, 100), 100.0);
  EXPECT_EQ(parse_clamped("-5", 0, 100), 0.0);
  EXPECT_EQ(parse_clamped("42.5", 0, 100), 42.5);
  EXPECT_EQ(parse_clamped("nan", 0, 100), std::nullopt);
  EXPECT_EQ(parse_clamped("5", 10, 0), std::nullopt);  // no such range
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(clamp_number(nan, 0, 1), std::nullopt);
  EXPECT_EQ(clamp_number(0.5, nan, 1), std::nullopt);
  EXPECT_EQ(clamp_number(std::numeric_limits<double>::infinity(), 0, 1), 1.0);
}

struct FormatCase {
  double value;
  int decimals;
  const char* text;
};

TEST(Numbers, FormatsShortestTextAndRoundsHalvesAwayFromZero) {
  const FormatCase cases[] = {
      {0.0, -1, "0"},        {-0.0, -1, "0"},       {0.1, -1, "0.1"},
      {1.0 / 3.0, -1, "0.3333333333333333"},        {1920.0, -1, "1920"},
      {-2.5, -1, "-2.5"},    {1e21, -1, "1000000000000000000000"},
      {1e-7, -1, "0.0000001"},
      // Halves as the user reads the digits, away from zero.
      {2.675, 2, "2.68"},    {-2.675, 2, "-2.68"},  {0.5, 0, "1"},
      {-0.5, 0, "-1"},       {1.5, 0, "2"},         {2.5, 0, "3"},
      {2.4999, 0, "2"},      {9.995, 2, "10"},      {99.96, 1, "100"},
      {1.10, 2, "1.1"},      {-0.004, 2, "0"},      {29.97002997, 2, "29.97"},
      {12.0, 3, "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " to " + std::to_string(c.decimals));
    EXPECT_EQ(format_number(c.value, c.decimals), c.text);
  }
}

// Values as the project stores them, in 32-bit floats (a fraction of the
// canvas, a gain, an effect's amount), read back and scaled as the boxes show
// them: each shows as its digits round, whatever side of a half the float
// fell on.
TEST(Numbers, StoredValuesShowAsTheirDigitsRound) {
  const FormatCase cases[] = {
      {static_cast<float>(1.005) * 100.0, 0, "101"},      // a scale of 100.5 %
      {static_cast<float>(0.995) * 100.0, 0, "100"},      // 99.5 %
      {static_cast<float>(99.5 / 640) * 640.0, 0, "100"}, // 99.5 px of a 640 px canvas
      {static_cast<float>(999.5 / 1920) * 1920.0, 0, "1000"},
      {static_cast<float>(0.145), 2, "0.15"},
      {static_cast<float>(0.525), 2, "0.53"},
      {static_cast<float>(2.25), 1, "2.3"},
      {static_cast<float>(0.144), 2, "0.14"},
      {static_cast<float>(14.4999), 0, "14"},
      {-static_cast<float>(0.145), 2, "-0.15"},
      {0.0, 2, "0"},
      // Too large for six digits to be finer than the box's unit: as it is.
      {1234567.5, 0, "1234568"},
      {1234567.4, 0, "1234567"},
      // The shortest text is left alone.
      {0.1 + 0.2, -1, "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " to " + std::to_string(c.decimals));
    EXPECT_EQ(format_stored(c.value, c.decimals), c.text);
  }
  EXPECT_EQ(format_stored(std::numeric_limits<double>::quiet_NaN(), 2), "");
  // Every press of a box that stores what it sends in a float, read back,
  // moves what the box shows by one unit: a percentage of a scale from a
  // typed half, and an effect's amount stepped by 0.02 from 0.125.
  struct Steps {
    double from, step, scale;
    int decimals;
  };
  for (const Steps& c : {Steps{99.5, 1, 100, 0}, Steps{0.125, 0.02, 1, 2}, Steps{99.5, 1, 640, 0}}) {
    const double unit = std::pow(10.0, -c.decimals);
    double shown = static_cast<float>(c.from / c.scale) * c.scale;
    for (int press = 0; press < 100; ++press) {
      const double next = static_cast<float>(stepped(shown, press % 5 == 4 ? -1 : 1, c.step, c.decimals) / c.scale) * c.scale;
      const double moved = *parse_number(format_stored(next, c.decimals)) - *parse_number(format_stored(shown, c.decimals));
      ASSERT_NEAR(std::fabs(moved), std::max(unit, c.step), 1e-9) << "press " << press << " from " << shown;
      shown = next;
    }
  }
}

TEST(Numbers, NonFiniteValuesHaveNoText) {
  EXPECT_EQ(format_number(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(format_number(std::numeric_limits<double>::quiet_NaN(), 2), "");
}

TEST(Numbers, FormattedTextReadsBack) {
  for (double v : {0.1, -123.456, 1e-7, 6.02214076e23, 1.0 / 7.0}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(parse_number(format_number(v)), v);
  }
}

// Steps of the value boxes, as the effect rows ((max - min) / 200 of each
// catalogue range), the fades and the whole-number rows set them, pressed
// from values as the project stores them (32-bit floats read back): every
// press moves what the box shows (`format_stored`) by the same whole number
// of its units.
TEST(Numbers, EveryStepShowsInTheBox) {
  struct Case {
    double step;
    int decimals;
    double from;
    double shown_step;
  };
  const Case cases[] = {
      {0.005, 2, 0.5, 0.01},
      {0.005, 2, static_cast<float>(0.505), 0.01},
      {0.005, 2, static_cast<float>(0.6), 0.01},
      {0.001, 2, 0.145, 0.01},
      {0.02, 2, static_cast<float>(0.8), 0.02},
      {0.32, 2, 4, 0.32},
      {1.275, 2, 8, 1.27},
      {5, 2, 0, 5},
      {0.1, 1, static_cast<float>(2.3), 0.1},
      {1, 0, 17.000000000000004, 1},
      {0.4, 0, 12.4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " from " + std::to_string(c.from));
    EXPECT_DOUBLE_EQ(shown_step(c.step, c.decimals), c.shown_step);
    const int places = c.decimals == 0 ? 0 : c.decimals == 1 ? 1 : 2;
    const double unit = std::pow(10.0, -places);
    double v = c.from;
    for (int press = 0; press < 300; ++press) {
      const double next = stepped(v, press % 7 == 6 ? -1 : 1, c.step, c.decimals);
      const double before = *parse_number(format_stored(v, places));
      const double after = *parse_number(format_stored(next, places));
      const double moved = (after - before) / unit;
      ASSERT_NEAR(std::fabs(moved), c.shown_step / unit, 1e-6) << "press " << press << " from " << v;
      v = next;
    }
  }
  EXPECT_EQ(stepped(0.15, 1, 0.01, 2), 0.16);
  EXPECT_EQ(shown_step(0, 2), 0);
}

// A value holding a fraction its box does not show (one typed, dragged, or
// stored in a float): a step goes from what the box shows and lands on a unit
// it shows, so a half near zero does not jump over "0", and a hidden fraction
// does not make one press look like a press and a half.
TEST(Numbers, StepsLandOnTheUnitsTheBoxShows) {
  struct Case {
    double from, steps, step;
    int decimals;
    double to;
  };
  const Case cases[] = {
      {0.5, -1, 1, 0, 0},           // shows "1": one down is "0", not -0.5 ("-1")
      {-0.5, 1, 1, 0, 0},           // shows "-1"
      {0.5, -1, 0.5, 0, 0},         // a half step is one unit of a whole-number box
      {0.005, -1, 0.005, 2, 0},     // shows "0.01"
      {-0.005, 1, 0.01, 2, 0},
      {0.05, -1, 0.1, 1, 0},        // shows "0.1"
      {12.5, -1, 1, 0, 12},         // shows "13"
      {12.5, 1, 1, 0, 14},
      {12.4, 1, 1, 0, 13},          // shows "12"
      {40.4, -1, 1, 0, 39},
      {-12.4, -10, 1, 0, -22},
      {static_cast<float>(0.505), 1, 0.005, 2, 0.52},  // stored 0.50499999..., shows "0.51"
      {0.0, 1, 0.015, 2, 0.02},     // a step of one and a half units is two
      {1e300, 1, 1, 0, 1e300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.steps));
    const double to = stepped(c.from, c.steps, c.step, c.decimals);
    EXPECT_DOUBLE_EQ(to, c.to);
    const int places = c.decimals == 0 ? 0 : c.decimals == 1 ? 1 : 2;
    EXPECT_EQ(*parse_number(format_stored(to, places)), to);
  }
  // Down from a half above zero to a half below it, one press at a time: the
  // box shows every unit on the way once.
  for (const int decimals : {0, 1, 2}) {
    const double unit = std::pow(10.0, -decimals);
    double v = 3.5 * unit;
    double shown = *parse_number(format_stored(v, decimals));
    for (int press = 0; press < 8; ++press) {
      v = stepped(v, -1, unit, decimals);
      const double now = *parse_number(format_stored(v, decimals));
      ASSERT_NEAR(shown - now, unit, 1e-9) << decimals << " places, press " << press;
      shown = now;
    }
  }
}

}  // namespace
