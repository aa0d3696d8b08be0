/*
 * Formats a tick count as hours, minutes, seconds and frames, with a semicolon before the frames
 * when drop-frame numbering is used.
 */
#include "vantrel_ui/timecode/timecode.hpp"

#include <cmath>
#include <cstdio>

namespace vantrel_ui::timecode {

// Rounds up, so 30000/1001 counts as 30 frames to a second. A rate that is not positive gives 0,
// which format shows as all zeros.
std::int64_t whole_fps(std::int32_t num, std::int32_t den) {
  if (num <= 0 || den <= 0) return 0;
  return (static_cast<std::int64_t>(num) + den - 1) / den;
}

namespace {

std::string hms(std::int64_t seconds, std::int64_t frames, char sep) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld%c%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>((seconds / 60) % 60), static_cast<long long>(seconds % 60), sep,
                static_cast<long long>(frames));
  return buf;
}

}  // namespace

std::string format(std::int64_t tick, std::int32_t num, std::int32_t den, bool drop_frame) {
  const std::int64_t fps = whole_fps(num, den);
  if (fps <= 0) return "00:00:00:00";
  if (tick < 0) tick = 0;
  if (drop_frame) {
    const auto dropped = static_cast<std::int64_t>(
        std::round(static_cast<double>(num) / static_cast<double>(den) * 0.066666));
    const std::int64_t per_ten = fps * 600 - 9 * dropped;
    const std::int64_t per_minute = fps * 60 - dropped;
    if (dropped >= 0 && per_ten > 0 && per_minute > 0) {
      // The frame number with the skipped numbers added back can pass the
      // largest tick, so it is counted wider.
      __int128 m = static_cast<__int128>(tick) + static_cast<__int128>(9 * dropped) * (tick / per_ten);
      const std::int64_t r = tick % per_ten;
      // Drop-frame skips numbers, not pictures, at the start of each minute except each tenth. At
      // 30000/1001, dropped is 2, per_minute 1798 and per_ten 17982: tick 1799 stays 00:00:59;29,
      // while tick 1800 gains 2 and reads 00:01:00;02.
      if (r > dropped) m += dropped * ((r - dropped) / per_minute);
      return hms(static_cast<std::int64_t>(m / fps), static_cast<std::int64_t>(m % fps), ';');
    }
  }
  const std::int64_t frames = tick % fps;
  return hms((tick - frames) / fps, frames, ':');
}

}  // namespace vantrel_ui::timecode
