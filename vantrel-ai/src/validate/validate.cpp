/*
 * Checks a decoded wire command against a read-only project and turns it into an engine action, or
 * into an error whose text says which value was refused and, for an unknown id or name, what could
 * be given instead. validate_command picks a branch by the command's type; the branch looks up
 * ids, converts seconds to ticks, applies its limits and fills in the action, stopping at the
 * first failure through the TRY and CHECK macros. Positions come out in ticks of the timeline's
 * frame rate, while a source range is in ticks of the media's own rate. Nothing here edits the
 * project, so an action describes a change still to be made.
 */
#include "vantrel_ai/validate.hpp"

#include "../agent/format.hpp"

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_engine/action/arrange.hpp"
#include "vantrel_models/effects.hpp"
#include "vantrel_models/track_kind.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vantrel_ai::validate {
namespace {
using namespace wire;
using vantrel_common::Err;
using vantrel_engine::Action;
namespace arrange = vantrel_engine::action::arrange;
using detail::fixed;
using detail::plain_number;
using detail::plain_number_f32;

std::string num(double v) { return plain_number(v); }
std::string f32(float v) { return plain_number_f32(v); }
std::string idt(uint64_t v) { return std::to_string(v); }
// A name the model sent, as a refusal quotes it.
std::string cut_quote(std::string_view name) { return providers::openai_compat::quoted_model_text(name); }

// A rate is frames per second as num/den, so ticks are multiplied by den and divided by num: 30000
// ticks at 30000/1001 are 1001 seconds. The zero test keeps the division defined. The result feeds
// error texts here, never an action, so its floating-point rounding does not move an edit.
double seconds_of(int64_t ticks, vm::Rational rate) {
  if (rate.num == 0) return 0.0;
  return static_cast<double>(ticks) * static_cast<double>(rate.den) / static_cast<double>(rate.num);
}

std::string_view lane_name(vm::TrackKind kind) {
  switch (kind) {
    case vm::TrackKind::Video: return "video";
    case vm::TrackKind::Audio: return "audio";
    case vm::TrackKind::Text: return "text";
    case vm::TrackKind::Sticker: return "sticker";
    case vm::TrackKind::Effect: return "effect";
    case vm::TrackKind::Filter: return "filter";
    case vm::TrackKind::Adjustment: return "adjustment";
  }
  // Reached only by a value outside the enumerators. With no default case in the switch, a
  // compiler can warn when a new track kind has no name here.
  return "video";
}

std::string not_negative(std::string_view field, double v) {
  return std::string(field) + " must not be negative (got " + num(v) + "s)";
}

// On success the pointer is never null, so callers dereference it at once; the caller does not own
// it. The ids on the timeline are gathered only when the lookup fails, to give the model something
// valid to pick.
Checked<const vm::Clip*> require_clip(const vm::Project& p, uint64_t id) {
  if (const vm::Clip* c = p.timeline.clip(vm::ClipId{id})) return c;
  std::vector<uint64_t> ids;
  for (vm::TrackId t : p.timeline.order)
    if (const vm::Track* track = p.timeline.track(t))
      for (const vm::Clip* c : track->sorted_clips()) ids.push_back(c->id.value);
  return Err{"clip " + idt(id) + " does not exist; clips on the timeline: " + id_list_text(std::move(ids))};
}

Checked<const vm::Track*> require_track(const vm::Project& p, uint64_t id) {
  if (const vm::Track* t = p.timeline.track(vm::TrackId{id})) return t;
  std::vector<uint64_t> ids;
  for (vm::TrackId t : p.timeline.order) ids.push_back(t.value);
  return Err{"track " + idt(id) + " does not exist; tracks on the timeline: " + id_list_text(std::move(ids))};
}

// The error lists the whole media pool, whether or not a clip uses the item.
Checked<const vm::MediaSource*> require_media(const vm::Project& p, uint64_t id) {
  if (const vm::MediaSource* m = p.media_source(vm::MediaId{id})) return m;
  std::vector<uint64_t> ids;
  for (const auto& [mid, m] : p.media) ids.push_back(mid.value);
  return Err{"media " + idt(id) + " does not exist; media in the pool: " + id_list_text(std::move(ids))};
}

Checked<const vm::Marker*> require_marker(const vm::Project& p, uint64_t id) {
  if (const vm::Marker* m = p.timeline.marker(vm::MarkerId{id})) return m;
  std::vector<uint64_t> ids;
  for (const auto& m : p.timeline.markers) ids.push_back(m.id.value);
  return Err{"marker " + idt(id) + " does not exist; markers on the timeline: " + id_list_text(std::move(ids))};
}

// The signs are tested on the seconds, before rounding, so -0.001 is refused although it would
// round to tick 0. A NaN passes both comparisons and is refused by seconds_to_ticks instead.
Checked<vm::TimeRange> check_start_duration(vm::Rational rate, double start, double duration) {
  if (start < 0) return Err{not_negative("start", start)};
  if (duration <= 0) return Err{"duration must be positive (got " + num(duration) + "s)"};
  auto s = seconds_to_ticks(rate.num, rate.den, start, "start");
  if (!s) return Err{s.error()};
  auto d = seconds_to_ticks(rate.num, rate.den, duration, "duration");
  if (!d) return Err{d.error()};
  // A positive duration under half a frame rounds to 0 ticks, so it is raised to one: 0.01s at 30
  // fps is 0.3, rounds to 0 and becomes 1. A range built here is therefore never empty.
  return vm::TimeRange{vm::RationalTime{*s, rate}, vm::RationalTime{std::max<int64_t>(*d, 1), rate}};
}

// The two members count in different units: source in ticks of the media's frame rate, position in
// ticks of the timeline's. Their values must not be added or compared without a conversion.
struct SourcePlacement {
  vm::TimeRange source;
  vm::RationalTime position;
};

// The pos_name argument is the wire field the position came from, "start" or "at", so that an
// error speaks of the argument the model really sent.
Checked<SourcePlacement> check_source_range(vm::Rational rate, const vm::MediaSource& media, double source_start,
                                            double source_duration, double position, std::string_view pos_name) {
  if (source_start < 0) return Err{not_negative("source_start", source_start)};
  if (source_duration <= 0) return Err{"source_duration must be positive (got " + num(source_duration) + "s)"};
  if (position < 0) return Err{not_negative(pos_name, position)};
  const vm::Rational mr = media.frame_rate;
  auto ss = seconds_to_ticks(mr.num, mr.den, source_start, "source_start");
  if (!ss) return Err{ss.error()};
  auto sd = seconds_to_ticks(mr.num, mr.den, source_duration, "source_duration");
  if (!sd) return Err{sd.error()};
  const int64_t dur = std::max<int64_t>(*sd, 1);
  // The comparison is made in whole media ticks, after rounding, and a range may end exactly at
  // the media's end. With 250 ticks at 25 fps, start 9s and duration 1s give 225 + 25 = 250 and
  // pass; a duration of 1.04s gives 251 and is refused. Both terms are bounded by
  // seconds_to_ticks, so the sum cannot overflow.
  if (*ss + dur > media.duration.value) {
    return Err{"source range " + fixed(source_start, 3) + "s + " + fixed(source_duration, 3) + "s exceeds media " +
               idt(media.id.value) + " which is " + fixed(seconds_of(media.duration.value, mr), 3) + "s long"};
  }
  auto pos = seconds_to_ticks(rate.num, rate.den, position, pos_name);
  if (!pos) return Err{pos.error()};
  return SourcePlacement{vm::TimeRange{vm::RationalTime{*ss, mr}, vm::RationalTime{dur, mr}},
                         vm::RationalTime{*pos, rate}};
}

// The time is measured on the timeline, not from the clip's start, and is returned that way.
Checked<vm::RationalTime> check_keyframe_position(vm::Rational rate, const vm::Clip& clip, double at) {
  auto t = seconds_to_ticks(rate.num, rate.den, at, "at");
  if (!t) return Err{t.error()};
  const int64_t start = clip.timeline.start.value;
  const int64_t end = start + clip.timeline.duration.value;
  // The clip's range is half open: its first tick is allowed, the tick just past it is not. A clip
  // at 30 with a duration of 60 takes ticks 30 to 89. The rounded tick is tested, so a time just
  // short of the end can round up to it and be refused.
  if (*t < start || *t >= end) {
    return Err{"keyframe position " + fixed(at, 3) + "s is outside clip " + idt(clip.id.value) + " (" +
               fixed(seconds_of(start, rate), 3) + "s to " + fixed(seconds_of(end, rate), 3) + "s)"};
  }
  return vm::RationalTime{*t, rate};
}

vm::ClipParam clip_param(WireClipParam p) {
  switch (p.value) {
    case WireClipParam::position: return vm::ClipParam::position();
    case WireClipParam::scale: return vm::ClipParam::scale();
    case WireClipParam::rotation: return vm::ClipParam::rotation();
    case WireClipParam::opacity: return vm::ClipParam::opacity();
    case WireClipParam::volume: return vm::ClipParam::volume();
  }
  return vm::ClipParam::position();
}

// Position is a pair and the other parameters are single numbers, so each call reads one of the
// two optionals. The argument that does not belong to the parameter is ignored, not refused.
Checked<vm::ParamValue> param_value(WireClipParam p, const std::optional<double>& value,
                                    const std::optional<std::array<double, 2>>& position) {
  if (p.value == WireClipParam::position) {
    if (!position) return Err{std::string("param 'position' needs the 'position' argument as [x, y]")};
    return vm::ParamValue{vm::Vec2{static_cast<float>((*position)[0]), static_cast<float>((*position)[1])}};
  }
  if (!value) {
    // Indexed by the wire enum's value, so the entries must stay in that enum's order and a new
    // parameter needs an entry here.
    static constexpr std::string_view names[] = {"Position", "Scale", "Rotation", "Opacity", "Volume"};
    return Err{"param '" + std::string(names[p.value]) + "' needs the 'value' argument (a number)"};
  }
  return vm::ParamValue{static_cast<float>(*value)};
}

// An omitted easing means linear, so the out value starts as linear and only its kind is changed
// by the switch.
vm::Easing easing_of(const std::optional<WireEasing>& e) {
  vm::Easing out = vm::Easing::linear();
  if (!e) return out;
  switch (e->value) {
    case WireEasing::linear: out.kind = vm::EasingKind::linear; break;
    case WireEasing::ease_in: out.kind = vm::EasingKind::ease_in; break;
    case WireEasing::ease_out: out.kind = vm::EasingKind::ease_out; break;
    case WireEasing::ease_in_out: out.kind = vm::EasingKind::ease_in_out; break;
  }
  return out;
}

// The look of a text for which there is no earlier text style to keep; build_generator uses it for
// new text clips and for clips that held something other than text.
vm::TextStyle default_text_style() {
  vm::TextStyle s;
  s.font = "";
  s.size = 90.0f;
  s.fill = {255, 255, 255, 255};
  s.letter_spacing = 0.0f;
  s.line_spacing = 1.2f;
  s.align_h = vm::TextAlignH::Center;
  s.align_v = vm::TextAlignV::Middle;
  s.wrap = true;
  return s;
}

// A null current means a new clip. Otherwise it is the generator being replaced, and what the wire
// form leaves out is carried over from it: the whole style of a text, the width and height of a
// shape. If current is of another kind, get_if yields null and the defaults apply.
vm::Generator build_generator(const WireGenerator& g, const vm::Generator* current) {
  if (const auto* t = std::get_if<WireGenerator::Text>(&g.content)) {
    const auto* cur = current ? current->get_if<vm::Generator::Text>() : nullptr;
    return vm::Generator::Text{t->content, cur ? cur->style : default_text_style()};
  }
  if (const auto* s = std::get_if<WireGenerator::Solid>(&g.content)) return vm::Generator::SolidColor{s->rgba};
  // Text and solid are already handled, so the content must be a shape; std::get would throw if
  // the variant held a further alternative.
  const auto& sh = std::get<WireGenerator::Shape>(g.content);
  const auto* cur = current ? current->get_if<vm::Generator::Shape>() : nullptr;
  vm::Generator::Shape out;
  out.shape = sh.shape.value == WireShape::rectangle ? vm::Shape::Rectangle : vm::Shape::Ellipse;
  out.rgba = sh.rgba;
  // The size is taken from the command first, then from the current shape, then from the default.
  // A width of 300 sent for a shape of 120 by 80 gives 300 by 80; for a new shape it gives 300 by
  // 200.
  out.width = sh.width ? *sh.width : cur ? cur->width : 200.0f;
  out.height = sh.height ? *sh.height : cur ? cur->height : 200.0f;
  return out;
}

// The track is named as its header shows it, as in every text the model reads.
Checked<void> check_track_kind(const vm::Timeline& timeline, const vm::Track& track, const vm::Generator& g) {
  const bool text = g.is<vm::Generator::Text>();
  // Solids and shapes both belong on a sticker lane; text is the only generator built here that
  // needs a lane of its own kind.
  const vm::TrackKind need = text ? vm::TrackKind::Text : vm::TrackKind::Sticker;
  if (track.kind == need) return {};
  return Err{"track " + timeline.track_title(track.id) + " is a " + std::string(lane_name(track.kind)) +
             " lane; this generator needs " +
             (text ? "a text track" : "a sticker (overlay) track")};
}

// An omitted edge returns the current value without a check, so an edit of one side does not fail
// on another. The upper bound is exclusive, since an inset of 1 would take the whole frame by
// itself.
Checked<float> check_crop_fraction(const std::optional<double>& f, float current, std::string_view name) {
  if (!f) return current;
  if (!std::isfinite(*f) || *f < 0.0 || *f >= 1.0)
    return Err{std::string(name) + " must be a fraction between 0 and 1 (got " + num(*f) + ")"};
  return static_cast<float>(*f);
}

// A clip that is found on no track counts as not being on an audio lane, so callers go on to their
// other checks.
bool on_audio_lane(const vm::Project& p, const vm::Clip& clip) {
  auto t = p.timeline.track_of_clip(clip.id);
  if (!t) return false;
  const vm::Track* track = p.timeline.track(*t);
  return track && track->kind == vm::TrackKind::Audio;
}

// The tool argument is the name of the calling tool and is used only in the error text.
Checked<void> require_media_clip(const vm::Clip& clip, std::string_view tool) {
  if (clip.content.media()) return {};
  return Err{"clip " + idt(clip.id.value) + " is a generated clip; " + std::string(tool) +
             " only works on media clips (footage with a source file)"};
}

// With several linked audio clips the first wins: lowest track in the order, then the track's own
// sorted order. An empty result means that no audio track holds a clip with this link.
std::optional<uint64_t> find_linked_audio(const vm::Timeline& tl, vm::LinkId link) {
  for (vm::TrackId tid : tl.order) {
    const vm::Track* t = tl.track(tid);
    if (!t || t->kind != vm::TrackKind::Audio) continue;
    for (const vm::Clip* c : t->sorted_clips())
      if (c->link && *c->link == link) return c->id.value;
  }
  return std::nullopt;
}

// A clip that plays its own sound passes. Otherwise, the error depends on the link: with a linked
// clip on an audio track it names that clip as the one to call the tool on, without one it says
// there is nothing audible. The command is not redirected to the linked clip by itself.
Checked<void> check_audible(const vm::Project& p, const vm::Clip& clip, std::string_view tool, std::string_view what) {
  if (p.timeline.clip_plays_own_audio(clip.id)) return {};
  const std::string id = idt(clip.id.value);
  if (clip.link) {
    if (auto other = find_linked_audio(p.timeline, *clip.link)) {
      const std::string o = idt(*other);
      return Err{"clip " + id + " is not on an audio lane; its audio plays through linked clip " + o +
                 " \xE2\x80\x94 call " + std::string(tool) + " on clip " + o + " instead"};
    }
  }
  return Err{"clip " + id + " is not on an audio lane and has no linked audio companion; there is nothing audible to " +
             std::string(what)};
}

// An omitted fade returns the clip's current tick count as it is, without measuring it against the
// clip's length again. A given one may be as long as the whole clip but no longer: on a clip of 60
// ticks at 30 fps, 2s passes and 2.1s, which is 63 ticks, is refused.
Checked<int64_t> fade_ticks(vm::Rational rate, const vm::Clip& clip, const std::optional<double>& fade, int64_t current,
                            std::string_view name) {
  if (!fade) return current;
  if (*fade < 0) return Err{not_negative(name, *fade)};
  auto t = seconds_to_ticks(rate.num, rate.den, *fade, name);
  if (!t) return t;
  if (*t > clip.timeline.duration.value) {
    return Err{std::string(name) + " of " + num(*fade) + "s is longer than clip " + idt(clip.id.value) + " (" +
               fixed(seconds_of(clip.timeline.duration.value, rate), 3) + "s)"};
  }
  return t;
}

bool kind_accepts(vm::TrackKind kind, const vm::Clip& clip) {
  if (clip.content.media()) return kind == vm::TrackKind::Video || kind == vm::TrackKind::Audio;
  // Dereferenced without a test, which relies on content that is not media being generated.
  const auto& g = clip.content.generated()->generator;
  if (g.is<vm::Generator::Text>()) return kind == vm::TrackKind::Text;
  if (g.is<vm::Generator::Effect>()) return kind == vm::TrackKind::Effect;
  if (g.is<vm::Generator::Filter>()) return kind == vm::TrackKind::Filter;
  if (g.is<vm::Generator::Adjustment>()) return kind == vm::TrackKind::Adjustment;
  // What is left, such as solids and shapes, goes on a sticker lane.
  return kind == vm::TrackKind::Sticker;
}

// The place in the track order (first = bottom row) of the new track the
// window's drag of a clip from a track of `kind` onto `target`, a track of
// another kind, makes: a sound's at the top of the audio tracks' rows (below
// every other), any other clip's at the target's row (above it), or above
// the audio tracks when the target is one. Rows are drawn from the top, last
// track first; tracks the timeline draws no row for (effects, filters) are
// passed over.
std::size_t drag_lane_index(const vm::Timeline& tl, vm::TrackKind kind, vm::TrackId target) {
  std::vector<std::size_t> rows;  // order index of each row, from the top
  // The test compares before it decrements, so the body sees size - 1 down to 0 and the unsigned
  // index never wraps inside it; an empty order skips the loop.
  for (std::size_t i = tl.order.size(); i-- > 0;) {
    const vm::Track* t = tl.track(tl.order[i]);
    // Dropping null tracks here is what lets kind_at dereference without a test.
    if (t != nullptr && t->kind != vm::TrackKind::Effect && t->kind != vm::TrackKind::Filter) rows.push_back(i);
  }
  const auto kind_at = [&](std::size_t row) { return tl.track(tl.order[rows[row]])->kind; };
  // A target without a row, such as an effect track, leaves row at rows.size(), one past the last
  // row. A sound then ends up at the bottom, and another clip just above the audio rows.
  std::size_t row = 0;
  while (row < rows.size() && tl.order[rows[row]] != target) ++row;
  if (kind == vm::TrackKind::Audio) {
    // Becomes the row just below the lowest track that is not audio. Take an order of A1, V1, T1
    // from the bottom: the rows are T1, V1, A1. A sound dropped on V1 has row 1, below_others is
    // 2, so it takes row 2 and the result is index 1, between A1 and V1.
    std::size_t below_others = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (kind_at(r) != vm::TrackKind::Audio) below_others = r + 1;
    }
    row = std::max(row, below_others);
  } else {
    std::size_t first_audio = 0;
    while (first_audio < rows.size() && kind_at(first_audio) != vm::TrackKind::Audio) ++first_audio;
    // Keeps a picture or title from landing among the audio rows. In the same order, a title
    // dropped on V1 stays at row 1 and gives index 2, just above V1; a picture dropped on A1 has
    // row 2 and gives index 1, just above A1.
    row = std::min(row, first_audio);
  }
  // Directly above the track whose row the new one takes; past the last
  // row, the bottom.
  return row < rows.size() ? rows[row] + 1 : 0;
}

