#include "vantrel_ui/ruler/ruler.hpp"

#include "vantrel_ui/timecode/timecode.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vantrel_ui::ruler {

namespace {

// floor/ceil results saturated into 64 bits, NaN counted as 0.
std::int64_t to_i64(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233715e18f) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9.2233715e18f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::int64_t sat_add64(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<std::int64_t>::max()
                                                     : std::numeric_limits<std::int64_t>::min();
  return r;
}

}  // namespace

Steps steps(std::int64_t fps, float scale) {
  std::int64_t major = 0;
  if (fps >= 2 && scale >= 90.0f) return {1, 1};
  for (std::int64_t d : {2, 3, 4, 5, 6, 10, 12, 15, 20, 30}) {
    if (d < fps && fps % d == 0 && static_cast<float>(d) * scale >= 90.0f) {
      major = d;
      break;
    }
  }
  if (major == 0) {
    for (std::int64_t m : {1, 2, 3, 5, 10, 15, 30, 60, 120, 180, 300, 600, 900, 1800, 3600, 7200, 18000}) {
      if (static_cast<float>(fps * m) * scale >= 90.0f) {
        major = fps * m;
        break;
      }
    }
    if (major == 0) major = fps * 36000;
  }
  std::int64_t minor = major;
  for (std::int64_t k : {10, 8, 6, 5, 4, 3, 2}) {
    if (major % k == 0 && static_cast<float>(major / k) * scale >= 13.0f) {
      minor = major / k;
      break;
    }
  }
  return {major, minor};
}

std::string label(std::int64_t tick, std::int64_t fps) {
  char buf[48];
  if (tick % fps != 0) {
    std::snprintf(buf, sizeof buf, "%lldf", static_cast<long long>(tick % fps));
  } else {
    const std::int64_t s = tick / fps;
    if (s < 3600) {
      std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>((s / 60) % 60),
                    static_cast<long long>(s % 60));
    } else {
      std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                    static_cast<long long>((s / 60) % 60), static_cast<long long>(s % 60));
    }
  }
  return buf;
}

std::vector<TickRow> layout(float origin_x, float width, float scale, std::int32_t rate_num, std::int32_t rate_den) {
  std::vector<TickRow> rows;
  if (rate_num <= 0 || rate_den <= 0 || !(width > 0.0f) || !(scale > 0.0f)) return rows;
  const std::int64_t fps = timecode::whole_fps(rate_num, rate_den);
  const Steps st = steps(fps, scale);
  const std::int64_t margin = to_i64(std::ceil(60.0f / scale));
  const std::int64_t first = sat_add64(to_i64(std::floor(-origin_x / scale)), -margin);
  const std::int64_t last = sat_add64(to_i64(std::ceil((width - origin_x) / scale)), margin);
  // First multiple of the minor step at or after the range start; ticks below
  // 0 give no row, so the walk starts at 0 at the earliest.
  std::int64_t t = 0;
  if (first > 0) {
    t = first / st.minor * st.minor;
    if (t < first) t = sat_add64(t, st.minor);
  }
  for (; t <= last && rows.size() < kMaxRows; t = sat_add64(t, st.minor)) {
    TickRow row;
    row.x = std::round(static_cast<float>(t) * scale + origin_x);
    row.major = t % st.major == 0;
    if (row.major) row.label = label(t, fps);
    rows.push_back(std::move(row));
    if (t == std::numeric_limits<std::int64_t>::max()) break;
  }
  return rows;
}

}  // namespace vantrel_ui::ruler
