/*
 * Turns pointer positions in the preview into new transforms for a timeline clip, and transforms
 * into the frame shown around it. A query takes the first clip with an id, samples its transform
 * at a tick with the sent values laid on top, gets a placement in canvas pixels from
 * vantrel_engine and crosses between canvas and view through a Mapping. No state is kept between
 * calls: a drag is worked out afresh from the timeline, the press and the current pointer, and
 * comes back as a GizmoResult without touching the timeline. Picking and the frame use
 * clip_placement, the visible box, while the anchor is measured on layer_placement, the whole
 * layer.
 */
#include "vantrel_ui/gizmo/gizmo.hpp"

#include "vantrel_ui/properties/properties.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace vantrel_ui::gizmo {

namespace vm = vantrel_models;

namespace {

// Smallest length used as a divisor: gizmo_bounds raises a shorter bottom edge to it, and
// scale_by_corner refuses a press that is no farther than this from the pivot.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kHandleDistance = 26.0f;

// Gives a whole number of pixels, at least 1, so callers can divide by it: 1919.6 becomes 1920 and
// 0.2 becomes 1. NaN fails the comparison and also becomes 1.
float canvas_side(float v) {
  const float r = std::round(v);
  return r >= 1.0f ? r : 1.0f;
}

// The angle is in radians; {10, 0} turned by a quarter turn becomes {0, 10}.
Point rotate(Point p, float a) {
  return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
}

// A box without area holds no point: nothing of it is drawn.
bool inside(Point p, const ClipPlacement& pl) {
  // Written as negated comparisons so that a NaN size is refused as well.
  if (!(pl.width > 0.0f) || !(pl.height > 0.0f)) return false;
  const float dx = p.x - pl.center_x;
  const float dy = p.y - pl.center_y;
  const float c = std::cos(pl.angle), s = std::sin(pl.angle);
  // Turns the offset back by the box's angle, so the test runs along the box's own axes; a point
  // exactly on an edge counts as inside.
  return std::fabs(c * dx + s * dy) <= pl.width / 2 && std::fabs(c * dy - s * dx) <= pl.height / 2;
}

bool covers_tick(const ClipRow& clip, std::int64_t tick) {
  // The end is exclusive: a clip that starts at 100 and lasts 50 covers 100 to 149, so at a cut
  // the tick belongs to the later clip alone.
  return clip.start <= tick && tick < timeline::sat_add(clip.start, clip.duration);
}

void set_transform(ClipRow& row, std::int64_t tick, const SentTransform& sent = {}) {
  // Sampled before any field is overwritten, because transform_at reads the same row. Below, each
  // field falls back to the sample on its own, so a sent position leaves a sampled scale in place.
  const vm::TransformSample s = properties::transform_at(row, tick);
  row.transform.position_x = sent.position_x.value_or(s.position_x);
  row.transform.position_y = sent.position_y.value_or(s.position_y);
  row.transform.anchor_x = sent.anchor_x.value_or(s.anchor_x);
  row.transform.anchor_y = sent.anchor_y.value_or(s.anchor_y);
  row.transform.scale = sent.scale.value_or(s.scale);
  row.transform.rotation = sent.rotation.value_or(s.rotation);
  row.transform.opacity = sent.opacity.value_or(s.opacity);
}

Point anchor_on_canvas(const ClipRow& row, const ClipPlacement& pl) {
  // The anchor is a fraction of the layer with 0.5 at its centre: on a layer 400 wide, anchor_x
  // 0.75 lies 100 pixels right of the centre before rotation. Callers pass the layer's placement,
  // not the smaller visible box.
  const Point off = rotate({(row.transform.anchor_x - 0.5f) * pl.width, (row.transform.anchor_y - 0.5f) * pl.height},
                           pl.angle);
  return {pl.center_x + off.x, pl.center_y + off.y};
}

// The first clip with the id (tracks and clips in order) and its track.
std::optional<std::pair<const timeline::TrackRow*, const ClipRow*>> first_with_id(const TimelineRecord& timeline,
                                                                                 const std::string& clip_id) {
  // The returned pointers point into the timeline and last only as long as its rows stay in place.
  for (const auto& track : timeline.tracks) {
    for (const ClipRow& clip : track.clips) {
      if (clip.id == clip_id) return std::pair{&track, &clip};
    }
  }
  return std::nullopt;
}

// Starting point of a drag result: fields the drag does not set keep their value at the tick, so a
// caller can apply the whole result.
GizmoResult copy_of(const ClipRow& row) {
  GizmoResult r;
  r.anchor_x = row.transform.anchor_x;
  r.anchor_y = row.transform.anchor_y;
  r.opacity = row.transform.opacity;
  r.position_x = row.transform.position_x;
  r.position_y = row.transform.position_y;
  r.rotation = row.transform.rotation;
  r.scale = row.transform.scale;
  r.valid = true;
  return r;
}

// The clip and the viewport mapping a drag works with.
struct DragContext {
  ClipRow row;
  Mapping map;
};
// Fails on an unknown id, a clip that is not eligible or a viewport that cannot be mapped. Whether
// the clip covers the tick is not tested here, unlike in visible_clip.
std::optional<DragContext> drag_context(const TimelineRecord& tl, const std::string& clip_id, std::int64_t tick,
                                        const Viewport& viewport, const SentTransform& sent) {
  auto row = find_clip_transform(tl, clip_id, tick, sent);
  if (!row) return std::nullopt;
  auto map = map_viewport(tl.canvas_width, tl.canvas_height, viewport);
  if (!map) return std::nullopt;
  return DragContext{std::move(*row), *map};
}

}  // namespace

