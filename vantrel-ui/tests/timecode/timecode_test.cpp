#include "vantrel_ui/timecode/timecode.hpp"

#include <gtest/gtest.h>

#include <cstdint>

using vantrel_ui::timecode::format;

TEST(Timecode, PlainAndDropFrameCounting) {
  struct Case {
    std::int64_t tick;
    std::int32_t num, den;
    bool drop;
    const char* want;
  } cases[] = {
      {0, 30, 1, false, "00:00:00:00"},
      {95, 30, 1, false, "00:00:03:05"},
      {30 * 3600 + 31, 30, 1, false, "01:00:01:01"},
      {24, 24000, 1001, false, "00:00:01:00"},  // 23.976 counts whole frames of 24
      {1800, 30000, 1001, true, "00:01:00;02"},
      {1799, 30000, 1001, true, "00:00:59;29"},
      {17982, 30000, 1001, true, "00:10:00;00"},
      {17981, 30000, 1001, true, "00:09:59;29"},
      {3600, 60000, 1001, true, "00:01:00;04"},
      {1800, 30000, 1001, false, "00:01:00:00"},
      // Past the 32-bit range: 2^33 and the largest tick.
      {std::int64_t{1} << 33, 30, 1, false, "79536:25:53:02"},
      {std::int64_t{1} << 33, 30000, 1001, true, "79616:02:50;24"},
      {INT64_MAX, 30, 1, false, "85401592933840:31:00:07"},
      {INT64_MAX, 30000, 1001, true, "85487080013854:22:15;29"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format(c.tick, c.num, c.den, c.drop), c.want) << c.tick << " @" << c.num << "/" << c.den;
  }
}

TEST(Timecode, BrokenRatesGiveAFixedTextAndNeverDivideByZero) {
  struct Case {
    std::int32_t tick, num, den;
    bool drop;
    const char* want;
  } cases[] = {
      {100, 0, 1, false, "00:00:00:00"},
      {100, 30, 0, true, "00:00:00:00"},
      {100, -30, 1, false, "00:00:00:00"},
      {100, 30, -1, true, "00:00:00:00"},
      {-5, 30, 1, false, "00:00:00:00"},  // before the start: reads as the start
      // 1/1 with drop-frame: the formula drops nothing per minute; plain counting.
      {61, 1, 1, true, "00:01:01;00"},
      // A rate far below one frame a second counts whole seconds.
      {10, 1, 1000000, true, "00:00:10;00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format(c.tick, c.num, c.den, c.drop), c.want) << c.tick << " @" << c.num << "/" << c.den;
  }
}
