#include "vantrel_ui/timeline/rows.hpp"

#include <gtest/gtest.h>

using namespace vantrel_ui::timeline;

namespace {
ClipRow clip(std::int64_t start, std::int64_t duration, Rate start_rate, Rate duration_rate) {
  ClipRow c;
  c.start = start;
  c.duration = duration;
  c.start_rate = start_rate;
  c.duration_rate = duration_rate;
  return c;
}
}  // namespace

TEST(TimelineEnd, LargestClipEndWithExactConversion) {
  TimelineRecord tl;
  tl.rate = {30, 1};
  EXPECT_EQ(end_tick(tl), (EndTick{1, 30, 0}));
  tl.tracks.push_back({"t1", 0, kVideo, false, {clip(10, 20, {30, 1}, {30, 1})}});
  EXPECT_EQ(end_tick(tl).end_tick, 30);
  // 25 frames at 24/1 last 1.0417 s = 31.25 ticks at 30: rounded up to 32, plus start 40.
  tl.tracks.push_back({"t2", 0, kAudio, false, {clip(40, 25, {30, 1}, {24, 1})}});
  EXPECT_EQ(end_tick(tl).end_tick, 72);
  // Beyond the 32-bit range the end is whole; at the 64-bit limit it saturates.
  tl.tracks[0].clips.push_back(clip(2'000'000'000, 2'000'000'000, {30, 1}, {30, 1}));
  EXPECT_EQ(end_tick(tl).end_tick, 4'000'000'000);
  tl.tracks[0].clips.push_back(clip(std::numeric_limits<std::int64_t>::max() - 5, 10, {30, 1}, {30, 1}));
  EXPECT_EQ(end_tick(tl).end_tick, std::numeric_limits<std::int64_t>::max());
}

TEST(TimelineEnd, ZeroOrNegativeRatePartsNeverDivide) {
  TimelineRecord tl;
  tl.rate = {30, 1};
  tl.tracks.push_back({"t", 0, kVideo, false,
                       {clip(0, 10, {0, 1}, {30, 1}), clip(0, 10, {30, 1}, {30, 0}), clip(0, 5, {30, 1}, {30, 1})}});
  EXPECT_EQ(end_tick(tl).end_tick, 5);
  tl.rate = {0, 0};  // clips at the same broken rate still add up without dividing
  tl.tracks[0].clips = {clip(3, 4, {0, 0}, {0, 0}), clip(0, 100, {30, 1}, {30, 1})};
  EXPECT_EQ(end_tick(tl), (EndTick{0, 0, 7}));
}