// Evaluates expr once, returns its error from the enclosing function or lambda, or else declares
// var with the value in the current scope. It expands to several statements, so it cannot be the
// unbraced body of an if or a loop, and var must be a new name in its scope.
#define TRY(var, expr)              \
  auto var##_r = (expr);            \
  if (!var##_r) return Err{std::move(var##_r).error()}; \
  auto var = std::move(var##_r).value()

// The form for results whose value is not needed. The do/while wrapper makes it a single
// statement, which the unbraced loops over duck's clip ids depend on.
#define CHECK(expr)                 \
  do {                              \
    auto check_r_ = (expr);         \
    if (!check_r_) return Err{std::move(check_r_).error()}; \
  } while (0)

// Shared by AddClip and RippleInsert, which differ only in the ripple flag and the name of their
// position field. The track's kind is tested before the source range, so a wrong lane is reported
// first.
Checked<Action> media_clip_action(const vm::Project& p, const vantrel_engine::EditRules& rules, uint64_t track_id,
                                  uint64_t media_id, double ss, double sd, double pos, std::string_view pos_name,
                                  bool ripple) {
  TRY(track, require_track(p, track_id));
  TRY(media, require_media(p, media_id));
  if (track->kind != vm::TrackKind::Video && track->kind != vm::TrackKind::Audio)
    return Err{"track " + p.timeline.track_title(track->id) + " is a " + std::string(lane_name(track->kind)) +
               " lane; media clips need a video or audio track"};
  TRY(placed, check_source_range(p.timeline.frame_rate, *media, ss, sd, pos, pos_name));
  // The window's library drop under the magnet: in at a cut of the main
  // lane, so that it keeps no gap; a ripple insert there goes in at a cut too.
  if (const auto cut = arrange::magnet_landing(p, rules, std::nullopt, track->id, placed.position.value)) {
    // Only the position is replaced by the cut; the source range stays as checked. This return
    // comes before the ripple test, so a plain add also becomes a ripple insert when there is a
    // cut to land on.
    const vm::RationalTime at{*cut, placed.position.rate};
    return Action{Action::RippleInsert{track->id, media->id, placed.source, at}};
  }
  if (ripple) return Action{Action::RippleInsert{track->id, media->id, placed.source, placed.position}};
  return Action{Action::AddClip{track->id, media->id, placed.source, placed.position}};
}

}  // namespace

// Negative seconds are allowed, because a shift may go backwards; callers that need a start of
// zero or more test the sign themselves. The field name is used only in the error text.
Checked<int64_t> seconds_to_ticks(int32_t n, int32_t d, double s, std::string_view field) {
  if (!std::isfinite(s)) return Err{std::string(field) + " must be a finite number"};
  double v = s * static_cast<double>(n);
  v = v / static_cast<double>(d);
  // Beyond 2^53 a double no longer holds every whole number, so larger tick counts are refused;
  // the limit also keeps the cast to int64_t in range.
  if (std::fabs(v) > 9007199254740992.0) return Err{std::string(field) + " of " + num(s) + "s is out of range"};
  // Halves round away from zero: at 30 fps, 0.25s is 7.5 ticks and becomes 8, and -0.25s becomes
  // -8. Nearest, not truncated, matters for rates like 30000/1001, where 1s is 29.97 ticks and
  // must become 30.
  return static_cast<int64_t>(std::round(v));
}

// The speed is rounded to hundredths and stored as a reduced fraction: 1.25 becomes 125/100, the
// divisor is 25 and the result 5/4; 0.333 becomes 33/100. The range test runs on the value as
// sent, and it leaves 5 to 10000 for the numerator, so neither it nor the denominator is ever
// zero.
Checked<vm::Rational> check_speed(double x) {
  if (!std::isfinite(x) || x < 0.05 || x > 100.0) return Err{"speed must be between 0.05 and 100 (got " + num(x) + ")"};
  double r = std::round(x * 100.0);
  r = std::clamp(r, -2147483648.0, 2147483647.0);
  int64_t n = static_cast<int64_t>(r);
  int64_t g = std::gcd(n, int64_t{100});
  if (g < 2) g = 1;
  return vm::Rational{static_cast<int32_t>(n / g), static_cast<int32_t>(100 / g)};
}

// Takes the vector by value because it sorts it, which makes the text independent of the order the
// ids were gathered in. The cap keeps an error short on a large project: 40 ids print as the 32
// lowest followed by "(and 8 more)".
std::string id_list_text(std::vector<uint64_t> ids) {
  if (ids.empty()) return "none";
  std::sort(ids.begin(), ids.end());
  std::string out;
  const std::size_t shown = std::min<std::size_t>(ids.size(), 32);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) out += ", ";
    out += idt(ids[i]);
  }
  if (ids.size() > 32) out += " (and " + std::to_string(ids.size() - 32) + " more)";
  return out;
}

