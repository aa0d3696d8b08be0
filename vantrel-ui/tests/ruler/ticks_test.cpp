#include "vantrel_ui/ruler/ticks.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace rl = vantrel_ui::ruler;

TEST(RulerTicks, StepsFollowTheZoomAndTheRate) {
  struct Case {
    std::int32_t num, den;
    double zoom;
    std::int64_t major, minor;
  } cases[] = {
      {30, 1, 3.0, 30, 5},            // a label each second, a dot each 5 frames
      {30, 1, 40.0, 3, 1},            // labels every 3 frames, a mark at each frame
      {25, 1, 40.0, 5, 1},            // 3 does not divide 25: every 5 frames
      {30000, 1001, 3.0, 30, 5},      // 29.97 counts as 30 frames a second
      {30000, 1001, 40.0, 3, 1},
      {24, 1, 1.0, 120, 15},          // 5 s (3 s is only 72 px); dots each 15 frames
      {30, 1, 0.05, 1800, 300},       // a minute is 90 px; dots each 10 s
      {30, 1, 0.0001, 1080000, 135000},  // nothing shorter reaches 90 px: 10 h
      {1, 1, 3.0, 30, 5},             // 1 fps: seconds only
      {60000, 1001, 20.0, 5, 1},      // 59.94 counts as 60: 5 frames are 100 px
  };
  for (const auto& c : cases) {
    const auto s = rl::steps(rl::frames_per_second(c.num, c.den), c.zoom);
    EXPECT_EQ(s.major, c.major) << c.num << "/" << c.den << " at " << c.zoom;
    EXPECT_EQ(s.minor, c.minor) << c.num << "/" << c.den << " at " << c.zoom;
  }
}

TEST(RulerTicks, LabelsOfMajorMarks) {
  struct Case {
    std::int64_t tick, fps;
    const char* text;
  } cases[] = {
      {0, 30, "00:00"},       {360, 30, "00:12"},       {2700, 30, "01:30"},
      {111750, 30, "1:02:05"}, {107970, 30, "59:59"},   {108000, 30, "1:00:00"},
      {15, 30, "15f"},        {33, 30, "3f"},           {3600 * 25 * 12, 25, "12:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(rl::label(c.tick, c.fps), c.text) << c.tick;
}

TEST(RulerTicks, RowsCoverTheViewWithAMarginAndNothingBeforeZero) {
  // 30 fps at zoom 3 over 600 px from the start: marks every 5 ticks (15 px),
  // from tick 0 to ceil(600 / 3) + ceil(60 / 3) = 220.
  const auto rows = rl::tick_rows(0.0, 600.0, 3.0, 30, 1);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), (rl::TickRow{"00:00", 0.0f, true}));
  EXPECT_EQ(rows[1], (rl::TickRow{"", 15.0f, false}));
  EXPECT_EQ(rows[6], (rl::TickRow{"00:01", 90.0f, true}));
  EXPECT_EQ(rows.back().x, 660.0f);
  EXPECT_EQ(rows.size(), 45u);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].x, rows[i].x);
  for (const auto& r : rows) EXPECT_EQ(r.major, !r.label.empty());
}

TEST(RulerTicks, ScrolledRowsStartAMarginLeftOfTheView) {
  // Scrolled by 3000 px at zoom 3: tick 1000 is at x 0; the first mark lies at
  // or before tick 1000 - 20 and within one minor step of it.
  const auto rows = rl::tick_rows(-3000.0, 600.0, 3.0, 30, 1);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().x, -60.0f);     // tick 980
  EXPECT_EQ(rows.back().x, 660.0f);      // tick 1220
  // x is rounded half away from zero when the origin is fractional.
  const auto half = rl::tick_rows(-0.5, 100.0, 3.0, 30, 1);
  EXPECT_EQ(half[1].x, 15.0f);           // 14.5 rounds to 15
}

TEST(RulerTicks, DropFrameRateLabelsLikeThirty) {
  const auto a = rl::tick_rows(-900.0, 1000.0, 40.0, 30000, 1001);
  const auto b = rl::tick_rows(-900.0, 1000.0, 40.0, 30, 1);
  EXPECT_EQ(a, b);
  // At 40 px a frame: labels every 3 frames, the second's own label at 30.
  bool saw_second = false, saw_frames = false;
  for (const auto& r : a) {
    if (r.label == "00:01") saw_second = true;
    if (r.label == "27f") saw_frames = true;
  }
  EXPECT_TRUE(saw_second);
  EXPECT_TRUE(saw_frames);
}

TEST(RulerTicks, NothingForAnUnusableScaleAndNeverMoreThan2048) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(rl::tick_rows(0.0, 600.0, 0.0, 30, 1).empty());
  EXPECT_TRUE(rl::tick_rows(0.0, 0.0, 3.0, 30, 1).empty());
  EXPECT_TRUE(rl::tick_rows(0.0, 600.0, 3.0, 30, 0).empty());
  EXPECT_TRUE(rl::tick_rows(0.0, 600.0, 3.0, 0, 1).empty());
  EXPECT_TRUE(rl::tick_rows(0.0, 600.0, -1.0, 30, 1).empty());
  EXPECT_TRUE(rl::tick_rows(nan, 600.0, 3.0, 30, 1).empty());
  EXPECT_EQ(rl::tick_rows(0.0, 1e9, 40.0, 30, 1).size(), rl::kMaxTickRows);
}