std::optional<Mapping> map_viewport(float canvas_width, float canvas_height, const Viewport& viewport) {
  Mapping m;
  m.canvas_width = canvas_side(canvas_width);
  m.canvas_height = canvas_side(canvas_height);
  float fit = 1.0f;
  // A view without size keeps fit at 1. Otherwise the tighter side decides: a 1920x1080 canvas in
  // a 960x600 view gets min(0.5, 0.556) = 0.5, and at zoom 1 the spare height gives offset_y =
  // (600 - 540) / 2 = 30.
  if (viewport.view_width > 0.0f && viewport.view_height > 0.0f) {
    fit = std::min(viewport.view_width / m.canvas_width, viewport.view_height / m.canvas_height);
  }
  // The floor turns a zero or negative zoom into a small positive one. This is separate from the
  // narrower kMinZoom range that the pan and zoom functions apply.
  const float zoom = std::isfinite(viewport.zoom) ? std::max(viewport.zoom, 0.01f) : 1.0f;
  m.scale = zoom * fit;
  // The drag functions divide by the scale, so zero, NaN and infinity end here and callers get no
  // mapping.
  if (!(m.scale > 0.0f) || !std::isfinite(m.scale)) return std::nullopt;
  m.offset_x = (viewport.view_width - m.canvas_width * m.scale) / 2 + viewport.pan_x;
  m.offset_y = (viewport.view_height - m.canvas_height * m.scale) / 2 + viewport.pan_y;
  return m;
}

