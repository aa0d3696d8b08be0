/*
 * Works out the marks of a time ruler for the visible stretch of a timeline. layout checks its
 * input, has steps choose spacings wide enough at the current zoom, then walks the minor multiples
 * across the view, placing each at tick * zoom + origin and labelling the major ones. A tick is
 * one frame here, so zoom is pixels per frame and origin is the x of tick 0.
 */
#include "vantrel_ui/ruler/ruler.hpp"

#include "vantrel_ui/timecode/timecode.hpp"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

namespace vantrel_ui::ruler {
namespace {

constexpr double kMajorMinPx = 90.0;
constexpr double kMinorMinPx = 13.0;
constexpr double kMarginPx = 60.0;

constexpr std::int64_t kFrameSteps[] = {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30};
constexpr std::int64_t kSecondSteps[] = {1,   2,   3,   5,    10,   15,   30,    60,   120,
                                         180, 300, 600, 900, 1800, 3600, 7200, 18000, 36000};
constexpr std::int64_t kMinorDivisors[] = {10, 8, 6, 5, 4, 3, 2};

// A tick from a floored or ceiled value, kept far enough inside 64 bits that
// adding the margin or a step cannot overflow.
std::int64_t to_tick(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max() / 2;
  if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min() / 2;
  return static_cast<std::int64_t>(v);
}

// C++ division truncates toward zero, so -7 / 2 gives -3 where this gives -4. layout negates twice
// to round up instead: first = 7 with a minor step of 5 starts at -floor_div(-7, 5) * 5 = 10.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

// At 24 fps and zoom 10, the first frame step that divides 24 and spans 90 px is 12; its minor
// step is 12 / 6 = 2, at 20 px.
Steps steps(std::int64_t fps, double zoom) {
  Steps s;
  if (fps > 1) {
    for (std::int64_t k : kFrameSteps) {
      if (k < fps && fps % k == 0 && static_cast<double>(k) * zoom >= kMajorMinPx) {
        s.major = k;
        break;
      }
    }
  }
  if (s.major == 0) {
    // Preset to the longest step, which stands when even that is narrower than the minimum.
    s.major = fps * kSecondSteps[std::size(kSecondSteps) - 1];
    for (std::int64_t sec : kSecondSteps) {
      if (static_cast<double>(fps * sec) * zoom >= kMajorMinPx) {
        s.major = fps * sec;
        break;
      }
    }
  }
  // Divisors run from large to small, so the densest fitting split wins. If none fits, minor
  // equals major.
  s.minor = s.major;
  for (std::int64_t n : kMinorDivisors) {
    if (s.major % n == 0 && static_cast<double>(s.major / n) * zoom >= kMinorMinPx) {
      s.minor = s.major / n;
      break;
    }
  }
  return s;
}

// At 24 fps, tick 36 gives "12f", tick 48 "00:02" and tick 86400 "1:00:00".
std::string label(std::int64_t tick, std::int64_t fps) {
  char buf[48];
  if (fps <= 0) return {};
  if (tick % fps != 0) {
    std::snprintf(buf, sizeof buf, "%lldf", static_cast<long long>(tick % fps));
    return buf;
  }
  const long long seconds = static_cast<long long>(tick / fps);
  if (seconds < 3600) {
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  }
  return buf;
}

std::vector<TickRow> layout(double origin, double width, double zoom, std::int32_t rate_num,
                            std::int32_t rate_den) {
  std::vector<TickRow> rows;
  const std::int64_t fps = timecode::whole_fps(rate_num, rate_den);
  // Written as `!(x > 0.0)` so that NaN is refused as well.
  if (!(zoom > 0.0) || !(width > 0.0) || fps <= 0 || !std::isfinite(zoom) ||
      !std::isfinite(origin) || !std::isfinite(width)) {
    return rows;
  }
  const Steps s = steps(fps, zoom);
  const std::int64_t margin = to_tick(std::ceil(kMarginPx / zoom));
  const std::int64_t first = to_tick(std::floor(-origin / zoom)) - margin;
  const std::int64_t last = to_tick(std::ceil((width - origin) / zoom)) + margin;
  // The first multiple of the minor step at or after `first`; no mark before 0.
  std::int64_t t = -floor_div(-first, s.minor) * s.minor;
  if (t < 0) t = 0;
  for (; t <= last && rows.size() < kMaxRows; t += s.minor) {
    TickRow row;
    row.x = static_cast<float>(std::round(static_cast<double>(t) * zoom + origin));
    // major is a whole multiple of minor, so stepping by minor from a multiple of it can't skip a
    // major mark.
    row.major = t % s.major == 0;
    if (row.major) row.label = label(t, fps);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vantrel_ui::ruler
