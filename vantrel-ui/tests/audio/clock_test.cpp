#include "vantrel_ui/audio/clock.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vantrel_ui::audio;

namespace {
PlayheadQuery query(std::int64_t start_tick, std::int64_t elapsed_ms, std::int32_t rn, std::int32_t rd,
                    std::int32_t sn = 1, std::int32_t sd = 1) {
  PlayheadQuery q;
  q.ui_start_tick = start_tick;
  q.ui_start_ms = 1000;
  q.now_ms = 1000 + elapsed_ms;
  q.rate_num = rn;
  q.rate_den = rd;
  q.speed_num = sn;
  q.speed_den = sd;
  return q;
}
}  // namespace

TEST(Playhead, FollowsDeliveredFramesWithADevice) {
  PlaybackClock clock;
  clock.start_tick = 300;
  clock.frames_played = 48000;
  clock.playing = true;
  auto q = query(/*ui start*/ 0, /*elapsed*/ 5000, 30, 1);
  clock.last_delivery_ms = q.now_ms;  // delivering right now
  // 48000 frames at 48 kHz is one second: 30 ticks, whatever the wall clock says
  EXPECT_EQ(derive_playhead(clock, true, 48000, q), 330);
  // the 30000/1001 rate truncates: 48000 frames -> 29.97 -> 29 ticks
  EXPECT_EQ(derive_playhead(clock, true, 48000, query(0, 0, 30000, 1001)), 329);
  // invalid rate or no sample rate: the start tick
  EXPECT_EQ(derive_playhead(clock, true, 0, q), 300);
  EXPECT_EQ(derive_playhead(clock, true, 48000, query(0, 0, 0, 1)), 300);
}

TEST(Playhead, WallTimeWithoutDeviceOrAtOtherSpeeds) {
  PlaybackClock clock;
  struct Case {
    bool device;
    PlayheadQuery q;
    std::int64_t want;
  } cases[] = {
      {false, query(10, 1000, 30, 1), 40},
      {true, query(10, 1000, 30, 1, 2, 1), 70},      // double speed runs on wall time
      {true, query(100, 1000, 30, 1, -1, 1), 70},    // backwards
      {false, query(0, 1500, 30000, 1001), 44},      // 44.955 truncated
      {false, query(5, -200, 30, 1), 5},             // a clock step back never moves it back
      {false, query(5, 1000, 30, 0), 5},             // invalid rate
      {false, query(5, 1000, 30, 1, 0, 1), 5},       // zero speed
      // Past 2^31 the playhead keeps moving; only the 64-bit end holds it.
      {false, query(std::numeric_limits<std::int32_t>::max() - 1, 100000, 30, 1),
       std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2999},
      {false, query(std::int64_t{1} << 33, 1000, 30, 1, 8, 1), (std::int64_t{1} << 33) + 240},
      {false, query(std::numeric_limits<std::int64_t>::max() - 10, 100000, 30, 1),
       std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(derive_playhead(clock, c.device, 48000, c.q), c.want)
        << c.q.ui_start_tick << " " << c.q.speed_num << "/" << c.q.speed_den;
  }
}

TEST(Playhead, ShortStarvationHoldsLongStallFallsBackToWallTime) {
  PlaybackClock clock;
  clock.start_tick = 0;
  clock.playing = true;
  clock.frames_played = 48000;  // one second delivered
  auto q = query(0, 2000, 30, 1);
  clock.last_delivery_ms = q.now_ms - 100;  // starved for 100 ms: hold
  EXPECT_EQ(derive_playhead(clock, true, 48000, q), 30);
  clock.last_delivery_ms = q.now_ms - 1000;  // the mixer stopped a second ago: keep moving
  EXPECT_EQ(derive_playhead(clock, true, 48000, q), 60);
  // nothing ever delivered since play began 2 s ago: wall time from the start
  clock.frames_played = 0;
  EXPECT_EQ(derive_playhead(clock, true, 48000, q), 60);
}

// The sound's own clock past tick 2^31 (a long timeline, or a play started far
// into it): the playhead follows the frames delivered, not a 32-bit bound.
TEST(Playhead, FollowsTheDevicePastThirtyTwoBits) {
  PlaybackClock clock;
  clock.start_tick = std::int64_t{1} << 33;
  clock.frames_played = 48000;
  clock.playing = true;
  auto q = query(0, 1000, 30, 1);
  clock.last_delivery_ms = q.now_ms;
  EXPECT_EQ(derive_playhead(clock, true, 48000, q), (std::int64_t{1} << 33) + 30);
}

TEST(Playhead, LostDeviceRunsOnWallTime) {
  PlaybackClock clock;
  clock.playing = true;
  clock.start_tick = 0;
  clock.frames_played = 0;
  clock.device_lost = true;
  EXPECT_EQ(derive_playhead(clock, true, 48000, query(12, 1000, 30, 1)), 42);
}

TEST(ProcessTime, IsMonotonicAndSixtyFourBit) {
  const auto a = process_time_ms();
  const auto b = process_time_ms();
  EXPECT_GE(a, 0);
  EXPECT_GE(b, a);
  static_assert(sizeof(decltype(process_time_ms())) == 8);
}