namespace {

constexpr float kMinZoom = 0.1f;
constexpr float kMaxZoom = 8.0f;

// The finite test comes first because std::clamp would let a NaN through; an infinite zoom gives 1
// as well, not kMaxZoom.
float limit_zoom(float zoom) { return std::isfinite(zoom) ? std::clamp(zoom, kMinZoom, kMaxZoom) : 1.0f; }

// The pan limits of a zoom, and the pan clamped to them.
ViewState clamped(float content_width, float content_height, const Viewport& viewport, float zoom, float pan_x,
                  float pan_y) {
  float fit = 1.0f;
  if (content_width > 0.0f && content_height > 0.0f && viewport.view_width > 0.0f && viewport.view_height > 0.0f) {
    fit = std::min(viewport.view_width / content_width, viewport.view_height / content_height);
  }
  // Half of what sticks out of the view may be panned to either side. Content 1920 wide in a 960
  // view has fit 0.5 if the width decides; at zoom 2 it spans 1920, so the limit is 480. Content
  // that fits has limit 0 and stays centred.
  const float limit_x = std::max(0.0f, (zoom * content_width * fit - viewport.view_width) * 0.5f);
  const float limit_y = std::max(0.0f, (zoom * content_height * fit - viewport.view_height) * 0.5f);
  return {std::clamp(pan_x, -limit_x, limit_x), std::clamp(pan_y, -limit_y, limit_y), zoom};
}

}  // namespace

ViewState clamp_pan(float content_width, float content_height, const Viewport& viewport) {
  return clamped(content_width, content_height, viewport, limit_zoom(viewport.zoom), viewport.pan_x, viewport.pan_y);
}

ViewState pan_by(float content_width, float content_height, const Viewport& viewport, float dx, float dy) {
  // The step is added before clamping, so the part that would pass the limit is dropped and not
  // stored up for the way back.
  return clamped(content_width, content_height, viewport, limit_zoom(viewport.zoom), viewport.pan_x + dx,
                 viewport.pan_y + dy);
}

ViewState zoom_at_point(float content_width, float content_height, const Viewport& viewport, Point point,
                        float new_zoom) {
  const float zoom = limit_zoom(new_zoom);
  // A stored zoom that is zero, negative or NaN has no usable ratio; 1 then leaves the pan as it
  // was before clamping.
  const float ratio = viewport.zoom > 0.0f ? zoom / viewport.zoom : 1.0f;
  const float tx = point.x - viewport.view_width * 0.5f;
  const float ty = point.y - viewport.view_height * 0.5f;
  // Keeps the content under the point in place. With tx 100, pan 0 and zoom going from 1 to 2, the
  // new pan is 100 - 2 * 100 = -100: the content that lay at 100 is now at 200 - 100 = 100. At the
  // pan limits the clamp wins and the content can shift.
  return clamped(content_width, content_height, viewport, zoom, tx - ratio * (tx - viewport.pan_x),
                 ty - ratio * (ty - viewport.pan_y));
}

bool is_eligible(const timeline::TrackRow& track, const ClipRow& clip) {
  return !track.locked && drawn_in_picture(track, clip);
}

bool drawn_in_picture(const timeline::TrackRow& track, const ClipRow& clip) {
  if (track.kind == timeline::kAudio || !track.enabled) return false;
  // A media path is enough whatever the kind; without one, only the four kinds below are drawn.
  if (!clip.media_path.empty()) return true;
  return clip.kind == "ellipse" || clip.kind == "solid" || clip.kind == "text" || clip.kind == "rect";
}

namespace {

vm::CropRect crop_of(const ClipRow& clip) {
  // Both sides must be positive for the crop to count; otherwise its x and y are ignored too and
  // the default rectangle is used.
  const bool cropped = clip.crop.width > 0.0f && clip.crop.height > 0.0f;
  return cropped ? vm::CropRect{clip.crop.x, clip.crop.y, clip.crop.width, clip.crop.height} : vm::CropRect{};
}

// The visible span [lo, hi] of a source `source_size` pixels long, seen
// through the crop window [c, c + w] (fractions of the source; flipped when
// asked) on a layer `layer_size` long, in layer pixels from the layer's
// centre; a span outside the window is empty at its edge.
std::pair<float, float> span_in_layer(float lo, float hi, float source_size, float c, float w, bool flip,
                                      float layer_size) {
  // With a source of 1000, c 0.25 and w 0.5, the window starts at 250 and is 500 long. A span of
  // 300 to 500 becomes 50 to 250, and on a layer 1000 long k is 2, which gives -400 to 0 from the
  // centre.
  const double start = double(c) * source_size, window = double(w) * source_size;
  double a = std::clamp(lo - start, 0.0, window), b = std::clamp(hi - start, 0.0, window);
  // Mirroring swaps the ends so that a stays the smaller one: 50 to 250 in a window of 500 becomes
  // 250 to 450.
  if (flip) std::tie(a, b) = std::pair{window - b, window - a};
  // An empty window would divide by zero; k = 0 puts both ends on the layer's near edge instead.
  const double k = window > 0 ? layer_size / window : 0.0;
  return {static_cast<float>(a * k - layer_size / 2.0), static_cast<float>(b * k - layer_size / 2.0)};
}

}  // namespace

