#pragma once
// The project as the editor's panels show it: plain rows built from one
// project snapshot (media, tracks, clips, markers, transitions), rebuilt in
// full for every snapshot. Nothing here knows the UI toolkit; the UI side turns
// these rows into its records and list models.
//
// Threads: pure functions of their arguments; called on the UI thread, where
// each posted snapshot is converted once.
//
// Conventions of every row: ids are unsigned decimal text; ticks are 64-bit;
// colours are red, green, blue, alpha bytes.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "vantrel_models/project.hpp"
#include "vantrel_ui/projection/generator_previews.hpp"

namespace vantrel_ui::projection {

using Colour = std::array<std::uint8_t, 4>;  // red, green, blue, alpha

// Head or tail room meaning "no limit" (generated clips, still pictures).
inline constexpr std::int64_t kUnlimitedRoom = 536870911;

struct KeyframeRow {
  // Bézier control points; all 0 unless `easing` is 4.
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  // The easing of the segment starting here: 0 linear, 1 in, 2 out, 3 in-out, 4 bezier.
  std::int32_t easing = 0;
  // A timeline tick for transform and volume keys; 0..1000 for speed points.
  std::int64_t tick = 0;
  float value = 0;         // x of a two-value parameter
  float second_value = 0;  // y of a two-value parameter, else 0
  bool operator==(const KeyframeRow&) const = default;
};

struct ClipEffectParamRow {
  std::string label;
  std::string param_id;
  float max = 0, min = 0, value = 0;
  bool operator==(const ClipEffectParamRow&) const = default;
};

struct ClipEffectRow {
  std::string effect_id;
  std::string label;
  std::vector<ClipEffectParamRow> params;  // empty for an id not in the catalogue
  bool operator==(const ClipEffectRow&) const = default;
};

// A text clip's style as the text inspector edits it; other clips carry the
// defaults below.
struct TextStyleRow {
  std::string font;
  float size = 90;
  float letter_spacing = 0;
  float line_spacing = 1.2f;
  bool bold = false, italic = false, underline = false, wrap = true;
  std::int32_t text_case = 0;  // 0 normal, 1 upper, 2 lower, 3 title
  std::int32_t align_h = 1;    // 0 left, 1 center, 2 right
  std::int32_t align_v = 1;    // 0 top, 1 middle, 2 bottom
  Colour fill{255, 255, 255, 255};
  bool stroke_on = false;
  Colour stroke_color{0, 0, 0, 255};
  float stroke_width = 6;
  bool background_on = false;
  Colour background_color{0, 0, 0, 255};
  float background_opacity = 1;
  float background_radius = 0;
  bool shadow_on = false;
  Colour shadow_color{0, 0, 0, 255};
  float shadow_opacity = 230.0f / 255.0f;
  float shadow_blur = 0.15f;
  float shadow_distance = 5;
  bool operator==(const TextStyleRow&) const = default;
};

struct ClipRow {
  std::vector<std::int64_t> beat_ticks;  // timeline ticks
  std::vector<ClipEffectRow> effects;
  std::vector<KeyframeRow> anchor_keyframes, opacity_keyframes, position_keyframes, rotation_keyframes,
      scale_keyframes, speed_points, volume_keyframes;
  std::vector<float> speed_samples;  // 49 samples of the speed curve, empty when it is the constant 1
  std::int32_t duration_rate_den = 0, duration_rate_num = 0;
  std::int64_t duration = 0;
  std::int32_t start_rate_den = 0, start_rate_num = 0;
  std::int64_t start = 0;
  std::string duration_text;  // "4.5s", "1:05", "1:00:05"
  std::string kind;           // "text", "solid", "rect", "ellipse" or empty
  std::string id;
  std::string link_id;
  std::string media_id;
  std::string name;
  std::string speed_text;   // "2x", "~0.8x", "2x R", "R" or empty
  std::string text;         // a text clip's content as stored
  std::string volume_path;  // envelope on a 1000 x 1000 box, empty unless the volume is keyframed
  TextStyleRow text_style;
  float crop_x = 0, crop_y = 0, crop_w = 1, crop_h = 1;
  float fade_in = 0, fade_out = 0;  // seconds
  Colour generator_color{0, 0, 0, 0};
  std::int64_t head_room = 0, tail_room = 0;  // ticks; kUnlimitedRoom for no limit
  std::int32_t content_height = 0, content_width = 0;
  // Generated clips: the layer the compositor places (0 when not known) and
  // where in it the visible box (content width and height) starts.
  std::int32_t layer_height = 0, layer_width = 0, ink_x = 0, ink_y = 0;
  float shape_height = 0, shape_width = 0;
  float source_start_seconds = 0;
  float speed = 1;
  // The constant speed as the exact fraction it is stored as (1/1 when not
  // positive), so a reverse toggle keeps 1/3 at 1/3.
  std::int32_t speed_num = 1, speed_den = 1;
  float speed_curve_mean = 1;
  // The transform and volume at the clip's first tick.
  float anchor_x = 0.5f, anchor_y = 0.5f, opacity = 1, position_x = 0, position_y = 0, rotation = 0, scale = 1;
  float volume = 1;
  bool denoise = false, flip_h = false, flip_v = false, has_audio = false, has_speed_ramp = false,
       volume_keyframed = false, preserve_pitch = true, reversed = false;
  bool operator==(const ClipRow&) const = default;
};

struct TransitionRow {
  std::string label;
  std::string clip_id;  // the left clip
  std::string transition_id;
  std::int64_t at_tick = 0;  // the junction
  std::int64_t duration = 0;
  bool operator==(const TransitionRow&) const = default;
};

struct TrackRow {
  std::vector<ClipRow> clips;  // by start, ties by id
  std::vector<TransitionRow> transitions;
  std::string id;
  std::string name;
  Colour color{0, 0, 0, 255};
  vantrel_models::TrackKind kind = vantrel_models::TrackKind::Video;
  bool duck_source = false, enabled = true, locked = false, muted = false;
  bool operator==(const TrackRow&) const = default;
};

struct MarkerRow {
  std::string id;
  std::string name;
  Colour color{0, 0, 0, 255};
  std::int64_t tick = 0;
  bool operator==(const MarkerRow&) const = default;
};

// One media item of the pool. Its thumbnail is not here: the UI side adds the
// image it holds for the id.
struct MediaRow {
  std::string duration_text;  // "MM:SS" or "H:MM:SS", empty when the rate is unusable
  std::string id;
  std::string name;
  std::string path;
  std::int64_t duration_ticks = 0;  // at the timeline rate
  std::int32_t height = 0, width = 0;
  std::int32_t clip_count = 0;  // clips on the timeline using the item
  bool has_audio = false, audio_only = false, is_image = false, missing = false;
  // For a missing item whose file is still at its path, what changed in it:
  // "This file now lasts 3.0 s where its clips read up to 8.0 s." Empty else.
  std::string missing_why;
  // For a file of more sound tracks than it plays, which one plays:
  // "Plays sound track 1 of 2 (“system”)." Empty else. `sound_badge` is the
  // short form the tile shows: "Sound 1 of 2".
  std::string sound_note;
  std::string sound_badge;
  bool operator==(const MediaRow&) const = default;
};

struct TimelineRows {
  std::string timeline_id;
  std::string timeline_name;  // always "Sequence 1"
  std::int32_t rate_den = 1, rate_num = 0;
  std::vector<MarkerRow> markers;
  std::vector<TrackRow> tracks;  // shown tracks, top row first
  std::int32_t aspect = 0;       // 0 auto, 1 16:9, 2 9:16, 3 1:1, 4 4:5, 5 21:9
  std::string aspect_name;       // the ratio's name: a preset's own, else the canvas's lowest terms
  Colour background{0, 0, 0, 255};
  float canvas_height = 0, canvas_width = 0;
  bool drop_frame = false;
};

struct ProjectRows {
  std::vector<MediaRow> media;        // by media id
  std::vector<MediaRow> audio_media;  // the sound-only rows of `media`
  std::string project_id;
  std::string project_name;
  TimelineRows timeline;
};

using GeneratorSizes = GeneratorPreviewMap;
using MissingMedia = std::unordered_set<vantrel_models::MediaId>;
// What changed in the file of a missing item still at its path, as a clause
// after "This file".
using MissingWhy = std::map<vantrel_models::MediaId, std::string>;

// The whole record of one snapshot.
ProjectRows to_session_record(const vantrel_models::Project& project, const GeneratorSizes& generator_sizes,
                              const MissingMedia& missing, const MissingWhy& why = {});

// One clip's row.
ClipRow clip_row(const vantrel_models::Clip& clip, const vantrel_models::Project& project,
                 const GeneratorSizes& generator_sizes);

// The pool's rows, by media id; `use_counts` maps a media id to the clips using it.
std::vector<MediaRow> media_rows(const vantrel_models::Project& project, const MissingMedia& missing,
                                 const std::unordered_map<vantrel_models::MediaId, std::int32_t>& use_counts,
                                 const MissingWhy& why = {});

// The name of a canvas's ratio: a preset's own ("21:9", as the canvas dialog
// names it, whatever its rounded size reduces to), else the size in lowest
// terms ("16:9" for 1280 x 720); empty without a size.
std::string canvas_ratio_name(vantrel_models::CanvasAspect aspect, std::uint32_t width, std::uint32_t height);

// The colour that marks tracks of a kind.
Colour track_colour(vantrel_models::TrackKind kind);
// Whether tracks of a kind have a row on the timeline. Effect and filter
// tracks (only project files bring them) stay in the project unseen.
bool has_timeline_row(vantrel_models::TrackKind kind);

// Spare source before (head) or after (tail) a media clip, in timeline ticks.
std::int64_t head_room(const vantrel_models::Clip& clip, const vantrel_models::Project& project);
std::int64_t tail_room(const vantrel_models::Clip& clip, const vantrel_models::Project& project);

// A clip's length as "4.5s" below a minute, else "1:05" or "1:00:05".
std::string clip_duration_text(const vantrel_models::TimeRange& range);
// A media item's length as "00:05" or "1:02:03"; empty for an unusable rate.
std::string media_duration_text(const vantrel_models::RationalTime& duration);
// "2x", "~0.8x", "2x R", "R", or empty at normal speed.
std::string speed_badge(const vantrel_models::Clip& clip);

}  // namespace vantrel_ui::projection
