#pragma once
// Marks and labels of the time ruler (`RulerMath.ruler_ticks`). Pure; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel_ui::ruler {

struct TickRow {
  std::string label;  // empty on minor marks
  float x = 0.0f;     // pixels in the ruler, whole
  bool major = false;
  bool operator==(const TickRow&) const = default;
};

inline constexpr std::size_t kMaxRows = 2048;

// origin_x: pixel x of tick 0; width: view width in pixels; scale: pixels per
// tick. A rate part that is not positive, or a width or scale that is not
// above 0, gives no rows. Ticks below 0 give no row; at most kMaxRows rows.
std::vector<TickRow> layout(float origin_x, float width, float scale, std::int32_t rate_num,
                            std::int32_t rate_den);

// The label of a major mark at `tick`: "15f" inside a second, "01:05" below an
// hour, "1:00:00" from an hour on. fps must be positive.
std::string label(std::int64_t tick, std::int64_t fps);

struct Steps {
  std::int64_t major = 0;
  std::int64_t minor = 0;
  bool operator==(const Steps&) const = default;
};
Steps steps(std::int64_t fps, float scale);

}  // namespace vantrel_ui::ruler
