#pragma once
// The time ruler's marks (`RulerMath.ruler_ticks`): where the marks of the
// visible stretch fall, which are major, and what a major mark says. The
// program's handler and the ruler's own fallback both read this one table.
//
// Threads: pure functions, any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel_ui::ruler {

struct TickRow {
  std::string label;  // "" on minor marks
  float x = 0.0f;     // px from the ruler's left edge, a whole pixel
  bool major = false;
  bool operator==(const TickRow&) const = default;
};

inline constexpr std::size_t kMaxRows = 2048;

struct Steps {
  std::int64_t major = 0;  // ticks between labelled marks
  std::int64_t minor = 0;  // ticks between marks
  bool operator==(const Steps&) const = default;
};

// The steps at `zoom` px per tick for a rate of `fps` whole frames a second:
// the major step is the first of 1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30 frames
// that divides the second (and is shorter than it), else the first of 1, 2, 3,
// 5, 10, 15, 30 s, 1, 2, 3, 5, 10, 15, 30 min, 1, 2, 5, 10 h, that is at least
// 90 px wide (10 h when none is); the minor step is the major step divided by
// the first of 10, 8, 6, 5, 4, 3, 2 that gives whole ticks at least 13 px
// apart, else the major step.
Steps steps(std::int64_t fps, double zoom);

// The label of a major mark: "MM:SS" below an hour, "H:MM:SS" from an hour on,
// and inside a second the frame number followed by "f" ("15f"). "" when fps is
// not positive.
std::string label(std::int64_t tick, std::int64_t fps);

// The marks of a ruler `width` px wide whose tick 0 lies at x `origin`, at
// `zoom` px per tick: every minor step from 60 px (or a little more) left of
// the ruler to as far right of it, none before tick 0, at most kMaxRows, in
// increasing x. The rate counts as its whole frames a second rounded up
// (30000/1001 as 30). Empty when the zoom, the width or a rate part is not
// positive, or a value is not finite.
std::vector<TickRow> layout(double origin, double width, double zoom, std::int32_t rate_num,
                            std::int32_t rate_den);

}  // namespace vantrel_ui::ruler