ClipPlacement layer_placement(const ClipRow& clip, float canvas_width, float canvas_height) {
  // Reads the transform stored in the row, not its keyframes, so set_transform has to run first
  // for the placement to match a tick.
  vm::TransformSample sample;
  sample.position_x = clip.transform.position_x;
  sample.position_y = clip.transform.position_y;
  sample.anchor_x = clip.transform.anchor_x;
  sample.anchor_y = clip.transform.anchor_y;
  sample.scale = clip.transform.scale;
  sample.rotation = clip.transform.rotation;
  sample.opacity = clip.transform.opacity;
  const vm::CropRect crop = crop_of(clip);
  const auto cw = static_cast<std::uint32_t>(canvas_side(canvas_width));
  const auto ch = static_cast<std::uint32_t>(canvas_side(canvas_height));
  if (!clip.media_path.empty()) {
    // Without both source dimensions the media is placed as if it had the canvas's size.
    const bool has_size = clip.source_width > 0.0f && clip.source_height > 0.0f;
    const auto sw = has_size ? static_cast<std::uint32_t>(clip.source_width) : cw;
    const auto sh = has_size ? static_cast<std::uint32_t>(clip.source_height) : ch;
    return vantrel_engine::composite::placement_for_media_clip(sample, sw, sh, crop, cw, ch);
  }
  const bool own_layer = clip.layer_width > 0.0f && clip.layer_height > 0.0f;
  // Rounded to whole pixels as in clip_placement, which measures the visible pixels against the
  // same layer size.
  const auto lw = own_layer ? static_cast<std::uint32_t>(std::lround(clip.layer_width)) : cw;
  const auto lh = own_layer ? static_cast<std::uint32_t>(std::lround(clip.layer_height)) : ch;
  return vantrel_engine::composite::placement_for_generated_clip(sample, lw, lh, crop, cw, ch);
}

ClipPlacement clip_placement(const ClipRow& clip, float canvas_width, float canvas_height) {
  const ClipPlacement layer = layer_placement(clip, canvas_width, canvas_height);
  // Media fills its layer, so the layer is the box.
  if (!clip.media_path.empty()) return layer;
  // Three cases follow for generated clips: no own size but a layer gives an empty box, neither
  // gives the whole layer, and an own size gives the box of the visible pixels.
  const bool own_size = clip.own_width > 0.0f && clip.own_height > 0.0f;
  const bool own_layer = clip.layer_width > 0.0f && clip.layer_height > 0.0f;
  if (!own_size) {
    // A layer drawn with no visible pixel (a blank title) has no box: it is
    // neither framed nor hit, and a click goes to what the picture shows.
    if (!own_layer) return layer;
    ClipPlacement none = layer;
    none.width = none.height = 0.0f;
    return none;
  }
  // A title or shape is drawn on a layer about the canvas's size, mostly
  // clear: the box is where its visible pixels land, so a left-aligned title
  // is framed at the left, whatever the anchor.
  const float lw = own_layer ? std::round(clip.layer_width) : canvas_side(canvas_width);
  const float lh = own_layer ? std::round(clip.layer_height) : canvas_side(canvas_height);
  // With a layer of its own the clip says where its visible pixels begin; without one they are
  // taken as centred, so 400 wide on a 1920 layer starts at 760.
  const float ix = own_layer ? clip.ink_x : (lw - clip.own_width) / 2;
  const float iy = own_layer ? clip.ink_y : (lh - clip.own_height) / 2;
  const vm::CropRect crop = crop_of(clip);
  const auto [x0, x1] = span_in_layer(ix, ix + clip.own_width, lw, crop.x, crop.w, clip.flip_h, layer.width);
  const auto [y0, y1] = span_in_layer(iy, iy + clip.own_height, lh, crop.y, crop.h, clip.flip_v, layer.height);
  // The spans run along the unrotated layer, so the middle of the box has to be turned by the
  // layer's angle before it is added to the centre. The box keeps that angle.
  const Point off = rotate({(x0 + x1) / 2, (y0 + y1) / 2}, layer.angle);
  ClipPlacement box = layer;
  box.center_x = layer.center_x + off.x;
  box.center_y = layer.center_y + off.y;
  box.width = x1 - x0;
  box.height = y1 - y0;
  return box;
}

