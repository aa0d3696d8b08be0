#pragma once
// A clip and what it shows (a media range or generated content), and how its
// time maps to its source: clip-local ticks, source time through speed,
// reversal and speed ramps, sound progress and pitch, beat positions, the
// speed-ramp presets and the gain of its sound with volume and fades.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include <vantrel_models/effects.hpp>
#include <vantrel_models/generator.hpp>
#include <vantrel_models/ids.hpp>
#include <vantrel_models/param.hpp>
#include <vantrel_models/time.hpp>

namespace vantrel_models {

struct ClipSource {
  // A range of a media file, at that media's frame rate.
  struct Media {
    MediaId media;
    TimeRange source;
    bool operator==(const Media&) const = default;
  };
  struct Generated {
    Generator generator;
    bool operator==(const Generated&) const = default;
  };

  using Variant = std::variant<Media, Generated>;
  Variant value;

  ClipSource() = default;
  template <class V>
    requires std::is_constructible_v<Variant, V&&> && (!std::is_same_v<std::remove_cvref_t<V>, ClipSource>)
  ClipSource(V&& v) : value(std::forward<V>(v)) {}

  const Media* media() const noexcept { return std::get_if<Media>(&value); }
  Media* media() noexcept { return std::get_if<Media>(&value); }
  const Generated* generated() const noexcept { return std::get_if<Generated>(&value); }
  Generated* generated() noexcept { return std::get_if<Generated>(&value); }

  bool operator==(const ClipSource&) const = default;
};

// The retimed clip a split or a trim cut a clip from, kept by each part
// (and by a part of a part): its sound is the part's stretch of the whole's
// retimed sound and its frames are the whole's at the same ticks, so a cut
// changes nothing that plays. A retime of the part forgets it.
// The ramped whole a grown ramped whole still maps its ticks through (at
// its anchor), so that a grown ramp, a curve rounded afresh, moves no frame.
struct RampMap {
  TimeRange source;
  int64_t length = 0;
  ScalarParam speed_curve = ScalarParam::constant(1.0f);
  bool operator==(const RampMap&) const = default;
};

struct RetimeOrigin {
  TimeRange source;   // the whole's source range, at the media's rate
  int64_t length = 0;  // the whole's length in timeline ticks
  int64_t offset = 0;  // timeline ticks from the whole's start to the part's
  ScalarParam speed_curve = ScalarParam::constant(1.0f);  // the whole's ramp
  // The timeline ticks from the whole's start to the tick its map to the
  // source counts from: a whole grown at its start by a trim keeps the map
  // it had, which there may fall between two source ticks, so every part
  // of it shows at each tick what it showed before. A grown ramped whole
  // maps through the ramp it grew from (`ramp_map`), laid at the anchor.
  int64_t anchor = 0;
  std::optional<RampMap> ramp_map = std::nullopt;
  bool operator==(const RetimeOrigin&) const = default;
  // The same whole, wherever a part lies in it.
  bool same_whole(const RetimeOrigin& o) const noexcept {
    return source == o.source && length == o.length && speed_curve == o.speed_curve && anchor == o.anchor &&
           ramp_map == o.ramp_map;
  }
};


// What a media clip was before a retime gave it another speed, direction or
// ramp: its whole (none for a clip that was a whole of its own), that
// retime, its length and its source range. Given that retime again, with
// its source range as it was (no trim since), it is that clip again: at its
// old place in the whole, at its old length, playing as it did.
struct LeftRetime {
  std::optional<RetimeOrigin> origin;
  Rational speed{1, 1};
  bool reversed = false;
  ScalarParam speed_curve = ScalarParam::constant(1.0f);
  int64_t length = 0;  // timeline ticks
  TimeRange source;    // at the media's rate
  bool operator==(const LeftRetime&) const = default;
};

struct Clip {
  ClipId id;
  ClipSource content;
  // Where the clip lies, at the timeline rate.
  TimeRange timeline;
  std::optional<LinkId> link;
  AnimatedTransform transform;
  Rational speed{1, 1};
  bool reversed = false;
  // Speed ramp over the clip: keyframe ticks are thousandths of its length.
  ScalarParam speed_curve = ScalarParam::constant(1.0f);
  bool preserve_pitch = true;
  // Gain factor; keyframe ticks are clip-local.
  ScalarParam volume = ScalarParam::constant(1.0f);
  // Fade lengths in timeline ticks.
  int64_t fade_in = 0;
  int64_t fade_out = 0;
  bool denoise = false;
  CropRect crop;
  bool flip_h = false;
  bool flip_v = false;
  std::vector<EffectInstance> effects;
  // Beat positions in source ticks.
  std::vector<int64_t> beats;
  std::optional<RetimeOrigin> origin;
  // The retime the clip had before its last retime, to come back to.
  std::optional<LeftRetime> left_retime;

