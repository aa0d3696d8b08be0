/*
 * Converts between timeline ticks, lanes and pixels, and works out zoom, scroll, snapping, drag
 * and drop results. The functions keep no state: they take the current view as arguments and
 * return new values. Horizontal positions share one mapping, x = tick * zoom + scroll_x, so zoom
 * is pixels per tick and scroll_x is normally 0 or negative.
 */
#include "vantrel_ui/timeline/viewport.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel_ui::timeline {
namespace {

constexpr std::int64_t kTickMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kTickMin = std::numeric_limits<std::int64_t>::min();
// 2^63 as a double: every value at or above it saturates.
constexpr double kTickLimit = 9223372036854775808.0;

double round_half_away(double v) { return std::round(v); }

// A whole number converted to a tick: NaN gives 0, values beyond the range
// saturate.
std::int64_t to_tick(double v) {
  if (std::isnan(v)) return 0;
  // The two bounds differ because 2^63 is one past the largest tick, while -2^63 is itself a valid
  // tick and can be cast.
  if (v >= kTickLimit) return kTickMax;
  if (v < -kTickLimit) return kTickMin;
  return static_cast<std::int64_t>(v);
}

float clamp_position(double p) {
  if (std::isnan(p)) return 0.0f;
  return static_cast<float>(std::clamp(p, 0.0, 100.0));
}

float clamp_zoom(double z) {
  return static_cast<float>(std::clamp(z, static_cast<double>(kMinZoom), static_cast<double>(kMaxZoom)));
}

}  // namespace

std::int64_t round_saturate(double v) { return to_tick(round_half_away(v)); }

std::int64_t px_to_ticks(double px, double zoom) { return round_saturate(px / zoom); }

std::int64_t snap_threshold(double zoom, bool enabled) {
  if (!enabled) return 0;
  float t = static_cast<float>(round_half_away(kSnapPixels / zoom));
  // At high zoom the quotient rounds to 0; an enabled snap still reaches at least one tick, so 0
  // means snapping is off.
  if (!(t >= 1.0f)) t = 1.0f;  // also NaN
  return to_tick(t);
}

std::int64_t seek_tick(double x, double origin, double scale) {
  const float t = static_cast<float>(round_half_away((x - origin) / scale));
  if (!(t >= 0.0f)) return 0;
  return to_tick(t);
}

std::int64_t seek_clamp(std::int64_t snapped, std::int64_t end) {
  return std::max<std::int64_t>(0, std::min(end, snapped));
}

float zoom_to_position(double zoom) {
  if (!(zoom > 0.0) || !std::isfinite(zoom)) return 0.0f;
  return clamp_position(std::log(zoom / static_cast<double>(kMinZoom)) / kZoomRangeLog * 100.0);
}

float position_to_zoom(double position) {
  const double p = clamp_position(position);
  // Position 0 gives kMinZoom, 50 about 28.3 times that and 100 gives 800 times, so equal steps
  // multiply the zoom equally.
  return static_cast<float>(static_cast<double>(kMinZoom) * std::pow(800.0, p / 100.0));
}

float step_position(double position, double step) {
  return clamp_position(static_cast<float>(static_cast<float>(position) + static_cast<float>(step)));
}

float wheel_zoom(double zoom, double delta_y) {
  if (!std::isfinite(delta_y)) return static_cast<float>(zoom);
  const float p = zoom_to_position(zoom);
  const float moved = static_cast<float>(static_cast<double>(p) + delta_y * kWheelZoomRate);
  return position_to_zoom(clamp_position(moved));
}

float fit_zoom(std::int64_t end_tick, double view_width) {
  if (end_tick < 1 || !(view_width > 0.0) || !std::isfinite(view_width)) return kDefaultZoom;
  // The 5% margin leaves room after the end: 1000 ticks in 2100 px give zoom 2, filling 2000 px.
  const float z = static_cast<float>(view_width / (static_cast<double>(end_tick) * 1.05));
  return clamp_zoom(z);
}

ZoomView zoom_about(double zoom, double scroll_x, double requested, double anchor) {
  ZoomView out{static_cast<float>(zoom), static_cast<float>(scroll_x)};
  if (!std::isfinite(requested) || !std::isfinite(anchor)) return out;
  const float z1 = clamp_zoom(requested);
  // Keeps the anchor tick at the same x. Anchor 100 at zoom 2 and scroll -50 sits at 150; at zoom
  // 4 the scroll becomes -250, and 400 - 250 is 150 again. The cap at 0 below takes priority over
  // holding the anchor.
  float s = static_cast<float>(scroll_x + anchor * (zoom - static_cast<double>(z1)));
  if (!std::isfinite(s)) return out;
  out.zoom = z1;
  out.scroll_x = std::min(s, 0.0f);
  return out;
}

double focus_anchor(std::int64_t playhead, double zoom, double scroll_x, double view_width) {
  const double x = static_cast<double>(playhead) * zoom + scroll_x;
  if (x >= 0.0 && x <= view_width) return static_cast<double>(playhead);
  if (!(zoom > 0.0)) return static_cast<double>(playhead);
  // With the playhead out of view, the anchor is the tick at the view's centre: width 800, scroll
  // -200 and zoom 2 give 300.
  return static_cast<float>((0.5 * view_width - scroll_x) / zoom);
}

double anchor_under(double pointer_x, double scroll_x, double zoom) {
  if (!(zoom > 0.0)) return 0.0;
  return static_cast<float>((pointer_x - scroll_x) / zoom);
}

float clamp_scroll(double value, double min_scroll) {
  if (std::isnan(value)) return 0.0f;
  return static_cast<float>(std::max(min_scroll, std::min(value, 0.0)));
}