std::optional<ClipRow> find_clip_transform(const TimelineRecord& timeline, const std::string& clip_id,
                                           std::int64_t tick, const SentTransform& sent) {
  const auto found = first_with_id(timeline, clip_id);
  if (!found || !is_eligible(*found->first, *found->second)) return std::nullopt;
  // A copy, so that writing the sampled transform leaves the timeline alone.
  ClipRow row = *found->second;
  set_transform(row, tick, sent);
  return row;
}

std::optional<Point> anchor_in_view(float canvas_width, float canvas_height, const ClipRow& clip,
                                    const Viewport& viewport) {
  const auto map = map_viewport(canvas_width, canvas_height, viewport);
  if (!map) return std::nullopt;
  // Nothing is sampled here: the clip must already carry the transform of the tick to be shown.
  return map->to_view(anchor_on_canvas(clip, layer_placement(clip, canvas_width, canvas_height)));
}

PickedClip pick_clip_at(const TimelineRecord& timeline, std::int64_t tick, Point pointer, const Viewport& viewport,
                        const SentLookup& sent) {
  const auto map = map_viewport(timeline.canvas_width, timeline.canvas_height, viewport);
  if (!map) return {};
  const Point p = map->to_canvas(pointer);
  // A pointer beside the canvas picks nothing, even where a clip's box reaches past the canvas
  // edge. NaN coordinates fail too.
  if (!(p.x >= 0.0f && p.x <= map->canvas_width && p.y >= 0.0f && p.y <= map->canvas_height)) return {};
  // The search ends at the first box that holds the point, so where boxes overlap the track listed
  // earlier wins.
  for (const auto& track : timeline.tracks) {
    for (const ClipRow& clip : track.clips) {
      if (!is_eligible(track, clip) || !covers_tick(clip, tick)) continue;
      ClipRow row = clip;
      // The lookup may be empty and is tested before the call. Sampling with the sent values keeps
      // the hit test in step with what gizmo_bounds frames when it is given the same ones.
      set_transform(row, tick, sent ? sent(clip.id) : SentTransform{});
      if (inside(p, clip_placement(row, timeline.canvas_width, timeline.canvas_height))) return {clip.id, track.id};
    }
  }
  return {};
}

namespace {

// The first clip with the id, when eligible (or, with `locked_too`, drawn in
// the picture) and on screen at the tick; `locked` tells whether its track is.
std::optional<ClipRow> visible_clip(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick,
                                    bool locked_too = false, const SentTransform& sent = {}, bool* locked = nullptr) {
  if (clip_id.empty()) return std::nullopt;
  const auto found = first_with_id(timeline, clip_id);
  if (!found) return std::nullopt;
  const auto& [track, clip] = *found;
  const bool usable = locked_too ? drawn_in_picture(*track, *clip) : is_eligible(*track, *clip);
  if (!usable || !covers_tick(*clip, tick)) return std::nullopt;
  // Written only once the clip is known to be usable and on screen; on an earlier return the
  // caller's value stays, so it must be initialised.
  if (locked) *locked = track->locked;
  ClipRow row = *clip;
  set_transform(row, tick, sent);
  return row;
}

}  // namespace

