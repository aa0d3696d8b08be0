#pragma once
// The timeline as the UI's pure callbacks see it: plain copies of the
// `Session.project.timeline` record, its track rows and clip rows. The bridge
// converts the UI's records into these (text ids become byte strings) and the
// helpers of the modules snap, ruler, timecode, timeline, gizmo and inspector
// compute from them. Nothing here touches a model or a thread; every function
// is a pure function of its arguments.
//
// Ticks exchanged with the UI are signed 64-bit integers, as in the project
// (a long project passes 2^31 ticks); sums of ticks saturate at the 64-bit
// limits (sat_add). A span is the half-open interval
// [start, start + duration). The lane index is a track row's position in
// `tracks`, lane 0 first.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel_ui::timeline {

// Frames per second as numerator / denominator.
struct Rate {
  std::int32_t num = 24;
  std::int32_t den = 1;
  bool operator==(const Rate&) const = default;
};

// Track kinds by their index in the UI records.
enum TrackKindIndex : std::uint8_t {
  kVideo = 0, kAudio = 1, kText = 2, kSticker = 3, kEffect = 4, kFilter = 5, kAdjustment = 6,
};

// One keyframe of a parameter: absolute timeline tick, its value (y is 0 for
// scalar parameters), its easing index (0 linear, 1 ease in, 2 ease out,
// 3 ease in and out, 4 bezier) and the bezier control values in the order
// 1st, 3rd, 2nd, 4th of the model's list (all 0 unless bezier).
struct KeyframeRow {
  std::array<float, 4> controls{};
  std::int32_t easing = 0;
  std::int64_t tick = 0;
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const KeyframeRow&) const = default;
};

// The transform fields of a clip row (rotation in degrees; position relative
// to the canvas centre in fractions of the canvas; anchor in fractions of the
// clip's box).
struct TransformFields {
  float anchor_x = 0.5f;
  float anchor_y = 0.5f;
  float opacity = 1.0f;
  float position_x = 0.0f;
  float position_y = 0.0f;
  float rotation = 0.0f;
  float scale = 1.0f;
  bool operator==(const TransformFields&) const = default;
};

struct CropFields {
  float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
};

struct ClipRow {
  std::string id;
  std::string link_group;  // empty when the clip is not linked
  std::string media_path;  // empty for generated clips
  std::string kind;        // generated clips: "text", "rect", "ellipse", "solid", ...
  std::int64_t start = 0;
  Rate start_rate;
  std::int64_t duration = 0;
  Rate duration_rate;
  std::int64_t head_room = 0;  // how far the start may move earlier
  std::int64_t tail_room = 0;  // how far the end may move later
  std::vector<std::int64_t> beats;  // timeline ticks
  // Keyframe rows (absolute ticks) and the constant used when a list is empty.
  std::vector<KeyframeRow> position_keys, anchor_keys, scale_keys, rotation_keys, opacity_keys,
      volume_keys;
  TransformFields transform;
  float volume = 1.0f;
  CropFields crop;
  float source_width = 0.0f, source_height = 0.0f;  // media pixels
  // Generated clips: the box of their visible pixels (own size), its top-left
  // corner in the layer the compositor places, and that layer's size (0: the
  // canvas's, the box centred in it).
  float own_width = 0.0f, own_height = 0.0f;
  float ink_x = 0.0f, ink_y = 0.0f;
  float layer_width = 0.0f, layer_height = 0.0f;
  bool flip_h = false, flip_v = false;
};

struct TrackRow {
  std::string id;
  std::uint32_t colour = 0;  // ARGB
  std::uint8_t kind = kVideo;
  bool locked = false;
  std::vector<ClipRow> clips;
  bool enabled = true;  // a disabled track is hidden from the picture
};

struct TimelineRecord {
  Rate rate;
  std::vector<TrackRow> tracks;
  float canvas_width = 1920.0f;
  float canvas_height = 1080.0f;
};

// a + b saturated into the 64-bit range.
std::int64_t sat_add(std::int64_t a, std::int64_t b);

// One clip of the flattened list: tracks in model order, clips in model order.
struct ClipRef {
  std::string track_id;
  std::string clip_id;
  std::string link_group;
  std::int32_t lane = 0;
  std::uint32_t colour = 0;
  std::int64_t start = 0;
  std::int64_t duration = 0;
  std::uint8_t kind = kVideo;
  bool locked = false;
  std::int64_t end() const { return sat_add(start, duration); }
};
std::vector<ClipRef> flatten_clips(const TimelineRecord& timeline);

// The lane of the main track (the last video track), or -1 when there is none.
int main_track_lane(const std::vector<TrackRow>& tracks);

// The record `TimelineMath.timeline_end_tick` answers.
struct EndTick {
  std::int32_t rate_den = 0;
  std::int32_t rate_num = 0;
  std::int64_t end_tick = 0;
  bool operator==(const EndTick&) const = default;
};

// The largest clip end in timeline ticks. A clip counted at another rate than
// the timeline's is converted exactly and rounded up. A clip whose conversion
// would divide by a zero or negative rate part is left out, so a broken rate
// never divides by zero; an empty timeline ends at 0.
EndTick end_tick(const TimelineRecord& timeline);

}  // namespace vantrel_ui::timeline