Checked<Action> validate_command(const WireCommand& command, const vm::Project& p,
                                 const vantrel_engine::EditRules& rules) {
  const vm::Rational rate = p.timeline.frame_rate;
  // The lambda states its return type because the branches return either an Action or an Err, and
  // std::visit needs one type for all alternatives. Since the branches are chosen by if constexpr,
  // each one is compiled only for the commands it names.
  return std::visit(
      [&](const auto& c) -> Checked<Action> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, AddTrack>) {
          // Indexed by the wire enum's value, so the order must match that enum. Effect, filter
          // and adjustment tracks have no entry and cannot be asked for through this table.
          static constexpr vm::TrackKind kinds[] = {vm::TrackKind::Video, vm::TrackKind::Audio, vm::TrackKind::Text,
                                                    vm::TrackKind::Sticker};
          std::optional<std::size_t> index;
          if (c.index) index = *c.index;
          // Headers and refusals tell tracks apart by name: one a header
          // shows already is refused, and so is one that reads as the same
          // lane ("A1" beside "Audio 1"); a blank one is the engine's to give.
          const std::string reads_as = vm::lane_reading(c.name);
          // Both name tests run on one track before the next is looked at, so the error is about
          // the first clash in track order.
          for (vm::TrackId id : p.timeline.order) {
            if (p.timeline.track(id) == nullptr) continue;
            const std::string title = p.timeline.track_title(id);
            if (title == c.name) {
              return Err{"a track is shown as " + cut_quote(c.name) + " already (track " + idt(id.value) +
                         "); give the new track another name, or an empty one to have it named for you"};
            }
            // An identical name would pass this test as well, so the exact match is tested first
            // and gets the simpler message.
            if (vm::lane_reading(title) == reads_as) {
              return Err{"a track is shown as " + cut_quote(title) + " already (track " + idt(id.value) + "), and " +
                         cut_quote(c.name) +
                         " reads as the same lane; give the new track another name, or an empty one to have it "
                         "named for you"};
            }
          }
          return Action{Action::AddTrack{kinds[c.kind.value], c.name, index, true}};
        } else if constexpr (std::is_same_v<T, AddClip>) {
          return media_clip_action(p, rules, c.track, c.media, c.source_start, c.source_duration, c.start, "start",
                                   false);
        } else if constexpr (std::is_same_v<T, RippleInsert>) {
          return media_clip_action(p, rules, c.track, c.media, c.source_start, c.source_duration, c.at, "at", true);
        } else if constexpr (std::is_same_v<T, AddGenerated>) {
          TRY(track, require_track(p, c.track));
          // Built before the track is checked, since the lane that is needed depends on the kind
          // of generator.
          vm::Generator g = build_generator(c.generator, nullptr);
          CHECK(check_track_kind(p.timeline, *track, g));
          TRY(range, check_start_duration(rate, c.start, c.duration));
          return Action{Action::AddGenerated{std::move(g), track->id, range}};
        } else if constexpr (std::is_same_v<T, SetGenerator>) {
          TRY(clip, require_clip(p, c.clip));
          const auto* gen = clip->content.generated();
          if (!gen)
            return Err{"clip " + idt(c.clip) +
                       " is a media clip; set_generator only works on generated clips (text, solid, shape)"};
          // Passing the clip's present generator is what keeps a text's style or a shape's size
          // when only the content is edited.
          return Action{Action::SetGenerator{clip->id, build_generator(c.generator, &gen->generator)}};
        } else if constexpr (std::is_same_v<T, SetClipTransform>) {
          TRY(clip, require_clip(p, c.clip));
          // Only what the call names is set: an omitted field keeps its
          // value and its keyframes. The rest of the sample is the clip's
          // own, so the values given are checked beside real ones.
          vm::TransformSample s = clip->transform.sample_at_tick(0);
          // The flags begin all off and take switches on one for each value it writes, so sample
          // and flags cannot disagree. A call with only a scale of 2 yields the clip's own sample
          // with scale 2, and fields.scale as the only flag set.
          vm::TransformFields fields = vm::TransformFields::none();
          auto take = [](const std::optional<double>& given, float& into, bool& set) {
            if (!given) return;
            into = static_cast<float>(*given);
            set = true;
          };
          take(c.position_x, s.position_x, fields.position_x);
          take(c.position_y, s.position_y, fields.position_y);
          take(c.anchor_x, s.anchor_x, fields.anchor_x);
          take(c.anchor_y, s.anchor_y, fields.anchor_y);
          take(c.scale, s.scale, fields.scale);
          take(c.rotation, s.rotation, fields.rotation);
          take(c.opacity, s.opacity, fields.opacity);
          // Runs on the merged sample after the values are narrowed to float, so limits are tested
          // on what the action will carry.
          if (auto v = s.validate(); !v) return Err{v.error().to_string()};
          return Action{Action::SetClipTransform{clip->id, s, std::nullopt, fields}};
        } else if constexpr (std::is_same_v<T, SetClipCrop>) {
          TRY(clip, require_clip(p, c.clip));
          if (on_audio_lane(p, *clip))
            return Err{"clip " + idt(c.clip) + " is on an audio lane; there is no frame to crop"};
          // The wire speaks of insets from the four edges, the clip stores x, y, width and height.
          // The current right inset is therefore 1 - x - w, and the bottom one 1 - y - h. With x
          // 0.1 and w 0.7 the right inset is 0.2; setting left to 0.3 gives a width of 0.5, so the
          // right edge stays where it was.
          const vm::CropRect& cur = clip->crop;
          TRY(left, check_crop_fraction(c.left, cur.x, "left"));
          TRY(top, check_crop_fraction(c.top, cur.y, "top"));
          TRY(right, check_crop_fraction(c.right, 1.0f - cur.x - cur.w, "right"));
          TRY(bottom, check_crop_fraction(c.bottom, 1.0f - cur.y - cur.h, "bottom"));
          vm::CropRect crop{left, top, 1.0f - left - right, 1.0f - top - bottom};
          // Insets that pass one by one can still meet or cross: left 0.6 and right 0.6 give a
          // width of -0.2. Only the finished rectangle shows that.
          if (!crop.validate())
            return Err{"crop leaves no visible frame: left " + f32(left) + " + right " + f32(right) + " and top " +
                       f32(top) + " + bottom " + f32(bottom) + " must each keep at least 1% of the frame"};
          // An omitted flip keeps the clip's present one, because the action carries both flags
          // every time.
          return Action{Action::SetClipCrop{clip->id, crop, c.flip_h.value_or(clip->flip_h),
                                            c.flip_v.value_or(clip->flip_v)}};
        } else if constexpr (std::is_same_v<T, AddEffect>) {
          TRY(clip, require_clip(p, c.clip));
          if (on_audio_lane(p, *clip))
            return Err{"clip " + idt(c.clip) + " is on an audio lane; effects need a visual frame"};
          if (!vm::effect_def(c.effect)) {
            std::string list;
            for (const auto& d : vm::effect_catalogue()) list += (list.empty() ? "" : ", ") + std::string(d.id);
            return Err{"unknown effect '" + cut_quote(c.effect) + "'; available effects: " + list};
          }
          return Action{Action::AddEffect{clip->id, c.effect}};
        } else if constexpr (std::is_same_v<T, RemoveEffect> || std::is_same_v<T, SetEffectParam>) {
          TRY(clip, require_clip(p, c.clip));
          // Guards the subscript into the effects chain below and serves both commands. Indexes
          // count from zero, so a chain of two effects accepts 0 and 1.
          if (c.index >= clip->effects.size())
            return Err{"clip " + idt(c.clip) + " has no effect at index " + idt(c.index) + " (" +
                       idt(clip->effects.size()) + " on the chain)"};
          if constexpr (std::is_same_v<T, RemoveEffect>) {
            return Action{Action::RemoveEffect{clip->id, c.index}};
          } else {
            const auto& inst = clip->effects[c.index];
            const vm::EffectDef* def = vm::effect_def(inst.effect_id);
            if (!def) return Err{"effect '" + inst.effect_id + "' on clip " + idt(c.clip) + " is not in the catalog"};
            // Starting at the list's size marks the parameter as not found. The search is needed
            // because the action takes the parameter's position in the definition, not its id.
            std::size_t pi = def->params.size();
            for (std::size_t i = 0; i < def->params.size(); ++i)
              if (def->params[i].id == c.param) pi = i;
            if (pi == def->params.size()) {
              std::string list;
              for (const auto& d : def->params) list += (list.empty() ? "" : ", ") + std::string(d.id);
              return Err{"effect '" + inst.effect_id + "' has no parameter '" + cut_quote(c.param) + "'; parameters: " + list};
            }
            const auto& pd = def->params[pi];
            // NaN fails neither comparison, so it needs the finite test. The bounds are widened to
            // double and compared with the value as sent, before it is narrowed to float.
            if (!std::isfinite(c.value) || c.value < static_cast<double>(pd.min) || c.value > static_cast<double>(pd.max))
              return Err{c.param + " must be between " + f32(pd.min) + " and " + f32(pd.max) + " (got " + num(c.value) + ")"};
            return Action{Action::SetEffectParam{clip->id, c.index, pi, static_cast<float>(c.value)}};
          }
        } else if constexpr (std::is_same_v<T, AddTransition>) {
          TRY(clip, require_clip(p, c.clip));
          if (on_audio_lane(p, *clip))
            return Err{"clip " + idt(c.clip) + " is on an audio lane; transitions need a visual frame"};
          if (!vm::transition_def(c.transition)) {
            std::string list;
            for (const auto& d : vm::transition_catalogue()) list += (list.empty() ? "" : ", ") + std::string(d.id);
            return Err{"unknown transition '" + cut_quote(c.transition) + "'; available transitions: " + list};
          }
          const auto tid = p.timeline.track_of_clip(clip->id);
          const vm::Track* track = tid ? p.timeline.track(*tid) : nullptr;
          // The transition sits at the clip's right edge, so another clip on the same track must
          // start exactly at this tick. For a clip at 0 with a duration of 90, a neighbour at 90
          // will do, while one at 91 leaves a gap and is refused.
          const int64_t end = clip->timeline.start.value + clip->timeline.duration.value;
          bool butted = false;
          if (track)
            for (const vm::Clip* o : track->sorted_clips())
              if (o->id != clip->id && o->timeline.start.value == end) butted = true;
          if (!butted)
            return Err{"clip " + idt(c.clip) + " has no clip butting against its right edge to transition into"};
          return Action{Action::AddTransition{clip->id, c.transition}};
        } else if constexpr (std::is_same_v<T, RemoveTransition> || std::is_same_v<T, SetTransition>) {
          TRY(clip, require_clip(p, c.clip));
          const auto tid = p.timeline.track_of_clip(clip->id);
          const vm::Track* track = tid ? p.timeline.track(*tid) : nullptr;
          // A clip that is on no track gets the same answer as one without a transition, and the
          // null test must come first for the second one to be valid.
          if (!track || !track->transition_from(clip->id))
            return Err{"clip " + idt(c.clip) + " has no transition at its right cut"};
          if constexpr (std::is_same_v<T, RemoveTransition>) {
            return Action{Action::RemoveTransition{clip->id}};
          } else {
            if (!std::isfinite(c.seconds) || !(c.seconds > 0))
              return Err{"transition duration must be positive (got " + num(c.seconds) + "s)"};
            TRY(d, seconds_to_ticks(rate.num, rate.den, c.seconds, "duration"));
            // A length that rounds to zero is kept at one tick, so a positive request never turns
            // into an empty transition.
            return Action{Action::SetTransition{clip->id, std::max<int64_t>(d, 1)}};
          }
        } else if constexpr (std::is_same_v<T, SetParamKeyframe>) {
          TRY(clip, require_clip(p, c.clip));
          // The keyframe's time is settled before its value, so a call with both wrong is told
          // about the time.
          TRY(at, check_keyframe_position(rate, *clip, c.at));
          TRY(value, param_value(c.param, c.value, c.position));
          return Action{Action::SetParamKeyframe{clip->id, clip_param(c.param), at, value, easing_of(c.easing)}};
        } else if constexpr (std::is_same_v<T, RemoveParamKeyframe>) {
          TRY(clip, require_clip(p, c.clip));
          // This checks that the time lies within the clip, not that a keyframe is there.
          TRY(at, check_keyframe_position(rate, *clip, c.at));
          return Action{Action::RemoveParamKeyframe{clip->id, clip_param(c.param), at}};
        } else if constexpr (std::is_same_v<T, SetParamConstant>) {
          TRY(clip, require_clip(p, c.clip));
          TRY(value, param_value(c.param, c.value, c.position));
          return Action{Action::SetParamConstant{clip->id, clip_param(c.param), value}};
        } else if constexpr (std::is_same_v<T, SetClipSpeed>) {
          TRY(clip, require_clip(p, c.clip));
          CHECK(require_media_clip(*clip, "set_clip_speed"));
          // Starts from the clip's own speed, so a call that gives only the direction leaves the
          // speed alone, and the other way round.
          vm::Rational speed = clip->speed;
          if (c.speed) {
            TRY(s, check_speed(*c.speed));
            speed = s;
          }
          return Action{Action::SetClipSpeed{clip->id, speed, c.reversed.value_or(clip->reversed)}};
        } else if constexpr (std::is_same_v<T, SetSpeedCurve>) {
          TRY(clip, require_clip(p, c.clip));
          CHECK(require_media_clip(*clip, "set_speed_curve"));
          // Without a preset this stays empty and the action carries no curve; that is a valid
          // call, unlike an unknown preset name.
          std::optional<vm::ScalarParam> curve;
          if (c.preset) {
            curve = vm::speed_curve_preset(*c.preset);
            if (!curve)
              return Err{"unknown speed ramp preset '" + cut_quote(*c.preset) +
                         "'; choose one of: ramp_up, ramp_down, montage, hero, bullet"};
          }
          return Action{Action::SetSpeedCurve{clip->id, std::move(curve)}};
        } else if constexpr (std::is_same_v<T, SetClipPitch>) {
          TRY(clip, require_clip(p, c.clip));
          CHECK(require_media_clip(*clip, "set_clip_pitch"));
          return Action{Action::SetClipPitch{clip->id, c.preserve_pitch}};
        } else if constexpr (std::is_same_v<T, SetClipAudio>) {
          TRY(clip, require_clip(p, c.clip));
          CHECK(require_media_clip(*clip, "set_clip_audio"));
          // Comes after the media test, so a generated clip is told that it has no source file,
          // not that it lacks a linked audio clip.
          CHECK(check_audible(p, *clip, "set_clip_audio", "adjust"));
          // An omitted volume stays empty in the action, whereas an omitted fade is filled in with
          // the clip's present length. Zero is a real volume, so it must not be used to mean "not
          // given".
          std::optional<float> volume;
          if (c.volume) {
            if (!std::isfinite(*c.volume) || *c.volume < 0.0 || *c.volume > 10.0)
              return Err{"volume must be between 0 (mute) and 10 (got " + num(*c.volume) + ")"};
            volume = static_cast<float>(*c.volume);
          }
          TRY(fin, fade_ticks(rate, *clip, c.fade_in, clip->fade_in, "fade_in"));
          TRY(fout, fade_ticks(rate, *clip, c.fade_out, clip->fade_out, "fade_out"));
          return Action{Action::SetClipAudio{clip->id, volume, vm::RationalTime{fin, rate}, vm::RationalTime{fout, rate}}};
        } else if constexpr (std::is_same_v<T, SetDenoise>) {
          TRY(clip, require_clip(p, c.clip));
          CHECK(require_media_clip(*clip, "set_denoise"));
          CHECK(check_audible(p, *clip, "set_denoise", "clean"));
          return Action{Action::SetDenoise{clip->id, c.denoise}};
        } else if constexpr (std::is_same_v<T, Duck>) {
          if (c.voice.empty()) return Err{std::string("duck needs at least one voice clip id")};
          if (c.music.empty()) return Err{std::string("duck needs at least one music clip id")};
          // The ids are all looked up before the action is built, so one unknown clip refuses the
          // whole command.
          for (auto id : c.voice) CHECK(require_clip(p, id));
          for (auto id : c.music) CHECK(require_clip(p, id));
          const double amount = c.amount.value_or(0.66);
          // Written as a negated range so that NaN, for which both comparisons are false, is
          // refused too.
          if (!(amount >= 0.0 && amount <= 1.0))
            return Err{std::string("duck amount must be between 0 (no change) and 1 (silence)")};
          // The defaults for attack and release are repeated where the action is filled in; a
          // change here must be made there as well, or the value checked will differ from the one
          // sent on.
          for (double v : {c.attack.value_or(0.08), c.release.value_or(0.32)})
            if (!(std::isfinite(v) && v >= 0.0)) return Err{std::string("duck attack/release must be non-negative seconds")};
          Action::Duck duck;
          for (auto id : c.voice) duck.voice.push_back(vm::ClipId{id});
          for (auto id : c.music) duck.music.push_back(vm::ClipId{id});
          duck.threshold = 0.025f;  // fixed; not a tool argument
          duck.amount = static_cast<float>(amount);
          duck.attack = static_cast<float>(c.attack.value_or(0.08));
          duck.release = static_cast<float>(c.release.value_or(0.32));
          return Action{std::move(duck)};
        } else if constexpr (std::is_same_v<T, DetectBeats>) {
          TRY(clip, require_clip(p, c.clip));
          CHECK(require_media_clip(*clip, "detect_beats"));
          return Action{Action::DetectBeats{clip->id}};
        } else if constexpr (std::is_same_v<T, SplitClip>) {
          TRY(clip, require_clip(p, c.clip));
          TRY(at, seconds_to_ticks(rate.num, rate.den, c.at, "at"));
          const int64_t start = clip->timeline.start.value;
          const int64_t end = start + clip->timeline.duration.value;
          // Both edges are excluded, since a cut there would leave one side empty: a clip from
          // tick 30 to 90 can be split at 31 to 89. The rounded tick is compared, so at 30 fps
          // 1.01s becomes tick 30 and is refused for that clip.
          if (!(start < at && at < end))
            return Err{"split position " + fixed(c.at, 3) + "s is not strictly inside clip " + idt(c.clip) + " (" +
                       fixed(seconds_of(start, rate), 3) + "s to " + fixed(seconds_of(end, rate), 3) + "s)"};
          return Action{Action::SplitClip{clip->id, vm::RationalTime{at, rate}}};
        } else if constexpr (std::is_same_v<T, TrimClip>) {
          TRY(clip, require_clip(p, c.clip));
          TRY(range, check_start_duration(rate, c.start, c.duration));
          return Action{Action::TrimClip{clip->id, range}};
        } else if constexpr (std::is_same_v<T, MoveClip>) {
          TRY(clip, require_clip(p, c.clip));
          TRY(track, require_track(p, c.to_track));
          // The clip's present track decides the route: another kind of lane makes a new track, a
          // cut under the magnet makes an insert, and the rest is a plain move. The order matters,
          // because the magnet is asked only once the target is known to suit the clip.
          const auto own = p.timeline.track_of_clip(clip->id);
          const vm::Track* from = own ? p.timeline.track(*own) : nullptr;
          // Used only when the clip is found on no track. Otherwise a lane of the wrong kind is no
          // error, as the clip gets a new track below.
          if (from == nullptr && !kind_accepts(track->kind, *clip))
            return Err{"clip " + idt(c.clip) + " cannot live on track " + p.timeline.track_title(track->id) + " (" +
                       std::string(lane_name(track->kind)) + " lane)"};
          TRY(start, seconds_to_ticks(rate.num, rate.den, c.start, "start"));
          // Tests the seconds as sent, not the tick, so a slightly negative start that rounds to 0
          // is refused too.
          if (c.start < 0) return Err{not_negative("start", c.start)};
          // A clip dragged onto a track of another kind than its own (a
          // picture onto A1, a title onto V1) goes to a new track of its own
          // kind, made where the window's drag makes it.
          if (from != nullptr && from->kind != track->kind) {
            return Action{Action::MoveToNewLane{clip->id, drag_lane_index(p.timeline, from->kind, track->id),
                                                vm::RationalTime{start, rate}}};
          }
          // The window's drag under the magnet: in at a cut of the main lane.
          if (const auto cut = arrange::magnet_landing(p, rules, clip->id, track->id, start)) {
            // Passing the clip's own id to magnet_landing, where the library insert passes none,
            // tells it that the clip is already in the project. The track stays the one asked for;
            // only the start is replaced by the cut.
            return Action{Action::InsertMove{clip->id, track->id, vm::RationalTime{*cut, rate}}};
          }
          return Action{Action::MoveClip{clip->id, track->id, vm::RationalTime{start, rate}}};
        } else if constexpr (std::is_same_v<T, RemoveClip>) {
          TRY(clip, require_clip(p, c.clip));
          return Action{Action::RemoveClip{clip->id}};
        } else if constexpr (std::is_same_v<T, RippleDelete>) {
          TRY(clip, require_clip(p, c.clip));
          return Action{Action::RippleDelete{clip->id}};
        } else if constexpr (std::is_same_v<T, RemoveTrack>) {
          // The track commands that remove or switch a flag need only an existing track; the flag
          // is passed on as sent, even if the track already has that state.
          TRY(track, require_track(p, c.track));
          return Action{Action::RemoveTrack{track->id}};
        } else if constexpr (std::is_same_v<T, SetTrackEnabled>) {
          TRY(track, require_track(p, c.track));
          return Action{Action::SetTrackEnabled{track->id, c.enabled}};
        } else if constexpr (std::is_same_v<T, SetTrackMuted>) {
          TRY(track, require_track(p, c.track));
          return Action{Action::SetTrackMuted{track->id, c.muted}};
        } else if constexpr (std::is_same_v<T, SetTrackLocked>) {
          TRY(track, require_track(p, c.track));
          return Action{Action::SetTrackLocked{track->id, c.locked}};
        } else if constexpr (std::is_same_v<T, ShiftClips>) {
          TRY(track, require_track(p, c.track));
          if (c.from < 0) return Err{not_negative("from", c.from)};
          TRY(from, seconds_to_ticks(rate.num, rate.den, c.from, "from"));
          // Unlike from, delta may be negative, which asks for an earlier position.
          TRY(delta, seconds_to_ticks(rate.num, rate.den, c.delta, "delta"));
          // A shift under half a frame would do nothing and still look like success, so it is
          // refused: at 30 fps, 0.01s is 0.3 ticks and rounds to 0. The error prints the delta
          // with four decimals so that such a small value stays visible.
          if (delta == 0)
            return Err{"delta of " + fixed(c.delta, 4, true) +
                       "s rounds to zero frames at the timeline rate; nothing would move"};
          return Action{Action::ShiftClips{track->id, vm::RationalTime{from, rate}, vm::RationalTime{delta, rate}}};
        } else if constexpr (std::is_same_v<T, LinkClips>) {
          if (c.clips.size() < 2) return Err{std::string("link_clips needs at least two clip ids")};
          std::vector<vm::ClipId> ids;
          // One unknown id refuses the whole link, so a group is never built from part of the
          // list.
          for (auto id : c.clips) {
            CHECK(require_clip(p, id));
            ids.push_back(vm::ClipId{id});
          }
          return Action{Action::LinkClips{std::move(ids)}};
        } else if constexpr (std::is_same_v<T, AddMarker>) {
          if (c.at < 0) return Err{not_negative("at", c.at)};
          TRY(at, seconds_to_ticks(rate.num, rate.den, c.at, "at"));
          std::optional<vm::MarkerColor> color;
          // A direct cast, so the wire enum and the model's enum must keep the same numeric
          // values. An omitted color stays empty in the action.
          if (c.color) color = static_cast<vm::MarkerColor>(c.color->value);
          return Action{Action::AddMarker{vm::RationalTime{at, rate}, c.name.value_or(""), color}};
        } else if constexpr (std::is_same_v<T, RemoveMarker>) {
          TRY(marker, require_marker(p, c.marker));
          return Action{Action::RemoveMarker{marker->id}};
        } else if constexpr (std::is_same_v<T, SetMarker>) {
          TRY(marker, require_marker(p, c.marker));
          // The action always carries tick, name and color, so whatever the command leaves out is
          // taken from the marker as it stands. An empty name that is sent does replace the old
          // one.
          vm::RationalTime tick = marker->tick;
          if (c.at) {
            if (*c.at < 0) return Err{not_negative("at", *c.at)};
            TRY(at, seconds_to_ticks(rate.num, rate.den, *c.at, "at"));
            tick = vm::RationalTime{at, rate};
          }
          return Action{Action::SetMarker{marker->id, tick, c.name.value_or(marker->name),
                                          c.color ? static_cast<vm::MarkerColor>(c.color->value) : marker->color}};
        } else {
          // The last branch is reached by any type not named above. The assertion makes a new wire
          // command fail to compile until it gets a branch, instead of being handled as a canvas
          // change.
          static_assert(std::is_same_v<T, SetCanvas>);
          // Works on a copy of the present settings, so an aspect sent alone keeps the background,
          // and the action carries the complete settings. The aspect cast also relies on matching
          // enum values.
          vm::CanvasSettings canvas = p.timeline.canvas;
          if (c.aspect) canvas.aspect = static_cast<vm::CanvasAspect>(c.aspect->value);
          if (c.background) canvas.background = *c.background;
          return Action{Action::SetCanvas{canvas}};
        }
      },
      command.value);
}

}  // namespace vantrel_ai::validate