bool clip_box_contains(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick, Point pointer,
                       const Viewport& viewport, const SentTransform& sent) {
  // Looks at this one clip alone: the answer is true even where another clip's box covers the same
  // point, and false on a locked track.
  const auto row = visible_clip(timeline, clip_id, tick, false, sent);
  const auto map = map_viewport(timeline.canvas_width, timeline.canvas_height, viewport);
  if (!row || !map) return false;
  return inside(map->to_canvas(pointer), clip_placement(*row, timeline.canvas_width, timeline.canvas_height));
}

GizmoBounds gizmo_bounds(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick,
                         const Viewport& viewport, const GizmoResult* live, const SentTransform& sent) {
  // The frame still shows on a clip of a locked track, so the user sees what
  // is selected, though nothing can move it.
  bool locked = false;
  auto row = visible_clip(timeline, clip_id, tick, true, sent, &locked);
  const auto map = map_viewport(timeline.canvas_width, timeline.canvas_height, viewport);
  if (!row || !map) return {};
  // A drag in progress replaces the sampled and sent values, so the frame follows the pointer.
  // Opacity is left as sampled.
  if (live) {
    row->transform.anchor_x = live->anchor_x;
    row->transform.anchor_y = live->anchor_y;
    row->transform.position_x = live->position_x;
    row->transform.position_y = live->position_y;
    row->transform.rotation = live->rotation;
    row->transform.scale = live->scale;
  }
  const ClipPlacement pl = clip_placement(*row, timeline.canvas_width, timeline.canvas_height);
  // A generated clip without a visible box gets no frame, whereas media is framed at whatever size
  // it has.
  if (row->media_path.empty() && !(pl.width > 0.0f && pl.height > 0.0f)) return {};
  GizmoBounds b;
  const Point a =
      map->to_view(anchor_on_canvas(*row, layer_placement(*row, timeline.canvas_width, timeline.canvas_height)));
  b.anchor_x = a.x;
  b.anchor_y = a.y;
  // Clockwise from the top left, with y pointing down. The handle code below relies on 2 and 3
  // being the bottom edge.
  const Point half[4] = {{-pl.width / 2, -pl.height / 2},
                         {pl.width / 2, -pl.height / 2},
                         {pl.width / 2, pl.height / 2},
                         {-pl.width / 2, pl.height / 2}};
  Point v[4];
  for (int i = 0; i < 4; ++i) {
    const Point r = rotate(half[i], pl.angle);
    v[i] = map->to_view({pl.center_x + r.x, pl.center_y + r.y});
    b.corner_x[i] = v[i].x;
    b.corner_y[i] = v[i].y;
  }
  // 26 view pixels beyond the middle of the bottom edge, whatever the zoom.
  const Point b2 = v[2], b3 = v[3];
  // When both bottom corners coincide, the floor avoids a division by zero; n is then zero and the
  // handle sits on the corners themselves.
  const float len = std::max(std::hypot(b2.x - b3.x, b2.y - b3.y), kEpsilon);
  // Unit normal pointing out of the box: corners {200, 100} and {0, 100} give {0, 1}, so the
  // handle lands at {100, 126}. It turns with the clip.
  const Point n{-(b2.y - b3.y) / len, (b2.x - b3.x) / len};
  b.handle_x = (b2.x + b3.x) / 2 + kHandleDistance * n.x;
  b.handle_y = (b2.y + b3.y) / 2 + kHandleDistance * n.y;
  b.locked = locked;
  b.valid = true;
  return b;
}

