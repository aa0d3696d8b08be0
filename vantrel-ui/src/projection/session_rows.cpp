/*
 * Turns a project into the plain rows that the window shows. to_session_record walks the tracks,
 * counts how often each media source is used and builds a track row for the kinds that have one;
 * track rows are made of clip rows, which gather keyframes, texts, trim room and generator sizes.
 * The media rows come after that walk because they need its finished counts. The functions read
 * the project through const references and keep no state between calls. Tick sums and picture
 * sizes saturate at the limits of their type instead of wrapping.
 */
#include "vantrel_ui/projection/session_rows.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "vantrel_engine/composite.hpp"

namespace vantrel_ui::projection {

namespace vm = vantrel_models;

namespace {

// Clamps where a plain cast would change the value: 3000000000 gives 2147483647.
std::int32_t sat32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// checked_add_ticks gives no value on overflow. A sum can pass the upper limit only when b is
// positive, so the sign of b tells which limit to return.
std::int64_t add_sat(std::int64_t a, std::int64_t b) {
  if (auto s = vm::checked_add_ticks(a, b)) return *s;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

template <class Id>
std::string id_text(Id id) {
  return std::to_string(id.value);
}

// Reads one sequence at a time: the lead byte gives the number n of bytes that follow and the top
// bits of the code point. The bytes C3 A9 give n = 1 and cp = 3, then (3 << 6) | 0x29 = 0xE9. An
// empty string counts as valid.
bool valid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      // A continuation byte where a lead byte belongs (0x80 to 0xBF), or a byte from 0xF8 up.
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      // The string ends inside a sequence; testing this first keeps the read below within bounds.
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Each following byte carries six bits of the code point.
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

// The file name of a media path, when it has one that reads as text.
std::optional<std::string> file_name_of(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || !valid_utf8(name)) return std::nullopt;
  return name;
}

// Falls back to the id when the path yields no usable name, so media 7 reads "Media 7".
std::string media_name(const vm::MediaSource& media) {
  if (auto name = file_name_of(media.path)) return *name;
  return fmt::format("Media {}", media.id.value);
}

// Writes the value with two decimals, then drops trailing zeros and a
// trailing point: 2 gives "2", 0.5 gives "0.5".
std::string short_number(double v) {
  std::string s = fmt::format("{:.2f}", v);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

// The row carries the enum's own number, so reordering EasingKind changes what a reader of the row
// gets.
std::int32_t easing_index(const vm::Easing& e) { return static_cast<std::int32_t>(e.kind); }

// Makes one row per key in stored order, and none for a parameter without keyframes. The offset
// moves clip-relative ticks onto the timeline: with a clip start of 100, a key at 30 lands on 130.
// The split function writes the value as one number or two.
template <class T, class Split>
std::vector<KeyframeRow> keyframe_rows(const vm::Param<T>& param, std::int64_t offset, Split split) {
  std::vector<KeyframeRow> rows;
  const auto* keys = param.keyframes();
  if (!keys) return rows;
  rows.reserve(keys->size());
  for (const auto& k : *keys) {
    KeyframeRow row;
    // Control points are filled in for a bezier alone; with another easing the row keeps its
    // defaults.
    if (k.e.kind == vm::EasingKind::bezier) {
      row.x1 = k.e.points[0];
      row.y1 = k.e.points[1];
      row.x2 = k.e.points[2];
      row.y2 = k.e.points[3];
    }
    row.easing = easing_index(k.e);
    row.tick = add_sat(offset, k.t);
    split(k.v, row);
    rows.push_back(row);
  }
  return rows;
}

void scalar_value(float v, KeyframeRow& row) { row.value = v; }
void vector_value(vm::Vec2 v, KeyframeRow& row) {
  row.value = v.x;
  row.second_value = v.y;
}

// Plain means constant at exactly 1. A constant 2 is not plain, so it gets samples and a badge as
// a ramp does.
bool curve_is_plain(const vm::ScalarParam& curve) {
  const float* c = curve.constant_value();
  return c && *c == 1.0f;
}

// Draws the volume as path text of 49 points in a box 1000 wide and 1000 high, with y growing
// downwards. Volume 0 lies at y 1000, volume 1 at 500, and 2 or more at 0. A constant volume gives
// an empty string.
std::string volume_envelope(const vm::Clip& clip) {
  if (clip.volume.is_constant()) return {};
  std::string out;
  out.reserve(686);
  // The last tick inside a clip is its duration less one; the max keeps a clip of no length at
  // tick 0.
  const double last = static_cast<double>(std::max<std::int64_t>(clip.timeline.duration.value - 1, 0));
  for (int k = 0; k <= 48; ++k) {
    // Volume is read at whole ticks while x stays evenly spaced. For 100 ticks, last is 99 and k =
    // 24 reads tick 50 (49.5 rounded) but is drawn at x 500.
    const double t = std::round(k / 48.0 * last);
    const float v = clip.volume.value_at(t);
    const double x = k / 48.0 * 1000.0;
    const double y = (1.0 - std::min(std::max(static_cast<double>(v) * 0.5, 0.0), 1.0)) * 1000.0;
    out += k == 0 ? fmt::format("M {:.1f} {:.1f}", x, y) : fmt::format(" L {:.1f} {:.1f}", x, y);
  }
  return out;
}

// Takes 49 even samples of the curve over its positions 0 to 1000, so sample 24 is read at 500. An
// empty result stands for a constant factor of 1.
std::vector<float> speed_samples(const vm::Clip& clip) {
  if (curve_is_plain(clip.speed_curve)) return {};
  std::vector<float> samples(49);
  for (int k = 0; k <= 48; ++k) samples[k] = clip.speed_curve.value_at(k / 48.0 * 1000.0);
  return samples;
}

// 48 ticks at 24/1 give 2 seconds. The cast comes first so that the product is formed in floating
// point and cannot overflow an integer; a rate that is not positive gives 0 instead of a division
// by zero.
double seconds_of(std::int64_t ticks, vm::Rational rate) {
  if (!rate.positive()) return 0.0;
  return static_cast<double>(ticks) * rate.den / rate.num;
}

// Copies a text style into its flat row. Stroke, background and shadow are optional: when one is
// absent, its flag and values keep the row's defaults.
TextStyleRow text_style_row(const vm::TextStyle& s) {
  TextStyleRow r;
  r.font = s.font;
  r.size = s.size;
  r.letter_spacing = s.letter_spacing;
  r.line_spacing = s.line_spacing;
  r.bold = s.bold;
  r.italic = s.italic;
  r.underline = s.underline;
  r.wrap = s.wrap;
  r.text_case = static_cast<std::int32_t>(s.case_);
  r.align_h = static_cast<std::int32_t>(s.align_h);
  r.align_v = static_cast<std::int32_t>(s.align_v);
  r.fill = s.fill;
  if (s.stroke) {
    r.stroke_on = true;
    // The stroke's alpha is its opacity and is carried whole: every edit starts
    // again from this row, so an alpha dropped here would be lost by the next
    // unrelated edit of the style.
    r.stroke_color = s.stroke->rgba;
    r.stroke_width = s.stroke->width;
  }
  if (s.background) {
    r.background_on = true;
    // Unlike the stroke, background and shadow are split into an opaque colour and a separate
    // opacity: a stored alpha of 128 gives colour alpha 255 and opacity 0.502.
    r.background_color = {s.background->rgba[0], s.background->rgba[1], s.background->rgba[2], 255};
    r.background_opacity = s.background->rgba[3] / 255.0f;
    r.background_radius = s.background->radius;
  }
  if (s.shadow) {
    r.shadow_on = true;
    r.shadow_color = {s.shadow->rgba[0], s.shadow->rgba[1], s.shadow->rgba[2], 255};
    r.shadow_opacity = s.shadow->rgba[3] / 255.0f;
    r.shadow_blur = s.shadow->blur;
    r.shadow_distance = s.shadow->distance;
  }
  return r;
}

// An effect whose id has no definition still gets a row, labelled with the id and without
// parameters.
ClipEffectRow effect_row(const vm::EffectInstance& effect) {
  ClipEffectRow row;
  row.effect_id = effect.effect_id;
  const vm::EffectDef* def = vm::effect_def(effect.effect_id);
  if (!def) {
    row.label = effect.effect_id;
    return row;
  }
  row.label = std::string(def->name);
  for (const auto& p : def->params) {
    ClipEffectParamRow param;
    param.label = std::string(p.name);
    param.param_id = std::string(p.id);
    param.max = p.max;
    param.min = p.min;
    // Read at position 0, so a parameter that changes over the clip shows its value there. The
    // definition's default stands in when the instance gives none.
    param.value = effect.param_value_at(p.id, 0.0).value_or(p.default_value);
    row.params.push_back(std::move(param));
  }
  return row;
}

// Spare source ticks `s` (media ticks) as timeline ticks, never more source
// than there is: with differing rates one media tick is kept in reserve.
std::int64_t room_in_timeline(std::int64_t s, vm::Rational media, vm::Rational timeline) {
  // With equal rates the ticks match one for one and no reserve is needed; a negative spare
  // becomes 0.
  if (media == timeline) return std::max<std::int64_t>(s, 0);
  using u128 = unsigned __int128;
  // j is the spare less the reserved tick, and 0 for a spare of 1 or less. Both rates must be
  // positive here, which room checks, or the divisions below would divide by zero.
  const u128 j = static_cast<u128>(std::max<std::int64_t>(s, 1) - 1);
  const u128 mn = static_cast<u128>(media.num), md = static_cast<u128>(media.den);
  const u128 tn = static_cast<u128>(timeline.num), td = static_cast<u128>(timeline.den);
  // Rounds to the nearest timeline tick, after which the loop steps back while t would map to more
  // than j media ticks. Media at 30/1, timeline at 24/1 and s = 3: j = 2 and t = 63 / 30 = 2, but
  // that maps back to 72 / 24 = 3, so t drops to 1.
  u128 t = (j * md * tn + (mn * td) / 2) / (mn * td);
  while (t > 0 && (t * mn * td + (md * tn) / 2) / (md * tn) > j) --t;
  const u128 cap = static_cast<u128>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(t > cap ? cap : t);
}

enum class RoomSide { Head, Tail };

// Finds how many timeline ticks one edge of the clip can be pulled outwards. Generated content and
// still images have no limit, while an unknown source or a rate that is not positive gives 0.
std::int64_t room(const vm::Clip& clip, const vm::Project& project, RoomSide side) {
  const auto* media_clip = clip.content.media();
  if (!media_clip) return kUnlimitedRoom;
  const vm::MediaSource* media = project.media_source(media_clip->media);
  // Asked before the rate check, so that an image without a usable frame rate is unlimited and not
  // 0.
  if (media && media->is_image) return kUnlimitedRoom;
  if (!media || !media->frame_rate.positive() || !project.timeline.frame_rate.positive()) return 0;
  const auto& src = media_clip->source;
  std::int64_t s;
  // A reversed clip's head plays the later source.
  if ((side == RoomSide::Head) != clip.reversed) {
    // Spare source before the used range. A range from 20 to 70 in media of 100 ticks has 20 spare
    // here and 30 on the other side.
    s = src.start.value;
  } else {
    const std::int64_t end = add_sat(src.start.value, src.duration.value);
    // When the subtraction overflows, a positive end means the result fell below the lower limit;
    // otherwise it rose above the upper one.
    s = vm::checked_sub_ticks(media->duration.value, end).value_or(end > 0 ? std::numeric_limits<std::int64_t>::min()
                                                                           : std::numeric_limits<std::int64_t>::max());
  }
  // The spare source at 1x is where to look; the room is what the program's
  // own trim allows, through the clip's speed, direction, ramp and whole, so
  // that the edge the window lets the pointer take is one the trim takes.
  std::int64_t guess = room_in_timeline(s, media->frame_rate, project.timeline.frame_rate);
  // A constant speed uses up source faster or slower, so the guess is scaled: 100 ticks at speed
  // 2/1 become 50. A ramped clip has no single factor and keeps the guess for 1x. The product is
  // formed in 128 bits and then capped, so it cannot overflow.
  if (!clip.ramped() && clip.speed.positive() && clip.speed.num != clip.speed.den) {
    guess = static_cast<std::int64_t>(std::min<__int128>(
        static_cast<__int128>(guess) * clip.speed.den / clip.speed.num, std::numeric_limits<std::int64_t>::max() / 4));
  }
  // A long recording's room stays whole: only what a tick count holds bounds it.
  return project.trim_room(clip, side == RoomSide::Head, guess, std::numeric_limits<std::int64_t>::max() / 4);
}

// A transition sits on the cut where its left clip ends: start 100 and duration 50 give at_tick
// 150. One without a definition is labelled with its id.
TransitionRow transition_row(const vm::Transition& t, const vm::Clip& left) {
  TransitionRow row;
  const vm::TransitionDef* def = vm::transition_def(t.transition_id);
  row.label = def ? std::string(def->name) : t.transition_id;
  row.clip_id = id_text(left.id);
  row.transition_id = t.transition_id;
  row.at_tick = add_sat(left.timeline.start.value, left.timeline.duration.value);
  row.duration = t.duration;
  return row;
}

Colour marker_colour(vm::MarkerColor c) {
  switch (c) {
    case vm::MarkerColor::teal: return {0x00, 0xE5, 0xC7, 255};
    case vm::MarkerColor::blue: return {0x4A, 0x9E, 0xF5, 255};
    case vm::MarkerColor::purple: return {0xA7, 0x7B, 0xF5, 255};
    case vm::MarkerColor::pink: return {0xF5, 0x6F, 0xC0, 255};
    case vm::MarkerColor::red: return {0xF5, 0x5A, 0x5A, 255};
    case vm::MarkerColor::orange: return {0xF5, 0x9A, 0x3C, 255};
    case vm::MarkerColor::yellow: return {0xF0, 0xD0, 0x4A, 255};
    case vm::MarkerColor::green: return {0x6F, 0xD8, 0x5E, 255};
  }
  // Reached by a value that matches no case above, which gets the teal colour.
  return {0x00, 0xE5, 0xC7, 255};
}

TrackRow track_row(const vm::Track& track, const vm::Project& project, const GeneratorSizes& sizes) {
  TrackRow row;
  // Clips follow the order of sorted_clips, not the order they are stored in.
  for (const vm::Clip* clip : track.sorted_clips()) row.clips.push_back(clip_row(*clip, project, sizes));
  for (const auto& t : track.transitions) {
    // A transition whose left clip is not on this track has no cut to sit on and is left out.
    if (const vm::Clip* left = track.clip(t.left)) row.transitions.push_back(transition_row(t, *left));
  }
  row.id = id_text(track.id);
  // A track without a name shows the one what the user reads of it (a
  // refusal, the assistant) calls it by.
  row.name = project.timeline.track_title(track.id);
  row.color = track_colour(track.kind);
  row.kind = track.kind;
  row.duck_source = track.duck_source;
  row.enabled = track.enabled;
  row.locked = track.locked;
  row.muted = track.muted;
  return row;
}

}  // namespace

Colour track_colour(vm::TrackKind kind) {
  switch (kind) {
    case vm::TrackKind::Video: return {0x4A, 0x6F, 0xA5, 255};
    case vm::TrackKind::Audio: return {0xC9, 0x98, 0x46, 255};
    case vm::TrackKind::Text: return {0x5E, 0x8B, 0x7E, 255};
    case vm::TrackKind::Sticker: return {0xBF, 0x6F, 0x4A, 255};
    case vm::TrackKind::Effect: return {0x7B, 0x68, 0xA6, 255};
    case vm::TrackKind::Filter: return {0x4A, 0x8C, 0x8C, 255};
    case vm::TrackKind::Adjustment: return {0x6C, 0x5B, 0x7B, 255};
  }
  // A kind that matches no case gets the video colour.
  return {0x4A, 0x6F, 0xA5, 255};
}

// Clips on effect and filter tracks are not shown, though to_session_record still counts the media
// they use.
bool has_timeline_row(vm::TrackKind kind) { return kind != vm::TrackKind::Effect && kind != vm::TrackKind::Filter; }

std::int64_t head_room(const vm::Clip& clip, const vm::Project& project) {
  return room(clip, project, RoomSide::Head);
}

std::int64_t tail_room(const vm::Clip& clip, const vm::Project& project) {
  return room(clip, project, RoomSide::Tail);
}

// Shows one decimal below a minute and whole rounded seconds from there on: 12.34 gives "12.3s",
// 75.4 gives "1:15" and 3725 gives "1:02:05". A negative length reads as 0.
std::string clip_duration_text(const vm::TimeRange& range) {
  const double d = std::max(seconds_of(range.duration.value, range.duration.rate), 0.0);
  if (d < 60.0) return fmt::format("{:.1f}s", d);
  const auto s = static_cast<std::int64_t>(std::round(d));
  if (s <= 3599) return fmt::format("{}:{:02}", s / 60, s % 60);
  return fmt::format("{}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
}

// Rounds to whole seconds in integers: 90 ticks at 24/1 give (90 + 12) / 24 = 4, shown as "00:04".
// The 128-bit type keeps the product from overflowing. A negative length counts as 0, and a rate
// that is not positive gives an empty text.
std::string media_duration_text(const vm::RationalTime& duration) {
  if (!duration.rate.positive()) return {};
  using i128 = __int128;
  const i128 v = std::max<std::int64_t>(duration.value, 0);
  const i128 s128 = (v * duration.rate.den + duration.rate.num / 2) / duration.rate.num;
  const auto s = static_cast<std::int64_t>(std::min<i128>(s128, std::numeric_limits<std::int64_t>::max()));
  if (s < 3600) return fmt::format("{:02}:{:02}", (s / 60) % 60, s % 60);
  return fmt::format("{}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
}

// Builds the short speed label of a clip: speed 2/1 played backwards reads "2x R". A forward clip
// at normal speed with a plain curve gets an empty string, and a speed that is not positive is
// taken as 1.
std::string speed_badge(const vm::Clip& clip) {
  const bool positive = clip.speed.num > 0 && clip.speed.den > 0;
  const double speed = positive ? static_cast<double>(clip.speed.num) / clip.speed.den : 1.0;
  const bool curve = !curve_is_plain(clip.speed_curve);
  if (clip.speed.num == clip.speed.den && !clip.reversed && !curve) return {};
  std::vector<std::string> parts;
  if (curve) {
    // The mean factor of the curve; the tilde marks a ramp, not a constant
    // factor other than 1 (a constant 2 reads "2x").
    const char* ramp = clip.speed_curve.is_constant() ? "" : "~";
    // The curve works on top of the clip's own speed, so the two are multiplied: a ramp with mean
    // 1.5 on speed 2 reads "~3x".
    parts.push_back(fmt::format("{}{}x", ramp, short_number(clip.speed_curve_area() * speed)));
  } else if (std::abs(speed - 1.0) > 1.1920929e-7) {
    parts.push_back(short_number(speed) + "x");
  }
  if (clip.reversed) parts.push_back("R");
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// Fills the row of one clip from the clip, its media source and, for generated content, its
// rendered footprint. What does not apply to the clip's content keeps the row's default.
ClipRow clip_row(const vm::Clip& clip, const vm::Project& project, const GeneratorSizes& generator_sizes) {
  ClipRow row;
  // Keyframes are stored relative to the clip; this start is the offset that puts their rows on
  // timeline ticks.
  const std::int64_t start = clip.timeline.start.value;
  for (std::int64_t b : clip.beat_positions()) row.beat_ticks.push_back(b);
  for (const auto& e : clip.effects) row.effects.push_back(effect_row(e));
  row.anchor_keyframes = keyframe_rows(clip.transform.anchor_point, start, vector_value);
  row.opacity_keyframes = keyframe_rows(clip.transform.opacity, start, scalar_value);
  row.position_keyframes = keyframe_rows(clip.transform.position, start, vector_value);
  row.rotation_keyframes = keyframe_rows(clip.transform.rotation, start, scalar_value);
  row.scale_keyframes = keyframe_rows(clip.transform.scale, start, scalar_value);
  // Offset 0, because the points of the speed curve lie on the curve's own scale from 0 to 1000
  // and not on timeline ticks.
  row.speed_points = keyframe_rows(clip.speed_curve, 0, scalar_value);
  row.volume_keyframes = keyframe_rows(clip.volume, start, scalar_value);
  row.speed_samples = speed_samples(clip);

  const auto& range = clip.timeline;
  row.duration_rate_den = range.duration.rate.den;
  row.duration_rate_num = range.duration.rate.num;
  row.duration = range.duration.value;
  row.start_rate_den = range.start.rate.den;
  row.start_rate_num = range.start.rate.num;
  row.start = range.start.value;
  row.duration_text = clip_duration_text(range);
  row.id = id_text(clip.id);
  if (clip.link) row.link_id = id_text(*clip.link);

  if (const auto* m = clip.content.media()) {
    row.media_id = id_text(m->media);
    const vm::MediaSource* media = project.media_source(m->media);
    // With the source gone from the project the clip is named by its own id, such as "Clip 12",
    // and its size and sound fields stay at their defaults.
    row.name = media ? media_name(*media) : fmt::format("Clip {}", clip.id.value);
    if (media) {
      row.content_height = sat32(media->height);
      row.content_width = sat32(media->width);
      row.has_audio = media->has_audio;
    }
    // Strips start where the clip's picture and sound do, between two source
    // ticks for a part cut there.
    const auto begins = clip.recorded_start();
    // The ticks count at the source's rate and the lead at the timeline's, so they are turned into
    // seconds separately before being added. Without a recorded start the source range's start is
    // used.
    row.source_start_seconds =
        begins ? static_cast<float>(seconds_of(begins->ticks, m->source.start.rate) +
                                    seconds_of(begins->lead, clip.timeline.start.rate))
               : static_cast<float>(seconds_of(m->source.start.value, m->source.start.rate));
  } else if (const auto* g = clip.content.generated()) {
    const auto& gen = g->generator;
    if (const auto* text = gen.get_if<vm::Generator::Text>()) {
      row.name = "Text";
      row.kind = "text";
      row.text = text->content;
      row.text_style = text_style_row(text->style);
    } else if (const auto* solid = gen.get_if<vm::Generator::SolidColor>()) {
      row.name = "Solid";
      row.kind = "solid";
      row.generator_color = solid->rgba;
    } else if (const auto* shape = gen.get_if<vm::Generator::Shape>()) {
      row.name = "Shape";
      // Any shape that is not an ellipse is reported as a rectangle.
      row.kind = shape->shape == vm::Shape::Ellipse ? "ellipse" : "rect";
      row.generator_color = shape->rgba;
      row.shape_height = shape->height;
      row.shape_width = shape->width;
    } else if (gen.is<vm::Generator::Sticker>()) {
      row.name = "Sticker";
    } else if (gen.is<vm::Generator::Effect>()) {
      row.name = "Effect";
    } else if (gen.is<vm::Generator::Filter>()) {
      row.name = "Filter";
    } else {
      row.name = "Adjustment";
    }
    // Sizes come from the footprint, both the inked area and the whole layer. A clip that is not
    // in the map keeps the row's default sizes.
    if (auto it = generator_sizes.find(clip.id); it != generator_sizes.end()) {
      const vantrel_engine::GeneratorFootprint& f = it->second;
      row.content_width = sat32(f.ink_width);
      row.content_height = sat32(f.ink_height);
      row.layer_width = sat32(f.layer_width);
      row.layer_height = sat32(f.layer_height);
      row.ink_x = sat32(f.ink_x);
      row.ink_y = sat32(f.ink_y);
    }
  }

  row.speed_text = speed_badge(clip);
  row.volume_path = volume_envelope(clip);
  row.crop_x = clip.crop.x;
  row.crop_y = clip.crop.y;
  row.crop_w = clip.crop.w;
  row.crop_h = clip.crop.h;
  row.fade_in = static_cast<float>(seconds_of(clip.fade_in, range.start.rate));
  row.fade_out = static_cast<float>(seconds_of(clip.fade_out, range.start.rate));
  row.head_room = head_room(clip, project);
  row.tail_room = tail_room(clip, project);
  // The same fallback as in speed_badge: a speed that is not positive becomes 1 in all three
  // fields, so that the number and the fraction agree.
  const bool speed_positive = clip.speed.num > 0 && clip.speed.den > 0;
  row.speed = speed_positive ? static_cast<float>(static_cast<double>(clip.speed.num) / clip.speed.den) : 1.0f;
  row.speed_num = speed_positive ? clip.speed.num : 1;
  row.speed_den = speed_positive ? clip.speed.den : 1;
  row.speed_curve_mean = static_cast<float>(clip.speed_curve_area());
  // Single values are those at the clip's first tick; how a keyframed parameter goes on from there
  // is carried by the keyframe rows above.
  const vm::TransformSample t = clip.transform.sample_at_tick(0);
  row.anchor_x = t.anchor_x;
  row.anchor_y = t.anchor_y;
  row.opacity = t.opacity;
  row.position_x = t.position_x;
  row.position_y = t.position_y;
  row.rotation = t.rotation;
  row.scale = t.scale;
  row.volume = clip.volume.value_at(0.0);
  row.denoise = clip.denoise;
  row.flip_h = clip.flip_h;
  row.flip_v = clip.flip_v;
  row.has_speed_ramp = !curve_is_plain(clip.speed_curve);
  row.volume_keyframed = !clip.volume.is_constant();
  row.preserve_pitch = clip.preserve_pitch;
  row.reversed = clip.reversed;
  return row;
}

// Lists the project's media sorted by id, so the order does not depend on how the project iterates
// them. Sources absent from the use counts keep the row's default count.
std::vector<MediaRow> media_rows(const vm::Project& project, const MissingMedia& missing,
                                 const std::unordered_map<vm::MediaId, std::int32_t>& use_counts,
                                 const MissingWhy& why) {
  std::vector<const vm::MediaSource*> items;
  items.reserve(project.media.size());
  for (const auto& [id, media] : project.media_iter()) items.push_back(&media);
  std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->id < b->id; });
  const vm::Rational rate = project.timeline.frame_rate;
  std::vector<MediaRow> rows;
  rows.reserve(items.size());
  for (const vm::MediaSource* media : items) {
    MediaRow row;
    row.missing = missing.contains(media->id);
    // A reason is shown only while the source also counts as missing. It is placed inside a
    // sentence, so "was moved" reads "This file was moved."
    if (const auto changed = why.find(media->id); row.missing && changed != why.end()) {
      row.missing_why = "This file " + changed->second + ".";
    }
    if (auto it = use_counts.find(media->id); it != use_counts.end()) row.clip_count = it->second;
    row.id = id_text(media->id);
    row.name = media_name(*media);
    row.path = media->path.string();
    row.duration_text = media_duration_text(media->duration);
    if (media->duration.rate.positive() && rate.positive()) {
      // Converts the length to timeline ticks: 50 ticks at 25/1 become 60 at 30/1. When the result
      // does not fit, the sign of the length picks the limit.
      if (auto ticks = vm::rescale_ticks(media->duration.value, media->duration.rate, rate)) {
        row.duration_ticks = *ticks;
      } else {
        row.duration_ticks = media->duration.value < 0 ? std::numeric_limits<std::int64_t>::min()
                                                       : std::numeric_limits<std::int64_t>::max();
      }
    }
    row.width = sat32(media->width);
    row.height = sat32(media->height);
    row.has_audio = media->has_audio;
    // Sound with no picture width marks an audio file; a source with neither is not one.
    row.audio_only = media->has_audio && media->width == 0;
    row.is_image = media->is_image;
    // Tracks are numbered from 1, so a lower number gives no note. Track 2 of 3 gets the badge
    // "Sound 2 of 3", while a file with a single track needs neither text.
    if (media->sound_tracks > 1 && media->sound_track >= 1) {
      row.sound_note = fmt::format("Plays sound track {} of {}", media->sound_track, media->sound_tracks);
      if (!media->sound_track_title.empty()) row.sound_note += " (\u201c" + media->sound_track_title + "\u201d)";
      row.sound_note += "; the others are not heard.";
      row.sound_badge = fmt::format("Sound {} of {}", media->sound_track, media->sound_tracks);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Names the shape of the canvas. A chosen aspect gives its own name; an automatic one is first
// compared with the presets and otherwise reduced to lowest terms.
std::string canvas_ratio_name(vm::CanvasAspect aspect, std::uint32_t width, std::uint32_t height) {
  if (aspect != vm::CanvasAspect::Auto) return std::string(vm::canvas_aspect_name(aspect));
  // An automatic canvas of a preset's shape (a 21:9 or 480p clip's own, say)
  // is named as the preset would make it, not by its rounded size's terms.
  for (const auto preset : {vm::CanvasAspect::Wide16x9, vm::CanvasAspect::Tall9x16, vm::CanvasAspect::Square1x1,
                            vm::CanvasAspect::Portrait4x5, vm::CanvasAspect::Cinema21x9}) {
    // A preset matches when making a canvas of its aspect from this size returns exactly this
    // size. The zero test comes first, so canvas_for_aspect is not called with an empty side.
    if (width > 0 && height > 0 &&
        vantrel_engine::composite::canvas_for_aspect(preset, width, height) == std::pair{width, height}) {
      return std::string(vm::canvas_aspect_name(preset));
    }
  }
  // 1000x600 has the divisor 200 and reads "5:3". The gcd of 1920 and 0 is 1920, so testing g
  // alone would not catch an empty side.
  const std::uint32_t g = std::gcd(width, height);
  if (g == 0 || width == 0 || height == 0) return {};
  return fmt::format("{}:{}", width / g, height / g);
}

// Builds the complete record for one project: the tracks and use counts first, then the media,
// then the timeline with its markers and canvas.
ProjectRows to_session_record(const vm::Project& project, const GeneratorSizes& generator_sizes,
                              const MissingMedia& missing, const MissingWhy& why) {
  ProjectRows out;
  const auto [canvas_w, canvas_h] = vantrel_engine::composite::composite_canvas_size(project);
  const auto& timeline = project.timeline;

  std::vector<TrackRow> tracks;
  std::unordered_map<vm::MediaId, std::int32_t> use_counts;
  for (vm::TrackId id : timeline.order) {
    const vm::Track* track = timeline.track(id);
    // An id in the order list without a track behind it is skipped.
    if (!track) continue;
    // Counting comes before the check for a timeline row, so media used on a track without one
    // still counts as used.
    for (const auto& [clip_id, clip] : track->clips_iter()) {
      if (const auto* m = clip.content.media()) {
        auto& n = use_counts[m->media];
        // Stops at the limit, since overflowing a signed integer is undefined.
        if (n < std::numeric_limits<std::int32_t>::max()) ++n;
      }
    }
    if (!has_timeline_row(track->kind)) continue;
    tracks.push_back(track_row(*track, project, generator_sizes));
  }
  // The track stored last is the top row.
  std::reverse(tracks.begin(), tracks.end());

  const std::string project_id = std::to_string(project.id);
  out.media = media_rows(project, missing, use_counts, why);
  for (const auto& row : out.media) {
    // Audio files appear twice, in the full media list and as copies here.
    if (row.audio_only) out.audio_media.push_back(row);
  }
  out.project_id = project_id;
  out.project_name = project.name;

  TimelineRows& t = out.timeline;
  t.timeline_id = project_id;
  t.timeline_name = "Sequence 1";
  t.rate_den = timeline.frame_rate.den;
  t.rate_num = timeline.frame_rate.num;
  for (const auto& m : timeline.markers) {
    t.markers.push_back({id_text(m.id), m.name, marker_colour(m.color), m.tick.value});
  }
  // The local list is moved from and must not be read after this.
  t.tracks = std::move(tracks);
  t.aspect = static_cast<std::int32_t>(timeline.canvas.aspect);
  t.aspect_name = canvas_ratio_name(timeline.canvas.aspect, canvas_w, canvas_h);
  // Takes the three colour components and makes the background opaque.
  t.background = {timeline.canvas.background[0], timeline.canvas.background[1], timeline.canvas.background[2], 255};
  t.canvas_height = static_cast<float>(canvas_h);
  t.canvas_width = static_cast<float>(canvas_w);
  t.drop_frame = false;
  return out;
}

}  // namespace vantrel_ui::projection
