// TimelineMath's own invokables: the timeline view's arithmetic, forwarded to
// the worker-side module so that it is written (and tested) once.

#include "vantrel_ui/globals/timeline.hpp"
#include "vantrel_ui/timeline/viewport.hpp"

namespace vantrel_ui {

namespace tv = timeline;

// The result reaches scripts as a double-based number, so ticks are exact there only up to 2^53.
qint64 TimelineMath::px_to_ticks(double px, double zoom) const { return tv::px_to_ticks(px, zoom); }
// The switch is handed down with the zoom, so callers pass it along instead of deciding for
// themselves what a disabled snap means.
qint64 TimelineMath::snap_threshold(double zoom, bool enabled) const {
  return tv::snap_threshold(zoom, enabled);
}
qint64 TimelineMath::seek_tick(double x, double origin, double scale) const {
  return tv::seek_tick(x, origin, scale);
}
// Works on a tick, not on a pixel position, so the pointer has to go through seek_tick first.
qint64 TimelineMath::seek_clamp(qint64 snapped, qint64 end) const { return tv::seek_clamp(snapped, end); }
double TimelineMath::zoom_to_position(double zoom) const { return tv::zoom_to_position(zoom); }
double TimelineMath::position_to_zoom(double position) const {
  return tv::position_to_zoom(position);
}
// Takes and returns a position, not a zoom. To step a zoom, convert with zoom_to_position, step,
// then convert back with position_to_zoom.
double TimelineMath::step_position(double position, double step) const {
  return tv::step_position(position, step);
}
double TimelineMath::wheel_zoom(double zoom, double delta_y) const {
  return tv::wheel_zoom(zoom, delta_y);
}
double TimelineMath::fit_zoom(qint64 end_tick, double view_width) const {
  return tv::fit_zoom(end_tick, view_width);
}
// Zoom and scroll come back together because they belong to one view change; applying only one
// would leave the view inconsistent. Scripts read the two values by these key names.
QVariantMap TimelineMath::zoom_about(double zoom, double scroll_x, double requested,
                                     double anchor) const {
  const auto v = tv::zoom_about(zoom, scroll_x, requested, anchor);
  return {{"zoom", static_cast<double>(v.zoom)}, {"scroll_x", static_cast<double>(v.scroll_x)}};
}
double TimelineMath::focus_anchor(qint64 playhead, double zoom, double scroll_x,
                                  double view_width) const {
  return tv::focus_anchor(playhead, zoom, scroll_x, view_width);
}
double TimelineMath::anchor_under(double pointer_x, double scroll_x, double zoom) const {
  return tv::anchor_under(pointer_x, scroll_x, zoom);
}
// Only a lower limit is passed in, normally the result of min_scroll for the current view and
// content, so compute it again when either changes. Inside this method the parameter hides the
// method of the same name.
double TimelineMath::clamp_scroll(double value, double min_scroll) const {
  return tv::clamp_scroll(value, min_scroll);
}
double TimelineMath::min_scroll(double view, double content) const {
  return tv::min_scroll(view, content);
}
double TimelineMath::autoscroll_speed(double pointer, double origin, double extent) const {
  return tv::autoscroll_speed(pointer, origin, extent);
}
// Second half of a pair: autoscroll_speed turns the pointer position into a speed, and this
// applies it to the current scroll.
double TimelineMath::autoscroll_step(double scroll, double speed, double min_scroll) const {
  return tv::autoscroll_step(scroll, speed, min_scroll);
}
// No track count goes in, so the caller has to check the returned lane against the tracks that
// exist. The same holds for drop_lane.
int TimelineMath::drag_target_lane(int origin_lane, double dy, double row_height,
                                   double lane_pitch) const {
  return tv::drag_target_lane(origin_lane, dy, row_height, lane_pitch);
}
qint64 TimelineMath::drop_tick(double pointer_x, double lanes_x, double scroll_x, double zoom) const {
  return tv::drop_tick(pointer_x, lanes_x, scroll_x, zoom);
}
int TimelineMath::drop_lane(double pointer_y, double lanes_y, double scroll_y,
                            double lane_pitch) const {
  return tv::drop_lane(pointer_y, lanes_y, scroll_y, lane_pitch);
}
// The rate travels as two integers, so 30000/1001 arrives exact instead of as a rounded 29.97.
double TimelineMath::content_width(qint64 end_tick, int rate_num, int rate_den, double zoom) const {
  return tv::content_width(end_tick, rate_num, rate_den, zoom);
}
double TimelineMath::rows_height(int tracks, double row_height, double spacing) const {
  return tv::rows_height(tracks, row_height, spacing);
}
// Takes the duration and pointer position from the start of the drag. Passing those same values on
// every move keeps rounding from adding up.
qint64 TimelineMath::transition_drag_duration(qint64 start_duration, double press_x, double pointer_x,
                                           double zoom) const {
  return tv::transition_drag_duration(start_duration, press_x, pointer_x, zoom);
}
bool TimelineMath::marquee_started(double start_x, double start_y, double end_x,
                                   double end_y) const {
  return tv::marquee_started(start_x, start_y, end_x, end_y);
}
// Returns a double, unlike drop_lane, so a caller that needs a lane index must convert it.
double TimelineMath::lane_at_y(double y, double lane_pitch) const {
  return tv::lane_at_y(y, lane_pitch);
}

}  // namespace vantrel_ui