GizmoResult gizmo_move(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick, Point press,
                       Point current, const Viewport& viewport, float snap_distance, const SentTransform& sent) {
  const auto ctx = drag_context(timeline, clip_id, tick, viewport, sent);
  if (!ctx) return {};
  const Mapping& m = ctx->map;
  const Point a =
      anchor_on_canvas(ctx->row, layer_placement(ctx->row, timeline.canvas_width, timeline.canvas_height));
  // Uses the distance from the press, not the pointer's place, so the clip does not jump when it
  // is grabbed off its anchor. 50 view pixels at scale 0.5 move it 100 canvas pixels.
  const Point moved{a.x + (current.x - press.x) / m.scale, a.y + (current.y - press.y) / m.scale};
  const Point centre{m.canvas_width / 2, m.canvas_height / 2};
  // The snap distance is given in view pixels, so it feels the same at any zoom: 8 at scale 0.5
  // reaches 16 canvas pixels.
  const float reach = snap_distance / m.scale;
  GizmoResult r = copy_of(ctx->row);
  // Position is the anchor's distance from the canvas centre as a fraction of the canvas, so 0 is
  // the centre. Each axis snaps on its own.
  if (std::fabs(moved.x - centre.x) <= reach) {
    r.position_x = 0.0f;
    r.snapped_x = true;
  } else {
    r.position_x = (moved.x - centre.x) / m.canvas_width;
  }
  if (std::fabs(moved.y - centre.y) <= reach) {
    r.position_y = 0.0f;
    r.snapped_y = true;
  } else {
    r.position_y = (moved.y - centre.y) / m.canvas_height;
  }
  // Filled in on every successful move; snapped_x and snapped_y tell whether a guide applies.
  const Point guide = m.to_view(centre);
  r.guide_x = guide.x;
  r.guide_y = guide.y;
  r.changed = r.position_x != ctx->row.transform.position_x || r.position_y != ctx->row.transform.position_y;
  return r;
}

GizmoResult scale_by_corner(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick,
                            Point press, Point current, const Viewport& viewport, const SentTransform& sent) {
  const auto ctx = drag_context(timeline, clip_id, tick, viewport, sent);
  if (!ctx) return {};
  const Point pivot = ctx->map.to_view(
      anchor_on_canvas(ctx->row, layer_placement(ctx->row, timeline.canvas_width, timeline.canvas_height)));
  const float d0 = std::hypot(press.x - pivot.x, press.y - pivot.y);
  const float d1 = std::hypot(current.x - pivot.x, current.y - pivot.y);
  // A press on the pivot has no distance to compare with, so the result is invalid rather than a
  // division by zero.
  if (!(d0 > kEpsilon)) return {};
  GizmoResult r = copy_of(ctx->row);
  // Only distances from the anchor count, not directions: scale 0.8 pressed at 100 pixels and
  // dragged to 150 becomes 1.2. The floor of 0.05 keeps the clip from shrinking to nothing when
  // the pointer reaches the anchor.
  r.scale = std::max(0.05f, ctx->row.transform.scale * d1 / d0);
  r.changed = r.scale != ctx->row.transform.scale;
  return r;
}