  // The origin when it can describe this clip: a media clip whose source is
  // at the origin's rate, the origin at least a tick long.
  const RetimeOrigin* retime_origin() const noexcept;
  // The origin when the clip lies wholly inside it, its source range too:
  // its sound is then the stretch of the whole's.
  const RetimeOrigin* sound_origin() const noexcept;
  // The whole this clip's edits cut from: its origin, or the clip itself
  // when it has none (offset 0). Only for media clips.
  RetimeOrigin whole() const;
  // The whole `o` of this media clip once the clip lies `offset` ticks after
  // the whole's start for `length` ticks: when a trim took the clip past
  // either end of the whole, the whole grows with it by as many ticks, at
  // the same speed, its ramp holding the speed of the end it passed (as a
  // trim that lengthens a ramped clip plays it), and its source reaches as
  // far as the whole plays there. The offset is the clip's in the whole that
  // results (not below 0: larger than `offset` by the ticks the whole grew
  // at its start). None on overflow.
  std::optional<RetimeOrigin> grown_whole(const RetimeOrigin& o, int64_t offset, int64_t length) const;

  // The integral of the speed curve over the whole clip.
  double speed_curve_area() const noexcept;
  // True when the speed curve, not the speed, maps the clip to its source:
  // a keyframed curve or a constant other than exactly 1.
  bool ramped() const noexcept;
  // For a ramped media clip, the source ticks its ramp has gone through by
  // the clip-local tick `tick`, counted from its source range's start in the
  // direction it plays (0 at its start, the range's length at its end). The
  // tick may lie outside the clip: before it and past it the speed holds the
  // ramp's first and last value, as a trim that lengthens the clip plays it.
  int64_t ramp_reach(double tick) const noexcept;
  // For a media clip, the source ticks its whole (whole()) goes through from
  // the clip's start to its clip-local tick `tick`, in the direction it
  // plays: through the whole's ramp, or its speed, from the whole's start,
  // so that parts cut from one whole agree to the tick on where each
  // begins. None on overflow or for generated content.
  std::optional<int64_t> whole_reach(int64_t tick) const;
  // Where the sound of a media clip that plays its source as recorded (at
  // 1x, forwards, without a ramp) begins: `ticks` of its source rate, then
  // `lead` timeline ticks on. A part of a whole begins where the whole was
  // at the part's start, which a cut between two source ticks leaves
  // between them; any other such clip at its source range's start (lead 0).
  // None for other clips.
  struct RecordedStart {
    int64_t ticks = 0;
    int64_t lead = 0;
  };
  std::optional<RecordedStart> recorded_start() const noexcept;
  // The clip-local position of a timeline tick, clamped into the clip.
  double local_tick(double tick) const noexcept;
  // The source time shown at timeline time t; nullopt outside the clip and for
  // generated content. RateMismatch when t is not at the clip's rate,
  // TimeOverflow on tick overflow, InvalidParameter for a speed with a part
  // below 1 (only a file can hold one).
  ProjectResult<std::optional<RationalTime>> source_time_at(const RationalTime& t) const;
  // How much faster than recorded the sound plays; exactly 1 with pitch kept.
  float pitch_ratio() const noexcept;
  // The beats as timeline ticks, ascending: where the clip's sound plays each
  // one, through its speed, speed ramp and direction.
  std::vector<int64_t> beat_positions() const;

  bool operator==(const Clip&) const = default;
};

// Whether `c` plays its whole `o` as recorded (at 1x, forwards, without a
// ramp or noise reduction): the whole's map to its source then holds before
// the whole's start and past its end as well.
bool plays_whole_as_recorded(const Clip& c, const RetimeOrigin& o) noexcept;

// Whether less of a media clip's source plays now than the `source_before`
// ticks its source range held before an edit: a retimed sound kept in sync
// with its picture, cut where it would run onto the clip beside it. False for
// generated content.
bool plays_less_of_its_source(const Clip& now, int64_t source_before) noexcept;

// The built-in speed ramp called `name` ("ramp_up", "ramp_down", "montage",
// "hero", "bullet"), compared byte for byte.
std::optional<ScalarParam> speed_curve_preset(std::string_view name);

// The integral of a speed curve from normalised clip time 0 to x (clamped).
double speed_curve_integral(const ScalarParam& curve, double x) noexcept;
// The fraction of the source consumed at the fraction x of the clip, 0..1.
double speed_curve_progress(const ScalarParam& curve, double x) noexcept;
// speed_curve_progress with x unclamped: before the clip (x below 0) and
// past it (x above 1) the speed holds the curve's first and last value.
double speed_curve_reach(const ScalarParam& curve, double x) noexcept;
// The speed curve of the stretch of a clip from its fraction `from` to its
// fraction `to` (from below to; either may lie outside 0..1, where the speed
// holds the curve's first or last value), over that stretch alone: at each
// point of the stretch it gives the speed the whole curve gave there, so a
// part of a clip cut or trimmed to the stretch plays what the stretch played.
// Keyframe ticks are thousandths, so an old keyframe that falls between two
// of them becomes a step of one thousandth that joins their values linearly;
// every other segment keeps its exact shape (a part of an eased segment as
// the Bézier that draws that part).
ScalarParam speed_curve_stretch(const ScalarParam& curve, double from, double to);

// The gain of a clip's sound at a clip-local tick, with the fades applied.
float clip_gain_at(int64_t tick, int64_t duration, const ScalarParam& volume, int64_t fade_in,
                   int64_t fade_out) noexcept;

}  // namespace vantrel_models
