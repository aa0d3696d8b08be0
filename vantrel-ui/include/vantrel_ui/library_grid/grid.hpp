#pragma once
// Arithmetic of the library panel's tile grids (media, audio, presets,
// effects, transitions): how many columns fit, where a tile goes, how large
// the scrolled content is, how long a dragged item lands on the timeline, and
// how wide the panel may be. Pure functions, shared by every tab.

#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrel_ui::library_grid {

inline constexpr double tile_size = 100.0;
// A still image (or any item without a usable duration) lands this long.
inline constexpr double still_seconds = 5.0;

// Saturating double -> int; NaN gives `nan_value`.
inline int to_int(double v, int nan_value = 0) {
  if (std::isnan(v)) return nan_value;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// As many tiles as fit with `gap` between them and at both edges; at least 1,
// also for a width that is not a number.
inline int columns(double width, double gap, double tile = tile_size) {
  const double n = std::floor((width - gap) / (tile + gap));
  if (std::isnan(n) || n < 1.0) return 1;
  return to_int(n, 1);
}

// Lines needed for `count` tiles; 0 for no tiles or no columns.
inline int rows(int count, int cols) {
  if (cols < 1 || count <= 0) return 0;
  return to_int(std::floor((static_cast<double>(count) + cols - 1) / cols));
}

// Length of the content along one axis for `n` tiles: padding at both ends,
// gaps between. 0 when there is nothing to lay out.
inline double content_length(int n, double gap, double padding, double tile = tile_size) {
  if (n < 1) return 0.0;
  return 2.0 * padding + n * tile + (n - 1) * gap;
}

struct Position {
  double x = 0.0;
  double y = 0.0;
};

// Row-major place of tile `index`; a negative index wraps into [0, columns).
inline Position tile_position(int index, int cols, double padding, double gap, double tile = tile_size) {
  const int c = cols < 1 ? 1 : cols;
  int column = index % c;
  if (column < 0) column += c;
  const double line = std::floor(static_cast<double>(index) / c);
  return {padding + column * (tile + gap), padding + line * (tile + gap)};
}

// The largest tick the markup holds exactly (a JavaScript number: 2^53 - 1).
inline constexpr std::int64_t max_markup_tick = (std::int64_t{1} << 53) - 1;

// Whole seconds at the timeline rate, rounded; at least 1 tick (also for a
// zero or broken rate), at most max_markup_tick.
inline std::int64_t seconds_to_ticks(double seconds, int rate_num, int rate_den) {
  const double ticks = std::round(seconds * rate_num / rate_den);
  if (std::isnan(ticks) || ticks < 1.0) return 1;
  if (ticks >= static_cast<double>(max_markup_tick)) return max_markup_tick;
  return static_cast<std::int64_t>(ticks);
}

// Length a dragged media item lands with: its own duration, or, for a still
// image or an item whose duration is unknown, the still default, so no drop
// ever makes an empty clip.
inline std::int64_t media_drag_ticks(std::int64_t duration_ticks, bool is_image, int rate_num, int rate_den) {
  if (!is_image && duration_ticks > 0) return duration_ticks;
  return seconds_to_ticks(still_seconds, rate_num, rate_den);
}

// The library panel's width kept within [minimum, maximum], whether it comes
// from a drag or from a saved layout; a width that is not a number gives the
// minimum.
inline double clamp_panel_width(double width, double minimum, double maximum) {
  if (std::isnan(width) || width < minimum) return minimum;
  if (width > maximum) return maximum;
  return width;
}

}  // namespace vantrel_ui::library_grid
