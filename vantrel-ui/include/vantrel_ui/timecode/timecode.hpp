#pragma once
// Timecode text of a tick (`TimelineMath.format_timecode`): "HH:MM:SS:FF",
// or with the drop-frame flag "HH:MM:SS;FF" counted the way drop-frame
// timecode skips frame numbers at 29.97 and 59.94. Pure; any thread.

#include <cstdint>
#include <string>

namespace vantrel_ui::timecode {

// Whole frames per second, rounded up: 30000/1001 gives 30, 25/1 gives 25.
// 0 when a rate part is zero or negative.
std::int64_t whole_fps(std::int32_t num, std::int32_t den);

// A rate with a zero or negative part gives "00:00:00:00" (never a division by
// zero); a negative tick is formatted as tick 0; a drop-frame flag on a rate
// whose drop-frame counts are not positive falls back to plain counting.
std::string format(std::int64_t tick, std::int32_t num, std::int32_t den, bool drop_frame);

}  // namespace vantrel_ui::timecode
