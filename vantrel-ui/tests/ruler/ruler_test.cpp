#include "vantrel_ui/ruler/ruler.hpp"

#include <gtest/gtest.h>

using namespace vantrel_ui::ruler;

TEST(Ruler, StepsFollowTheZoom) {
  struct Case {
    std::int64_t fps;
    float scale;
    Steps want;
  } cases[] = {
      {30, 1.0f, {90, 15}},       // fps x 3; minor 90/6
      {30, 100.0f, {1, 1}},       // every tick
      {30, 20.0f, {5, 1}},        // 5 frames (5 x 20 = 100 px); minor 1 (20 px)
      {30, 0.0001f, {30 * 36000, 30 * 36000 / 8}},  // 1/10 would be under 13 px
      {1, 100.0f, {1, 1}},        // one frame per second: no frame steps
  };
  for (const auto& c : cases) EXPECT_EQ(steps(c.fps, c.scale), c.want) << c.fps << " " << c.scale;
}

TEST(Ruler, LabelsAndPositions) {
  auto rows = layout(0.0f, 300.0f, 1.0f, 30, 1);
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

  rows = layout(0.0f, 3100.0f, 100.0f, 30, 1);
  ASSERT_GE(rows.size(), 31u);
  EXPECT_EQ(rows[1].label, "1f");
  EXPECT_EQ(rows[29].label, "29f");
  EXPECT_EQ(rows[30].label, "00:01");
  EXPECT_EQ(label(30 * 3600, 30), "1:00:00");
  EXPECT_EQ(label(30 * 65, 30), "01:05");
}

TEST(Ruler, ScrolledOriginSkipsNegativeTicksAndCapsRows) {
  // Tick 0 sits 500 px to the left of the view: the first row is at or past
  // the visible start less the margin, never below tick 0.
  auto rows = layout(-500.0f, 200.0f, 1.0f, 30, 1);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().x, -50.0f);  // tick 450: first multiple of 15 from 500 - 60
  rows = layout(100.0f, 300.0f, 1.0f, 30, 1);
  EXPECT_EQ(rows.front().x, 100.0f);  // tick 0, nothing before it
  EXPECT_EQ(layout(0.0f, 1.0e7f, 1.0f, 30, 1).size(), kMaxRows);
}

TEST(Ruler, UnusableInputGivesNoRows) {
  EXPECT_TRUE(layout(0, 0, 1, 30, 1).empty());
  EXPECT_TRUE(layout(0, 100, 0, 30, 1).empty());
  EXPECT_TRUE(layout(0, 100, -1, 30, 1).empty());
  EXPECT_TRUE(layout(0, 100, 1, 0, 1).empty());
  EXPECT_TRUE(layout(0, 100, 1, 30, 0).empty());
  EXPECT_TRUE(layout(0, std::numeric_limits<float>::quiet_NaN(), 1, 30, 1).empty());
}