float min_scroll(double view, double content) {
  const double d = view - content;
  if (std::isnan(d)) return 0.0f;
  return static_cast<float>(std::min(d, 0.0));
}

// Speed is positive in the band at the origin and negative in the far band, rising linearly from 0
// at the band's inner edge to the top speed at the outer edge and beyond.
float autoscroll_speed(double pointer, double origin, double extent) {
  if (pointer < origin + kAutoscrollBand) {
    const float r = static_cast<float>((origin + kAutoscrollBand - pointer) / kAutoscrollBand);
    return static_cast<float>(kAutoscrollTopSpeed) * std::clamp(r, 0.0f, 1.0f);
  }
  if (pointer > origin + extent - kAutoscrollBand) {
    const float r =
        static_cast<float>((pointer - (origin + extent - kAutoscrollBand)) / kAutoscrollBand);
    return -static_cast<float>(kAutoscrollTopSpeed) * std::clamp(r, 0.0f, 1.0f);
  }
  return 0.0f;
}

float autoscroll_step(double scroll, double speed, double min_scroll) {
  if (std::isnan(scroll) || std::isnan(speed)) return 0.0f;
  // Returns the movement left after clamping, not the requested speed: scroll -3 with speed 10
  // moves only 3, and 0 once the limit is reached.
  return static_cast<float>(static_cast<double>(clamp_scroll(scroll + speed, min_scroll)) - scroll);
}

std::int32_t drag_target_lane(std::int32_t origin_lane, double dy, double row_height,
                              double lane_pitch) {
  if (!(lane_pitch > 0.0)) return origin_lane;
  // Lane n starts at (n + 1) * lane_pitch, and the dragged row's centre picks the lane. With pitch
  // 50, height 40, lane 2 and dy 35, the centre is at 205, so floor(4.1) - 1 gives lane 3. The
  // result is not limited to existing lanes.
  const double v = std::floor((row_height * 0.5 + dy +
                               (static_cast<double>(origin_lane) + 1.0) * lane_pitch) /
                              lane_pitch) -
                   1.0;
  if (std::isnan(v)) return origin_lane;
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

std::int64_t drop_tick(double pointer_x, double lanes_x, double scroll_x, double zoom) {
  return std::max<std::int64_t>(0, px_to_ticks(pointer_x - lanes_x - scroll_x, zoom));
}

std::int32_t drop_lane(double pointer_y, double lanes_y, double scroll_y, double lane_pitch) {
  if (!(lane_pitch > 0.0)) return -1;
  // The row before lane 0 yields -1, the same value as an unusable pitch, and positions above it
  // go lower still.
  const double v = std::floor((pointer_y - lanes_y - scroll_y) / lane_pitch) - 1.0;
  if (std::isnan(v)) return -1;
  return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

double content_width(std::int64_t end_tick, std::int32_t rate_num, std::int32_t rate_den,
                     double zoom) {
  double tail = 0.0;
  if (rate_num > 0 && rate_den > 0) {
    tail = kTailSeconds * static_cast<double>(rate_num) / static_cast<double>(rate_den);
  }
  return static_cast<float>(zoom * (static_cast<double>(std::max<std::int64_t>(end_tick, 0)) + tail));
}

double rows_height(std::int64_t tracks, double row_height, double spacing) {
  const double n = static_cast<double>(std::max<std::int64_t>(tracks, 0));
  return (n + 1.0) * row_height + n * spacing;
}

std::int64_t transition_drag_duration(std::int64_t start_duration, double press_x,
                                      double pointer_x, double zoom) {
  // The duration changes by twice the pointer's travel: 10 px at zoom 2 adds 10 ticks.
  const double d = round_half_away(2.0 * (pointer_x - press_x) / zoom);
  const float v = static_cast<float>(d + static_cast<double>(start_duration));
  if (std::isnan(v) || v < 1.0f) return 1;
  return to_tick(v);
}

bool marquee_started(double start_x, double start_y, double end_x, double end_y) {
  return std::abs(end_x - start_x) > kMarqueeThreshold ||
         std::abs(end_y - start_y) > kMarqueeThreshold;
}

double lane_at_y(double y, double lane_pitch) {
  if (!(lane_pitch > 0.0)) return -1.0;
  return y / lane_pitch - 1.0;
}

// Keeps a tick window about one view span wider on each side, moving an edge only when its margin
// leaves 0.75 to 2 spans. With span 400 and view 1000 to 1400, the window 600 to 1800 survives a
// 100-tick scroll forward; at 150 the right margin is 250, so last becomes 1950.
TickWindow clip_window(const TickWindow& current, double scroll_x, double view_width, double zoom) {
  if (!(view_width > 0.0) || !(zoom > 0.0) || !std::isfinite(scroll_x) || !std::isfinite(view_width) ||
      !std::isfinite(zoom)) {
    return TickWindow{};
  }
  const double span = view_width / zoom;
  const double view_first = -scroll_x / zoom;
  const double view_last = view_first + span;
  TickWindow next = current;
  const double left_margin = view_first - current.first;
  // Written as a negated range test so that a NaN margin also recomputes the edge.
  if (!(left_margin >= 0.75 * span && left_margin <= 2.0 * span)) next.first = view_first - span;
  const double right_margin = current.last - view_last;
  if (!(right_margin >= 0.75 * span && right_margin <= 2.0 * span)) next.last = view_last + span;
  return next;
}

// Both ends are inclusive, and a negative duration counts as zero.
bool meets_window(const TickWindow& window, double start, double duration) {
  return start + std::max(duration, 0.0) >= window.first && start <= window.last;
}

}  // namespace vantrel_ui::timeline
