#pragma once
// Arithmetic of the timeline panel's view: pixels to ticks, the snapping
// threshold, seeking on the ruler, the zoom scale shared by the toolbar's
// slider and the wheel, Fit, zooming about an anchor tick, scroll bounds,
// auto-scroll near the lanes' edges, lanes under a drag, the transition
// block's duration drag and the rubber band's ranges.
//
// Threads: pure functions of their arguments, callable from any thread. The
// markup reaches them through `TimelineMath` on the UI thread.
//
// Lengths are logical pixels, ticks are timeline frames held as signed 64-bit
// integers (conversions from pixels saturate to that range, a NaN gives 0),
// the zoom is pixels per tick. Where the view keeps a value as a
// 32-bit float (zoom, scroll offsets, slider positions) the result is rounded
// to float the same way, so that a value computed here and one read back from
// a property compare equal.

#include <cstdint>

namespace vantrel_ui::timeline {

inline constexpr float kMinZoom = 0.05f;
inline constexpr float kMaxZoom = 40.0f;
inline constexpr float kDefaultZoom = 3.0f;
// ln(800): the zoom range 0.05 .. 40 spans a factor of 800.
inline constexpr double kZoomRangeLog = 6.684611727667927;
// Slider positions moved by one click of the toolbar's "−" or "+".
inline constexpr float kZoomButtonStep = 8.0f;
// Slider positions per pixel of wheel delta under Ctrl or Meta.
inline constexpr double kWheelZoomRate = 0.15;
// Width of the bands at the lanes' edges that scroll while dragging, and the
// top speed reached at the edge (px per timer tick).
inline constexpr double kAutoscrollBand = 32.0;
inline constexpr double kAutoscrollTopSpeed = 16.0;
// Pointer travel that turns a press on the lanes into a rubber band.
inline constexpr double kMarqueeThreshold = 3.0;
// Snapping reaches this many pixels either side of a candidate.
inline constexpr double kSnapPixels = 10.0;
// Seconds of empty timeline shown after the last clip.
inline constexpr double kTailSeconds = 5.0;

// `v` rounded half away from zero and saturated to the tick range; NaN gives 0.
std::int64_t round_saturate(double v);

// The ticks covered by `px` at `zoom`: px / zoom, rounded half away from zero,
// saturated; NaN (also 0 / 0) gives 0.
std::int64_t px_to_ticks(double px, double zoom);

// The snapping threshold: 10 px in ticks, at least 1 (a zero zoom gives the
// largest tick); 0 while snapping is off.
std::int64_t snap_threshold(double zoom, bool enabled);

// The tick under ruler x for a ruler whose tick 0 lies at `origin`: rounded
// half away from zero and kept as a float tick would be; a tick below 0 or NaN
// gives 0, beyond the tick range the largest tick.
std::int64_t seek_tick(double x, double origin, double scale);
// The playhead a seek writes: the snapped tick limited to the timeline's end,
// then raised to 0.
std::int64_t seek_clamp(std::int64_t snapped, std::int64_t end);

// The zoom scale of the slider: position 0 .. 100 for zoom 0.05 .. 40 on a
// logarithmic scale. Positions are clamped into 0 .. 100; a zoom that is not
// positive or not finite gives position 0.
float zoom_to_position(double zoom);
float position_to_zoom(double position);
// A position moved by `step` and kept within 0 .. 100.
float step_position(double position, double step);
// The zoom after a Ctrl/Meta wheel event with vertical delta `delta_y` (px):
// each pixel moves the slider position by 0.15, a positive delta zooms in.
float wheel_zoom(double zoom, double delta_y);

// The zoom at which the timeline's end lands at 1 / 1.05 of `view_width`,
// within 0.05 .. 40; the default zoom when the timeline is empty or the view
// has no width yet.
float fit_zoom(std::int64_t end_tick, double view_width);

struct ZoomView {
  float zoom = kDefaultZoom;
  float scroll_x = 0.0f;
};
// Zooms to `requested` (clamped into 0.05 .. 40) keeping tick `anchor` at its x:
// scroll_x moves by anchor × (old zoom − new zoom) and is capped at 0 (the lower
// bound follows from the content width, which the panel applies). A
// non-finite request or anchor changes nothing.
ZoomView zoom_about(double zoom, double scroll_x, double requested, double anchor);
// The tick a toolbar zoom keeps in place: the playhead while it is within the
// visible width, else the tick under the middle of the view.
double focus_anchor(std::int64_t playhead, double zoom, double scroll_x, double view_width);
// The tick under a pointer at x `pointer_x` in the lanes' view.
double anchor_under(double pointer_x, double scroll_x, double zoom);

// A scroll offset kept within [min_scroll, 0].
float clamp_scroll(double value, double min_scroll);
// The lowest scroll offset for content of `content` px in a view of `view` px.
float min_scroll(double view, double content);

// Auto-scroll speed (px per timer tick) for a pointer at `pointer` (window
// coordinates) along a view starting at `origin` and `extent` long: ramps from
// 0 at 32 px inside an edge to 16 at the edge and beyond; positive towards the
// start. The start band wins when the view is narrower than the two bands.
float autoscroll_speed(double pointer, double origin, double extent);

// The step one auto-scroll tick applies to an offset: the speed added to the
// offset, clamped to [min_scroll, 0], minus the offset before the tick (0 once
// the view rests at a bound).
float autoscroll_step(double scroll, double speed, double min_scroll);

// The lane a dragged clip is over: it changes once the pointer has travelled
// past the middle of the next row (lane index saturated; may be −1 and below
// for the rows above the first track).
std::int32_t drag_target_lane(std::int32_t origin_lane, double dy, double row_height,
                              double lane_pitch);
// The tick under a library drag at window x `pointer_x`, never below 0.
std::int64_t drop_tick(double pointer_x, double lanes_x, double scroll_x, double zoom);
// The lane under a library drag at window y `pointer_y`: the spacer row above
// the first track gives −1.
std::int32_t drop_lane(double pointer_y, double lanes_y, double scroll_y, double lane_pitch);

// Width of the lanes' content: the timeline's end plus five seconds at the
// timeline's rate (no tail when the rate is not positive).
double content_width(std::int64_t end_tick, std::int32_t rate_num, std::int32_t rate_den,
                     double zoom);
// Height of a stack of one spacer row and `tracks` track rows, `spacing` apart.
double rows_height(std::int64_t tracks, double row_height, double spacing);

// A transition's duration while its grip is dragged from window x `press_x` to
// `pointer_x`: the block grows on both sides of the cut, so the grip's travel
// counts twice; never below 1 tick.
std::int64_t transition_drag_duration(std::int64_t start_duration, double press_x,
                                      double pointer_x, double zoom);

// Whether the pointer has left the press point by more than 3 px on an axis.
bool marquee_started(double start_x, double start_y, double end_x, double end_y);
// The (fractional) lane at lanes-content y: lane 0 is the first track row,
// below the spacer row.
double lane_at_y(double y, double lane_pitch);

// The stretch of ticks whose clips the lanes keep as items: the view plus a
// margin on either side, so that clips exist a little before they scroll in.
// An edge is kept while its margin stays between three quarters of a view
// span and two view spans, and is otherwise put one view span beyond the
// view. So a scroll or a zoom step moves an edge only now and then, and then
// by a strip of clips at a time, while a zoom-in also lets go of what it left
// far behind. A view that has no width or no positive zoom (a lane shown
// outside the panel) keeps every tick.
struct TickWindow {
  double first = -1e300;
  double last = 1e300;
  bool operator==(const TickWindow&) const = default;
};
TickWindow clip_window(const TickWindow& current, double scroll_x, double view_width, double zoom);
// Whether a clip over [start, start + duration] meets the window (touching
// counts).
bool meets_window(const TickWindow& window, double start, double duration);

}  // namespace vantrel_ui::timeline