GizmoResult move_anchor(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick,
                        Point current, const Viewport& viewport, const SentTransform& sent) {
  const auto ctx = drag_context(timeline, clip_id, tick, viewport, sent);
  if (!ctx) return {};
  const Mapping& m = ctx->map;
  // The anchor is a point of the layer, which stays where it is.
  const ClipPlacement pl = layer_placement(ctx->row, timeline.canvas_width, timeline.canvas_height);
  // A box without area has no point to put the anchor on.
  if (!(pl.width > 0.0f) || !(pl.height > 0.0f)) return {};
  const Point k = m.to_canvas(current);
  GizmoResult r = copy_of(ctx->row);
  // The position follows the pointer, and the anchor below changes to match; setting one without
  // the other would shift the layer. On a 1920 canvas, k.x 1440 gives 0.25.
  r.position_x = (k.x - m.canvas_width / 2) / m.canvas_width;
  r.position_y = (k.y - m.canvas_height / 2) / m.canvas_height;
  const float a = ctx->row.transform.rotation * 0.017453292f;
  const float dx = k.x - pl.center_x, dy = k.y - pl.center_y;
  // The reverse of anchor_on_canvas: the offset is turned back and divided by the layer's size, so
  // 100 pixels right of centre on an unrotated layer 400 wide gives 0.75. It is not clamped, so
  // the anchor may leave the layer.
  r.anchor_x = 0.5f + (std::cos(a) * dx + std::sin(a) * dy) / pl.width;
  r.anchor_y = 0.5f + (std::cos(a) * dy - std::sin(a) * dx) / pl.height;
  const auto& t = ctx->row.transform;
  r.changed = r.position_x != t.position_x || r.position_y != t.position_y || r.anchor_x != t.anchor_x ||
              r.anchor_y != t.anchor_y;
  return r;
}

GizmoResult nudge_transform(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick, float dx,
                            float dy, const SentTransform& sent) {
  const auto found = first_with_id(timeline, clip_id);
  // Weaker than the drags' test: a locked clip passes, so the caller can learn that the lock is
  // the reason.
  if (!found || !drawn_in_picture(*found->first, *found->second)) return {};
  ClipRow row = *found->second;
  set_transform(row, tick, sent);
  GizmoResult r = copy_of(row);
  r.position_x += dx / canvas_side(timeline.canvas_width);
  r.position_y += dy / canvas_side(timeline.canvas_height);
  // Judged by the step and not by comparing positions, so a step too small to alter the float
  // still counts as a change.
  r.changed = dx != 0.0f || dy != 0.0f;
  // The place it would go, which the lock keeps it from.
  if (found->first->locked) {
    r.valid = false;
    r.locked = true;
  }
  return r;
}

float normalise_degrees(float degrees) {
  // Brings the angle into the range above -180 up to 180: 270 becomes -90. A half turn can come
  // out as -180, which the next line maps to 180 so that it has one form.
  float d = degrees - std::round(degrees / 360.0f) * 360.0f;
  if (d == -180.0f) d = 180.0f;
  return d;
}

GizmoResult gizmo_rotate(const TimelineRecord& timeline, const std::string& clip_id, std::int64_t tick, Point press,
                         Point current, const Viewport& viewport, float snap_tolerance_degrees,
                         const SentTransform& sent) {
  const auto ctx = drag_context(timeline, clip_id, tick, viewport, sent);
  if (!ctx) return {};
  const Point pivot = ctx->map.to_view(
      anchor_on_canvas(ctx->row, layer_placement(ctx->row, timeline.canvas_width, timeline.canvas_height)));
  // Crossing the left side makes atan2 jump: from 170 to -170 degrees the difference is -340,
  // which normalise_degrees turns into the real 20.
  const float turned = (std::atan2(current.y - pivot.y, current.x - pivot.x) -
                        std::atan2(press.y - pivot.y, press.x - pivot.x)) *
                       57.29578f;
  const float theta = normalise_degrees(turned + ctx->row.transform.rotation);
  const float nearest = normalise_degrees(std::round(theta / 90.0f) * 90.0f);
  // Normalised again because the nearest quarter turn may lie across the seam: for -178 it is 180,
  // and the raw difference of -358 becomes 2.
  const float off = normalise_degrees(theta - nearest);
  GizmoResult r = copy_of(ctx->row);
  // A negative tolerance switches snapping off, since the distance is never below zero.
  r.rotation = snap_tolerance_degrees >= std::fabs(off) ? nearest : theta;
  r.changed = r.rotation != ctx->row.transform.rotation;
  return r;
}

}  // namespace vantrel_ui::gizmo
