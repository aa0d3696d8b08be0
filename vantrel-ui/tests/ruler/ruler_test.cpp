#include "vantrel_ui/ruler/ruler.hpp"

#include "vantrel_ui/timecode/timecode.hpp"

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
    const auto s = rl::steps(vantrel_ui::timecode::whole_fps(c.num, c.den), c.zoom);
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
  const auto rows = rl::layout(0.0, 600.0, 3.0, 30, 1);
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
  const auto rows = rl::layout(-3000.0, 600.0, 3.0, 30, 1);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().x, -60.0f);     // tick 980
  EXPECT_EQ(rows.back().x, 660.0f);      // tick 1220
  // x is rounded half away from zero when the origin is fractional.
  const auto half = rl::layout(-0.5, 100.0, 3.0, 30, 1);
  EXPECT_EQ(half[1].x, 15.0f);           // 14.5 rounds to 15
}

TEST(RulerTicks, DropFrameRateLabelsLikeThirty) {
  const auto a = rl::layout(-900.0, 1000.0, 40.0, 30000, 1001);
  const auto b = rl::layout(-900.0, 1000.0, 40.0, 30, 1);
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
  EXPECT_TRUE(rl::layout(0.0, 600.0, 0.0, 30, 1).empty());
  EXPECT_TRUE(rl::layout(0.0, 0.0, 3.0, 30, 1).empty());
  EXPECT_TRUE(rl::layout(0.0, 600.0, 3.0, 30, 0).empty());
  EXPECT_TRUE(rl::layout(0.0, 600.0, 3.0, 0, 1).empty());
  EXPECT_TRUE(rl::layout(0.0, 600.0, -1.0, 30, 1).empty());
  EXPECT_TRUE(rl::layout(nan, 600.0, 3.0, 30, 1).empty());
  EXPECT_TRUE(rl::layout(0.0, nan, 3.0, 30, 1).empty());
  EXPECT_EQ(rl::layout(0.0, 1e9, 40.0, 30, 1).size(), rl::kMaxRows);
}

TEST(RulerTicks, StepsAtWholeFrameRates) {
  struct Case {
    std::int64_t fps;
    float scale;
    rl::Steps want;
  } cases[] = {
      {30, 1.0f, {90, 15}},       // fps x 3; minor 90/6
      {30, 100.0f, {1, 1}},       // every tick
      {30, 20.0f, {5, 1}},        // 5 frames (5 x 20 = 100 px); minor 1 (20 px)
      {30, 0.0001f, {30 * 36000, 30 * 36000 / 8}},  // 1/10 would be under 13 px
      {1, 100.0f, {1, 1}},        // one frame per second: no frame steps
  };
  for (const auto& c : cases) EXPECT_EQ(rl::steps(c.fps, c.scale), c.want) << c.fps << " " << c.scale;
}

TEST(RulerTicks, LabelsAndPositionsAtOnePixelATick) {
  auto rows = rl::layout(0.0f, 300.0f, 1.0f, 30, 1);
  std::vector<std::string> majors;
  for (const auto& r : rows) {
    if (r.major) majors.push_back(r.label);
    else EXPECT_EQ(r.label, "");
  }
  ASSERT_GE(majors.size(), 3u);
  EXPECT_EQ(majors[0], "00:00");
  EXPECT_EQ(majors[1], "00:03");
  EXPECT_EQ(majors[2], "00:06");
  EXPECT_EQ(rows[1].x, 15.0f);

  rows = rl::layout(0.0f, 3100.0f, 100.0f, 30, 1);
  ASSERT_GE(rows.size(), 31u);
  EXPECT_EQ(rows[1].label, "1f");
  EXPECT_EQ(rows[29].label, "29f");
  EXPECT_EQ(rows[30].label, "00:01");
  EXPECT_EQ(rl::label(30 * 3600, 30), "1:00:00");
  EXPECT_EQ(rl::label(30 * 65, 30), "01:05");
}

TEST(RulerTicks, ScrolledOriginSkipsNegativeTicksAndCapsRows) {
  // Tick 0 sits 500 px to the left of the view: the first row is at or past
  // the visible start less the margin, never below tick 0.
  auto rows = rl::layout(-500.0f, 200.0f, 1.0f, 30, 1);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().x, -50.0f);  // tick 450: first multiple of 15 from 500 - 60
  rows = rl::layout(100.0f, 300.0f, 1.0f, 30, 1);
  EXPECT_EQ(rows.front().x, 100.0f);  // tick 0, nothing before it
  EXPECT_EQ(rl::layout(0.0f, 1.0e7f, 1.0f, 30, 1).size(), rl::kMaxRows);
}
