#pragma once
// Geometry of the preview's viewport and transform gizmo (`TransformGizmo`
// pure callbacks `clamp_pan`, `pan_by`, `zoom_at_point`, `nudge_transform`,
// `gizmo_handles`, `gizmo_contains`, `gizmo_bounds`, `gizmo_move`,
// `gizmo_scale`, `gizmo_rotate`, `gizmo_anchor`, and what the handler of
// `ClipInspector.clip_placement` shares). Pure; any thread.
//
// The viewport maps the canvas into the preview area: the canvas is fitted into
// the view, multiplied by the zoom and centred, then moved by the pan. A canvas
// point c is at view point c * s + offset.

#include "vantrel_ui/timeline/rows.hpp"

#include <vantrel_engine/composite.hpp>

#include <functional>
#include <optional>
#include <string>

namespace vantrel_ui::gizmo {

using timeline::ClipRow;
using timeline::TimelineRecord;
using ClipPlacement = vantrel_engine::composite::CanvasPlacement;

struct Point {
  float x = 0.0f, y = 0.0f;
};

struct Viewport {
  float view_width = 0.0f, view_height = 0.0f;
  float zoom = 1.0f;  // not finite: 1; below 0.01: 0.01
  float pan_x = 0.0f, pan_y = 0.0f;
};

struct Mapping {
  float canvas_width = 1.0f, canvas_height = 1.0f;  // whole pixels, at least 1
  float scale = 1.0f;                                // view pixels per canvas pixel
  float offset_x = 0.0f, offset_y = 0.0f;
  Point to_view(Point c) const { return {c.x * scale + offset_x, c.y * scale + offset_y}; }
  Point to_canvas(Point v) const { return {(v.x - offset_x) / scale, (v.y - offset_y) / scale}; }
};
// Nothing when the viewport gives no positive scale.
std::optional<Mapping> map_viewport(float canvas_width, float canvas_height, const Viewport& viewport);

// The view the preview shows after a pan or zoom (`ViewportState`).
struct ViewState {
  float pan_x = 0.0f, pan_y = 0.0f;
  float zoom = 1.0f;
  bool operator==(const ViewState&) const = default;
};

// The limits every change of the preview's view goes through. The zoom is
// kept within 0.1 .. 8 (not finite: 1); on each axis the pan may push the
// zoomed canvas at most half its overhang out of the view, so a canvas smaller
// than the view stays centred. The content size is the canvas size as the UI
// has it; any size of 0 or less gives a fit of 1.
ViewState clamp_pan(float content_width, float content_height, const Viewport& viewport);
// The pan moved by (dx, dy), then clamped.
ViewState pan_by(float content_width, float content_height, const Viewport& viewport, float dx, float dy);
// Zooms to `new_zoom` (limited) keeping the canvas point under `point` where
// it is, then clamps the pan for the new zoom. A current zoom of 0 or less
// leaves the pan as it was before clamping.
ViewState zoom_at_point(float content_width, float content_height, const Viewport& viewport, Point point,
                        float new_zoom);

// `GizmoTransform`: the transform a drag proposes. All zero when not valid.
struct GizmoResult {
  float anchor_x = 0, anchor_y = 0;
  float guide_x = 0, guide_y = 0;  // the canvas centre in view pixels (move only)
  float opacity = 0;
  float position_x = 0, position_y = 0;
  float rotation = 0;
  float scale = 0;
  bool changed = false;
  bool snapped_y = false;  // horizontal guide: the y position snapped to the centre
  bool snapped_x = false;  // vertical guide: the x position snapped to the centre
  bool valid = false;
  // Not valid since the clip is on a locked track; the values are where the
  // gesture would have put it.
  bool locked = false;
  bool operator==(const GizmoResult&) const = default;
};

// Corners in the order top-left, top-right, bottom-right, bottom-left of the
// unrotated box; everything in view pixels.
struct GizmoBounds {
  float anchor_x = 0, anchor_y = 0;
  float handle_x = 0, handle_y = 0;
  float corner_x[4] = {0, 0, 0, 0};
  float corner_y[4] = {0, 0, 0, 0};
  // The clip is on a locked track: the frame shows what is selected, and
  // nothing on it moves the clip.
  bool locked = false;
  bool valid = false;
};

struct PickedClip {
  std::string clip_id;   // empty: nothing hit
  std::string track_id;
  bool operator==(const PickedClip&) const = default;
};

// Media clips, and generated clips of kind "ellipse", "solid", "text" or
// "rect", on enabled tracks other than audio: what the picture shows.
bool drawn_in_picture(const timeline::TrackRow& track, const ClipRow& clip);
// What the gizmo may change: drawn in the picture and not on a locked track.
bool is_eligible(const timeline::TrackRow& track, const ClipRow& clip);

// The clip's layer on the canvas from the row's transform fields, as the
// compositor places it: the anchor is a point of it.
ClipPlacement layer_placement(const ClipRow& clip, float canvas_width, float canvas_height);
// The clip's box on the canvas, what the frame shows and a click hits: the
// layer of a media clip; of a generated clip, the part of its layer that its
// visible pixels cover.
ClipPlacement clip_placement(const ClipRow& clip, float canvas_width, float canvas_height);

// Values sent for a clip at a tick that the record does not hold yet (the
// next version will): each one set stands for the record's value there, so
// that a gesture starts from what was sent rather than from what is shown.
struct SentTransform {
  std::optional<float> anchor_x, anchor_y, opacity, position_x, position_y, rotation, scale;
};

// The first eligible clip with this id (tracks and clips in order), its
// transform fields set to the values at `tick` (clamped into the clip), or to
// the ones `sent` holds.
std::optional<ClipRow> find_clip_transform(const TimelineRecord& timeline, const std::string& clip_id,
                                           std::int64_t tick, const SentTransform& sent = {});

// The anchor point of a clip row in view pixels.
std::optional<Point> anchor_in_view(float canvas_width, float canvas_height, const ClipRow& clip,
                                    const Viewport& viewport);

// The first clip (lane 0 first) whose box holds the pointer; nothing outside
// the canvas. Each clip stands where `sent` (by clip id) puts it, when given:
// a press finds the clip where the picture shows it.
using SentLookup = std::function<SentTransform(const std::string& clip_id)>;
PickedClip pick_clip_at(const TimelineRecord& timeline, std::int64_t tick, Point pointer, const Viewport& viewport,
                        const SentLookup& sent = {});
// Whether the clip's box holds the pointer (no canvas-bounds test).
bool clip_box_contains(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick, Point pointer,
                       const Viewport& viewport, const SentTransform& sent = {});
// The gizmo of the clip (drawn on a locked track too), where `sent` puts it;
// `live` replaces anchor, position, rotation and scale.
GizmoBounds gizmo_bounds(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick,
                         const Viewport& viewport, const GizmoResult* live, const SentTransform& sent = {});

// The drags start from the clip's transform at the tick, or from what `sent`
// holds for it.
GizmoResult gizmo_move(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick, Point press,
                       Point current, const Viewport& viewport, float snap_distance, const SentTransform& sent = {});
GizmoResult scale_by_corner(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick,
                            Point press, Point current, const Viewport& viewport, const SentTransform& sent = {});
GizmoResult move_anchor(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick,
                        Point current, const Viewport& viewport, const SentTransform& sent = {});
GizmoResult gizmo_rotate(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick, Point press,
                         Point current, const Viewport& viewport, float snap_tolerance_degrees,
                         const SentTransform& sent = {});

// The clip's transform with its position moved by (dx, dy) canvas pixels; the
// clip need not be on screen at `tick`. Not valid when there is no such
// eligible clip (`locked`, with the moved values, when the clip is drawn in
// the picture from a locked track); `changed` when either delta is not 0.
GizmoResult nudge_transform(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick, float dx,
                            float dy, const SentTransform& sent = {});

// θ − round(θ / 360) × 360, with −180 read as 180.
float normalise_degrees(float degrees);

}  // namespace vantrel_ui::gizmo
