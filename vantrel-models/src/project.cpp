#include <vantrel_models/project.hpp>

#include "project_checks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace vantrel_models {
namespace {

__extension__ typedef __int128 i128;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

bool fits(i128 v) { return v >= static_cast<i128>(kMin) && v <= static_cast<i128>(kMax); }

// A media clip whose sound is rendered whole (retimed or noise-reduced) or
// whose frames go through a speed: its parts keep the whole it was cut from.
// (A speed with a part below 1, which only a file can hold, is refused by
// the plain path.)
bool retimed_whole(const Clip& c) {
  return c.content.media() != nullptr && c.speed.num >= 1 && c.speed.den >= 1 &&
         (c.speed.num != c.speed.den || c.reversed || c.ramped() || c.denoise || c.retime_origin() != nullptr);
}

// A media clip that plays its source as recorded: at 1x, forwards, without a
// ramp or noise reduction. Its whole's map to the source holds before the
// whole's start and past its end, so its whole never grows: a grown whole
// would start at a whole source tick, which moves what the clip plays.
bool as_recorded(const Clip& c) {
  return c.content.media() != nullptr && c.speed.num == c.speed.den && c.speed.num >= 1 && !c.reversed &&
         !c.ramped() && !c.denoise;
}

// Whether a clip that plays its media as recorded meets its source `ticks`
// timeline ticks from its start (before it when negative) between two whole
// source ticks: a source range, whole ticks at the file's rate, cannot start
// there, so an edit that cuts the clip there keeps the whole it cuts from,
// whose map says where between the two the cut lies.
bool cut_between_source_ticks(const Clip& c, const MediaSource& m, int64_t ticks, Rational tl) {
  if (!as_recorded(c) || m.is_image || ticks == 0) return false;
  const Rational src = c.content.media()->source.start.rate;
  if (!src.positive() || !tl.positive()) return false;
  // ticks x src / tl source ticks, whole when the division leaves nothing.
  return static_cast<i128>(ticks) * src.num * tl.den % (static_cast<i128>(src.den) * tl.num) != 0;
}

// A clip an edit cuts `ticks` timeline ticks from its start keeps the whole
// it was cut from: when it is retimed, or when the cut lies between two
// source ticks.
bool keeps_whole(const Clip& c, const MediaSource& m, int64_t ticks, Rational tl) {
  return retimed_whole(c) || cut_between_source_ticks(c, m, ticks, tl);
}

vantrel_common::Err<ProjectError> overflow() { return project_error(ProjectError::TimeOverflow{}); }

// The least lead, at or above `lead` timeline ticks, that plays a whole
// number of source ticks at `speed`, or `lead` when none lies near: a whole
// grown at its start by it maps every tick it had to the source as before,
// so its other parts keep each frame they show.
int64_t whole_tick_lead(int64_t lead, Rational speed, Rational timeline_rate, Rational source_rate) {
  if (lead < 1 || lead > (int64_t{1} << 40) || speed.num < 1 || speed.den < 1 || !timeline_rate.positive() ||
      !source_rate.positive()) {
    return lead;
  }
  const int64_t step = speed.den / std::gcd(speed.num, speed.den);
  // Timeline ticks played as source ticks: times src_num / src_den.
  const int64_t src_num = int64_t{source_rate.num} * timeline_rate.den;
  const int64_t src_den = int64_t{source_rate.den} * timeline_rate.num;
  const int64_t whole_of = src_den / std::gcd(src_num, src_den);
  int64_t l = (lead + step - 1) / step * step;
  for (int n = 0; n < 64; ++n, l += step) {
    if (static_cast<i128>(l) * speed.num / speed.den % whole_of == 0) return l;
  }
  return lead;
}

// A clip's end must be representable before the clip is placed.
bool end_fits(int64_t start, int64_t length) { return fits(static_cast<i128>(start) + length); }

// Sizes and spacings of generated content are stored as given, so a NaN or an
// infinity would reach the renderer; refuse them here.
ProjectResult<void> check_generator_values_impl(const Generator& g) {
  auto finite = [](float v) { return std::isfinite(v); };
  if (const auto* text = g.get_if<Generator::Text>()) {
    const TextStyle& s = text->style;
    if (!finite(s.size)) return invalid_parameter("text size must be finite");
    if (!finite(s.letter_spacing)) return invalid_parameter("text letter spacing must be finite");
    if (!finite(s.line_spacing)) return invalid_parameter("text line spacing must be finite");
    if (s.stroke && !finite(s.stroke->width)) return invalid_parameter("text stroke width must be finite");
    if (s.background && !finite(s.background->radius))
      return invalid_parameter("text background radius must be finite");
    if (s.shadow && (!finite(s.shadow->blur) || !finite(s.shadow->distance)))
      return invalid_parameter("text shadow must be finite");
  } else if (const auto* shape = g.get_if<Generator::Shape>()) {
    if (!finite(shape->width) || !finite(shape->height)) return invalid_parameter("shape size must be finite");
  }
  return {};
}

// ---- split helpers: a keyframed curve cut at a clip-local tick.

template <class T>
std::pair<Param<T>, Param<T>> split_param(const Param<T>& p, int64_t cut) {
  const auto* kf = p.keyframes();
  if (!kf || kf->empty()) return {p, p};
  const T at_cut = p.value_at(static_cast<double>(cut));
  typename Param<T>::Keyframes left, right;
  const Keyframe<T>* exact = nullptr;
  const Keyframe<T>* before = nullptr;
  bool any_after = false;
  for (const auto& k : *kf) {
    if (k.t < cut) {
      left.push_back(k);
      before = &k;
    } else if (k.t == cut) {
      exact = &k;
    } else {
      right.push_back(Keyframe<T>{k.t - cut, k.v, k.e});
      any_after = true;
    }
  }
  // The right part starts with the segment the cut fell in.
  Easing first = Easing::linear();
  if (exact) {
    first = exact->e;
  } else if (before && any_after) {
    first = before->e;
  }
  left.push_back(Keyframe<T>{cut, at_cut, Easing::linear()});
  right.insert(right.begin(), Keyframe<T>{0, at_cut, first});
  return {Param<T>::keyframed(std::move(left)), Param<T>::keyframed(std::move(right))};
}

template <class T>
void split_into(Param<T>& left, Param<T>& right, int64_t cut) {
  auto [l, r] = split_param(left, cut);
  left = std::move(l);
  right = std::move(r);
}

void split_transform(AnimatedTransform& left, AnimatedTransform& right, int64_t cut) {
  right = left;
  split_into(left.position, right.position, cut);
  split_into(left.anchor_point, right.anchor_point, cut);
  split_into(left.scale, right.scale, cut);
  split_into(left.rotation, right.rotation, cut);
  split_into(left.opacity, right.opacity, cut);
}

// ---- a fade a split cuts through, carried into the parts' volumes.

// The volume `v` times a gain that holds `ga` up to tick a, runs linearly to
// `gb` at tick b and holds `gb` after it (a < b): exact for a constant
// volume; a keyframed one takes the product at its keyframes and at every
// tick from a to b, joined linearly there.
ScalarParam volume_times_ramp(const ScalarParam& v, int64_t a, float ga, int64_t b, float gb) {
  const auto gain = [&](double t) {
    if (t <= static_cast<double>(a)) return ga;
    if (t >= static_cast<double>(b)) return gb;
    return static_cast<float>(ga + (gb - ga) * (t - static_cast<double>(a)) / static_cast<double>(b - a));
  };
  if (const float* c = v.constant_value()) {
    return ScalarParam::keyframed({{a, *c * ga, Easing::linear()}, {b, *c * gb, Easing::linear()}});
  }
  const auto& keys = *v.keyframes();
  std::map<int64_t, Easing> ticks{{a, Easing::linear()}, {b, Easing::linear()}};
  for (const auto& k : keys) ticks.insert_or_assign(k.t, (k.t < a || k.t >= b) ? k.e : Easing::linear());
  // The segments the ramp reaches into are cut at each tick, so that each
  // tick keeps its product, whatever easing the segment had.
  int64_t lo = a, hi = b;
  for (const auto& k : keys) {
    if (k.t <= a) lo = k.t;
    if (k.t >= b && hi == b) hi = k.t;
  }
  if (keys.back().t < b) hi = b;
  for (int64_t t = lo + 1; t < hi && t - lo <= 100000; ++t) ticks.insert_or_assign(t, Easing::linear());
  for (auto& [t, e] : ticks) {
    if (t >= lo && t < hi) e = Easing::linear();
  }
  ScalarParam::Keyframes out;
  for (const auto& [t, e] : ticks) {
    const auto td = static_cast<double>(t);
    out.push_back({t, v.value_at(td) * gain(td), e});
  }
  return ScalarParam::keyframed(std::move(out));
}

ScalarParam volume_times(const ScalarParam& v, float g) {
  if (const float* c = v.constant_value()) return ScalarParam::constant(*c * g);
  ScalarParam out = v;
  for (auto& k : *out.keyframes()) k.v *= g;
  return out;
}

// Splits the fades of a clip `length` ticks long cut `cut` ticks from its
// start into its two parts, each fade no longer than its part and each part
// sounding as the clip did there: a fade the cut falls inside ends in one
// part, cut to its length with its volume lowered to where the fade stood
// at the cut, and its start in the other, carried in that part's volume.
void split_fades(Clip& left, Clip& right, int64_t length, int64_t cut) {
  const int64_t right_len = length - cut;
  const int64_t fade_in = left.fade_in, fade_out = left.fade_out;
  left.fade_out = 0;
  right.fade_in = 0;
  right.fade_out = std::min(fade_out, right_len);
  left.fade_in = std::min(fade_in, cut);
  if (fade_out > right_len && fade_out > 0) {
    const float at_cut = static_cast<float>(right_len) / static_cast<float>(fade_out);
    right.volume = volume_times(right.volume, at_cut);
    left.volume = volume_times_ramp(left.volume, length - fade_out, 1.0f, cut, at_cut);
  }
  if (fade_in > cut && fade_in > 0) {
    const float at_cut = static_cast<float>(cut) / static_cast<float>(fade_in);
    left.volume = volume_times(left.volume, at_cut);
    right.volume = volume_times_ramp(right.volume, 0, at_cut, fade_in - cut, 1.0f);
  }
}

// ---- paths compared by components, with this platform's separators.

struct PathParts {
  std::string prefix;
  bool rooted = false;
  std::vector<std::string> names;
  bool operator==(const PathParts&) const = default;
};

bool is_separator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

PathParts path_parts(const std::filesystem::path& path) {
  PathParts out;
  const std::string text = path.string();
  std::string rest = text;
#ifdef _WIN32
  out.prefix = path.root_name().string();
  rest = text.substr(out.prefix.size());
#endif
  out.rooted = !rest.empty() && is_separator(rest.front());
  std::string name;
  bool first = true;
  auto flush = [&] {
    if (name.empty()) return;
    // A dot entry counts only at the very start of a relative path.
    if (name != "." || (first && !out.rooted)) out.names.push_back(name);
    first = false;
    name.clear();
  };
  for (char c : rest) {
    if (is_separator(c)) {
      flush();
    } else {
      name += c;
    }
  }
  flush();
  return out;
}

std::optional<PathParts> canonical_parts(const std::filesystem::path& path) {
  std::error_code ec;
  auto canon = std::filesystem::canonical(path, ec);
  if (ec) return std::nullopt;
  return path_parts(canon);
}

}  // namespace

// ================================================================ queries

ProjectResult<void> check_generator_values(const Generator& g) { return check_generator_values_impl(g); }

Clip* clip_keeping_range(Timeline& tl, ClipId id) {
  auto track_id = tl.track_of_clip(id);
  Track* track = track_id ? tl.track(*track_id) : nullptr;
  return track ? track->clips.find_keeping_range(id) : nullptr;
}

Project Project::new_(std::string name, int32_t num, int32_t den) {
  Project p;
  p.schema = ProjectSchema::current();
  p.id = next_project_id();
  p.name = std::move(name);
  p.timeline = Timeline::new_(num, den);
  return p;
}

const MediaSource* Project::media_source(MediaId id) const {
  auto it = media.find(id);
  return it == media.end() ? nullptr : &it->second;
}

bool Project::has_transitions() const {
  for (TrackId id : timeline.order) {
    const Track* t = timeline.track(id);
    if (t && !t->transitions.empty()) return true;
  }
  return false;
}

// ================================================================ placement

namespace {

ProjectResult<void> rate_check(const Timeline& tl, const RationalTime& t) {
  if (t.rate != tl.frame_rate) return project_error(ProjectError::RateMismatch{tl.frame_rate, t.rate});
  return {};
}

Clip default_clip(ClipSource content, TimeRange range) {
  Clip c;
  c.content = std::move(content);
  c.timeline = range;
  return c;
}

}  // namespace

ProjectResult<ClipId> Project::add_media_clip(TrackId track, MediaId media_id, TimeRange source,
                                              RationalTime position) {
  const MediaSource* m = media_source(media_id);
  if (!m) return project_error(ProjectError::UnknownMedia{media_id});
  if (source.start.rate != m->frame_rate)
    return project_error(ProjectError::RateMismatch{m->frame_rate, source.start.rate});
  if (auto r = rate_check(timeline, position); !r) return project_error(r.error());
  if (source.duration.value < 1) return project_error(ProjectError::InvalidTimeRange{});
  if (source.start.value < 0) return project_error(ProjectError::SourceOutOfBounds{});
  if (!m->is_image && static_cast<i128>(source.start.value) + source.duration.value > m->duration.value)
    return project_error(ProjectError::SourceOutOfBounds{});
  auto length = source.duration.checked_rescale(timeline.frame_rate);
  if (!length) return project_error(length.error());
  const int64_t ticks = std::max<int64_t>(length->value, 1);
  if (!end_fits(position.value, ticks)) return overflow();
  Clip clip = default_clip(ClipSource::Media{media_id, source},
                           TimeRange{{position.value, timeline.frame_rate}, {ticks, timeline.frame_rate}});
  clip.id = timeline.next_clip_id();
  return timeline.insert_clip(track, std::move(clip));
}

ProjectResult<ClipId> Project::add_generated_clip(TrackId track, Generator generator, TimeRange range) {
  if (auto r = rate_check(timeline, range.start); !r) return project_error(r.error());
  if (range.duration.value < 1) return project_error(ProjectError::InvalidTimeRange{});
  if (auto r = check_generator_values(generator); !r) return project_error(r.error());
  if (!end_fits(range.start.value, range.duration.value)) return overflow();
  Clip clip = default_clip(ClipSource::Generated{std::move(generator)}, range);
  clip.id = timeline.next_clip_id();
  return timeline.insert_clip(track, std::move(clip));
}

ProjectResult<ClipId> Project::split_clip(ClipId clip_id, RationalTime at) {
  Clip* clip = clip_keeping_range(timeline, clip_id);
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  if (auto r = rate_check(timeline, at); !r) return project_error(r.error());
  const int64_t start = clip->timeline.start.value;
  const int64_t end = clip->timeline.end_value();
  if (!(start < at.value && at.value < end)) return project_error(ProjectError::InvalidTimeRange{});
  const int64_t left_len = at.value - start;
  const int64_t right_len = end - at.value;

  std::optional<TimeRange> left_source, right_source;
  bool whole_kept = false;
  if (const auto* media_content = clip->content.media()) {
    const MediaSource* m = media_source(media_content->media);
    if (!m) return project_error(ProjectError::UnknownMedia{media_content->media});
    const int64_t S = media_content->source.start.value;
    const int64_t V = media_content->source.duration.value;
    const Rational media_rate = media_content->source.start.rate;
    if (V < 2) return project_error(ProjectError::InvalidTimeRange{});
    // The source is cut where the clip reaches it at the cut: through its
    // speed ramp when it has one, else through its speed. A retimed clip,
    // and one cut between two source ticks, reaches it as its whole does,
    // which both parts keep.
    whole_kept = keeps_whole(*clip, *m, left_len, timeline.frame_rate);
    int64_t reached;
    if (whole_kept) {
      auto r = clip->whole_reach(left_len);
      if (!r) return overflow();
      reached = *r;
    } else if (clip->ramped()) {
      reached = clip->ramp_reach(static_cast<double>(left_len));
    } else {
      auto at_media = RationalTime{left_len, timeline.frame_rate}.checked_rescale(m->frame_rate);
      if (!at_media) return project_error(at_media.error());
      auto scaled = scale_by_speed(at_media->value, clip->speed);
      if (!scaled) return project_error(scaled.error());
      reached = *scaled;
    }
    const int64_t J = std::clamp<int64_t>(reached, 1, V - 1);
    const i128 left_start = clip->reversed ? static_cast<i128>(S) + V - J : S;
    const i128 right_start = clip->reversed ? static_cast<i128>(S) : static_cast<i128>(S) + J;
    if (!fits(left_start) || !fits(right_start)) return overflow();
    left_source = TimeRange{{static_cast<int64_t>(left_start), media_rate}, {J, media_rate}};
    right_source = TimeRange{{static_cast<int64_t>(right_start), media_rate}, {V - J, media_rate}};
  }

  // The right part takes the clip's place from the cut on; check it now so a
  // track whose clips already overlap (only a file can hold one) fails here
  // rather than after the clip was shortened.
  const TrackId track = *timeline.track_of_clip(clip_id);
  const TimeRange right_range{{at.value, timeline.frame_rate}, {right_len, timeline.frame_rate}};
  auto blocked = timeline.track(track)->overlaps(right_range, clip_id);
  if (!blocked) return project_error(blocked.error());
  if (*blocked) return project_error(ProjectError::ClipOverlap{track});

  // The right part keeps the clip's look and sound: transform, crop, flips,
  // pitch, noise reduction, effects; curves at clip-local ticks are cut at
  // the split so both sides show what the whole clip showed. A speed ramp is
  // cut too: each part keeps the stretch of it that played over the part.
  Clip right;
  right.id = timeline.next_clip_id();
  std::optional<RetimeOrigin> whole;
  std::optional<int64_t> right_offset;
  if (left_source && whole_kept) {
    // A clip that a trim took past an end of its whole while it was the only
    // part of it takes the whole with it now: both parts lie in it.
    // A whole whose map holds past its ends (as recorded) stays.
    const bool map_outside = plays_whole_as_recorded(*clip, clip->whole());
    const bool stays = map_outside;
    auto grown = stays ? std::optional<RetimeOrigin>(clip->whole())
                       : clip->grown_whole(clip->whole(), clip->whole().offset, end - start);
    if (!grown) return overflow();
    // The clip lay past its whole and showed there the frames of its own
    // range: its frames stop at the further end of that range and the
    // whole's (the map may run a tick ahead of either, which the range held
    // back, or fall short of the range). Grown, the whole ends there too,
    // neither short of it (a part would be held back short of what it
    // showed) nor past it (a part would show the frame the clip held back).
    // Only at the end of the source the map does not count from: the map
    // counts from the range's start (from its top when reversed).
    if (!stays && !grown->same_whole(clip->whole())) {
      const TimeRange& own = clip->content.media()->source;
      const TimeRange had = clip->whole().source;
      TimeRange& w = grown->source;
      i128 lo = w.start.value;
      i128 hi = static_cast<i128>(w.start.value) + w.duration.value;
      if (clip->reversed) {
        lo = std::min<i128>(own.start.value, had.start.value);
      } else {
        hi = std::max<i128>(static_cast<i128>(own.start.value) + own.duration.value,
                            static_cast<i128>(had.start.value) + had.duration.value);
      }
      if (!fits(hi - lo)) return overflow();
      w = TimeRange{{static_cast<int64_t>(lo), w.start.rate}, {static_cast<int64_t>(hi - lo), w.start.rate}};
    }
    whole = std::move(*grown);
    right_offset = checked_add_ticks(whole->offset, left_len);
    if (!right_offset) return overflow();
    // Each part's source within the whole (a tick of rounding may lie
    // between the two); where the whole's map holds past its ends a part
    // may reach past it.
    const i128 lo = whole->source.start.value;
    const i128 hi = lo + whole->source.duration.value;
    for (TimeRange* part : {&*left_source, &*right_source}) {
      if (stays) continue;
      const i128 a = std::max<i128>(part->start.value, lo);
      const i128 b = std::min<i128>(static_cast<i128>(part->start.value) + part->duration.value, hi);
      if (b > a) *part = TimeRange{{static_cast<int64_t>(a), part->start.rate}, {static_cast<int64_t>(b - a), part->start.rate}};
    }
    // As recorded, each part's range holds the frames its ticks show at the
    // cut: past its whole the whole's map may show beyond the reach a cut
    // between two source ticks gives the left part (its last tick a frame
    // on), which its own range would then hold it back from.
    // `beyond`: only a frame outside the whole's range, which the whole's
    // range cannot hold for it.
    const auto cover = [&](TimeRange& part, int64_t tick, bool beyond = false) {
      auto shown = clip->source_time_at(RationalTime{start + tick, timeline.frame_rate});
      if (!shown || !*shown) return;
      const int64_t f = (*shown)->value;
      if (beyond && f >= lo && f < hi) return;
      const int64_t a = std::min(part.start.value, f);
      const int64_t b = std::max(part.start.value + part.duration.value, f + 1);
      part = TimeRange{{a, part.start.rate}, {b - a, part.start.rate}};
    };
    if (stays) {
      cover(*left_source, left_len - 1);
      cover(*right_source, left_len);
    } else {
      // Cut into its whole, each part still holds the frames the clip showed
      // at its ends beyond the whole's range: a clip whose range reached
      // past its whole's (a trim took it past, then back) showed them there.
      cover(*left_source, 0, true);
      cover(*left_source, left_len - 1, true);
      cover(*right_source, left_len, true);
      cover(*right_source, end - start - 1, true);
    }
  }
  if (left_source) {
    right.content = ClipSource::Media{clip->content.media()->media, *right_source};
    right.speed = clip->speed;
    right.reversed = clip->reversed;
    if (clip->ramped()) {
      const double cut = static_cast<double>(left_len) / static_cast<double>(end - start);
      right.speed_curve = speed_curve_stretch(clip->speed_curve, cut, 1.0);
      clip->speed_curve = speed_curve_stretch(clip->speed_curve, 0.0, cut);
    }
    right.fade_out = clip->fade_out;
    right.volume = clip->volume;
    split_into(clip->volume, right.volume, left_len);
  } else {
    right.content = clip->content;
  }
  right.timeline = right_range;
  split_transform(clip->transform, right.transform, left_len);
  right.crop = clip->crop;
  right.flip_h = clip->flip_h;
  right.flip_v = clip->flip_v;
  right.preserve_pitch = clip->preserve_pitch;
  right.denoise = clip->denoise;
  right.effects = clip->effects;
  for (size_t i = 0; i < clip->effects.size(); ++i) {
    for (auto& [key, param] : clip->effects[i].params) split_into(param, right.effects[i].params[key], left_len);
  }
  right.beats = clip->beats;
  if (whole) {
    clip->origin = *whole;
    right.origin = *whole;
    right.origin->offset = *right_offset;
  }

  // Each part keeps the fade at its own outer end, no longer than it.
  right.fade_out = clip->fade_out;
  split_fades(*clip, right, end - start, left_len);
  if (left_source) clip->content.media()->source = *left_source;
  timeline.track(track)->clips.set_range(
      clip_id, TimeRange{{start, timeline.frame_rate}, {left_len, timeline.frame_rate}});
  return timeline.insert_clip(track, std::move(right));
}

ProjectResult<void> Project::trim_clip(ClipId clip_id, TimeRange range) {
  if (range.duration.value < 1) return project_error(ProjectError::InvalidTimeRange{});
  auto track_id = timeline.track_of_clip(clip_id);
  Track* track = track_id ? timeline.track(*track_id) : nullptr;
  if (!track || !track->clips.find_keeping_range(clip_id)) return project_error(ProjectError::UnknownClip{clip_id});
  if (auto r = rate_check(timeline, range.start); !r) return project_error(r.error());
  auto overlap = track->overlaps(range, clip_id);
  if (!overlap) return project_error(overlap.error());
  if (*overlap) return project_error(ProjectError::ClipOverlap{*track_id});
  auto trimmed = trimmed_clip(clip_id, range);
  if (!trimmed) return project_error(trimmed.error());
  Clip* clip = track->clips.find_keeping_range(clip_id);
  trimmed->timeline = clip->timeline;
  *clip = std::move(*trimmed);
  track->clips.set_range(clip_id, range);
  return {};
}

int64_t Project::trim_room(const Clip& clip, bool head, int64_t guess, int64_t cap) const {
  if (cap < 1) return 0;
  const TimeRange at = clip.timeline;
  const auto fits_room = [&](int64_t e) {
    if (e == 0) return true;
    const int64_t start = head ? at.start.value - e : at.start.value;
    return trimmed_clip(clip, TimeRange{{start, at.start.rate}, {at.duration.value + e, at.duration.rate}}, false)
        .ok();
  };
  // The room is the last fitting move: looked for from the guess outwards,
  // by steps that double, then halved down to the tick between the last
  // move that fits and the first that does not.
  int64_t fit = 0, refused = 0;
  const int64_t g = std::clamp<int64_t>(guess, 1, cap);
  int64_t step = 1;
  if (fits_room(g)) {
    fit = g;
    while (refused == 0) {
      if (fit == cap) return cap;
      const int64_t next = fit + std::min(step, cap - fit);
      (fits_room(next) ? fit : refused) = next;
      step = step > cap / 2 ? cap : step * 2;
    }
  } else {
    refused = g;
    while (refused - step > 0) {
      const int64_t next = refused - step;
      if (fits_room(next)) {
        fit = next;
        break;
      }
      refused = next;
      step = step > cap / 2 ? cap : step * 2;
    }
  }
  while (refused - fit > 1) {
    const int64_t mid = fit + (refused - fit) / 2;
    (fits_room(mid) ? fit : refused) = mid;
  }
  return fit;
}

ProjectResult<Clip> Project::trimmed_clip(ClipId clip_id, TimeRange range, bool grow_whole) const {
  if (range.duration.value < 1) return project_error(ProjectError::InvalidTimeRange{});
  const Clip* clip = this->clip(clip_id);
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  return trimmed_clip(*clip, range, grow_whole);
}

ProjectResult<Clip> Project::trimmed_clip(const Clip& clip_ref, TimeRange range, bool grow_whole) const {
  if (range.duration.value < 1) return project_error(ProjectError::InvalidTimeRange{});
  const Clip* clip = &clip_ref;
  if (auto r = rate_check(timeline, range.start); !r) return project_error(r.error());
  if (!end_fits(range.start.value, range.duration.value)) return overflow();

  Clip out = *clip;
  auto shift = checked_sub_ticks(range.start.value, clip->timeline.start.value);
  if (!shift) return overflow();
  if (const auto* media_content = clip->content.media()) {
    const MediaSource* m = media_source(media_content->media);
    if (!m) return project_error(ProjectError::UnknownMedia{media_content->media});
    const int64_t S = media_content->source.start.value;
    const int64_t V = media_content->source.duration.value;
    const Rational media_rate = media_content->source.start.rate;
    // How far into its source the kept stretch starts (D) and how much of it
    // plays (n), in the direction the clip plays: through the speed ramp's
    // map when it has one, so the kept part plays what it played, and the
    // ramp is cut to the kept stretch; else through the speed.
    i128 D, n;
    const bool whole_kept = keeps_whole(*clip, *m, *shift, timeline.frame_rate);
    if (whole_kept) {
      // The kept stretch of the whole this clip was cut from, or is.
      const auto from = clip->whole_reach(*shift);
      const auto to_tick = checked_add_ticks(*shift, range.duration.value);
      const auto to = to_tick ? clip->whole_reach(*to_tick) : std::nullopt;
      if (!from || !to) return overflow();
      D = *from;
      n = std::max<i128>(static_cast<i128>(*to) - D, 1);
      out.origin = clip->whole();
      const auto offset = checked_add_ticks(out.origin->offset, *shift);
      if (!offset) return overflow();
      out.origin->offset = *offset;
      if (clip->ramped()) {
        const double length = static_cast<double>(std::max<int64_t>(clip->timeline.duration.value, 1));
        const auto f = static_cast<double>(*shift);
        out.speed_curve = speed_curve_stretch(clip->speed_curve, f / length,
                                              (f + static_cast<double>(range.duration.value)) / length);
      }
    } else if (clip->ramped()) {
      const auto from = static_cast<double>(*shift);
      const double to = from + static_cast<double>(range.duration.value);
      D = clip->ramp_reach(from);
      n = std::max<i128>(static_cast<i128>(clip->ramp_reach(to)) - D, 1);
      const double length = static_cast<double>(std::max<int64_t>(clip->timeline.duration.value, 1));
      out.speed_curve = speed_curve_stretch(clip->speed_curve, from / length, to / length);
    } else {
      auto shift_media = RationalTime{*shift, timeline.frame_rate}.checked_rescale(m->frame_rate);
      if (!shift_media) return project_error(shift_media.error());
      auto scaled_shift = scale_by_speed(shift_media->value, clip->speed);
      if (!scaled_shift) return project_error(scaled_shift.error());
      auto len_media = range.duration.checked_rescale(m->frame_rate);
      if (!len_media) return project_error(len_media.error());
      auto N = scale_by_speed(len_media->value, clip->speed);
      if (!N) return project_error(N.error());
      D = *scaled_shift;
      n = std::max<int64_t>(*N, 1);
    }
    i128 new_start = clip->reversed ? static_cast<i128>(S) + V - D - n : static_cast<i128>(S) + D;
    // The frames the first and last kept ticks show, which the range holds.
    std::optional<std::pair<i128, i128>> kept_frames;
    // An edge the trim keeps inside the clip keeps the range's end there:
    // the clip showed no frame past its range (its last tick may round to
    // the next source tick), so neither does what it keeps.
    {
      const bool start_kept = *shift >= 0;
      const bool end_kept = static_cast<i128>(*shift) + range.duration.value <= clip->timeline.duration.value;
      const bool low_kept = clip->reversed ? end_kept : start_kept;
      const bool high_kept = clip->reversed ? start_kept : end_kept;
      i128 a = new_start, b = new_start + n;
      if (low_kept) a = std::max<i128>(a, S);
      if (high_kept) b = std::min<i128>(b, static_cast<i128>(S) + V);
      if (b <= a) {
        if (high_kept && b == static_cast<i128>(S) + V) a = b - 1;
        else b = a + 1;
      }
      // And it holds the frames its first and last kept ticks showed: an
      // edge cut between two source ticks rounds its reach either way.
      const int64_t first = std::max<int64_t>(*shift, 0);
      const int64_t last = std::min<int64_t>(clip->timeline.duration.value, *shift + range.duration.value) - 1;
      for (const int64_t k : {first, last}) {
        if (k < 0 || k >= clip->timeline.duration.value || last < first) continue;
        auto shown = clip->source_time_at(RationalTime{clip->timeline.start.value + k, timeline.frame_rate});
        if (!shown || !*shown) continue;
        const i128 f = (*shown)->value;
        kept_frames = kept_frames ? std::pair{std::min(kept_frames->first, f), std::max(kept_frames->second, f + 1)}
                                  : std::pair{f, f + 1};
        a = std::min(a, f);
        b = std::max(b, f + 1);
      }
      new_start = a;
      n = b - a;
    }
    if (m->is_image) {
      if (new_start < 0) new_start = 0;
    } else if (new_start < 0 || new_start + n > m->duration.value) {
      return project_error(ProjectError::SourceOutOfBounds{});
    }
    if (!fits(new_start) || !fits(new_start + n)) return overflow();
    out.content.media()->source =
        TimeRange{{static_cast<int64_t>(new_start), media_rate}, {static_cast<int64_t>(n), media_rate}};
    // A part taken past an end of its whole takes the whole with it, so
    // every part of it still plays the one rendering of one clip.
    if (grow_whole && whole_kept && !plays_whole_as_recorded(*clip, *out.origin)) {
      auto grown = clip->grown_whole(*out.origin, out.origin->offset, range.duration.value);
      if (!grown) return overflow();
      // At a constant speed a whole grows at its start by whole source ticks
      // where the media has them (reaching a tick or so before the part),
      // and the part takes its source from the grown whole's map.
      const float* unit = out.origin->speed_curve.constant_value();
      if (out.origin->offset < 0 && unit != nullptr && *unit == 1.0f) {
        const int64_t lead = -out.origin->offset;
        const int64_t even = whole_tick_lead(lead, clip->speed, timeline.frame_rate, media_rate);
        std::optional<RetimeOrigin> wider;
        if (even > lead) {
          wider = clip->grown_whole(*out.origin, out.origin->offset - (even - lead), range.duration.value + (even - lead));
        }
        if (wider && (m->is_image || (wider->source.start.value >= 0 &&
                                      static_cast<i128>(wider->source.start.value) + wider->source.duration.value <=
                                          m->duration.value))) {
          wider->offset = even - lead;
          Clip probe = out;
          probe.origin = *wider;
          const auto from = probe.whole_reach(0), to = probe.whole_reach(range.duration.value);
          if (from && to && *to > *from) {
            RetimeOrigin base = *wider;
            base.offset = 0;
            Clip at_start = out;
            at_start.origin = base;
            const auto before = at_start.whole_reach(wider->offset);
            if (before) {
              const i128 w_lo = wider->source.start.value, w_hi = w_lo + wider->source.duration.value;
              const i128 len = static_cast<i128>(*to) - *from;
              const i128 first = clip->reversed ? w_hi - *before - len : w_lo + *before;
              if (first >= w_lo && first + len <= w_hi) {
                out.content.media()->source =
                    TimeRange{{static_cast<int64_t>(first), media_rate}, {static_cast<int64_t>(len), media_rate}};
                grown = std::move(wider);
              }
            }
          }
        }
      }
      // Within the media, and the part's source within its whole (a tick of
      // rounding may lie between the two), but for the frames its kept ticks
      // show: a part that lay past its whole showed there frames of its own
      // range beyond the whole's, which a trim back into the whole keeps.
      TimeRange& w = grown->source;
      i128 lo = w.start.value, hi = static_cast<i128>(w.start.value) + w.duration.value;
      if (!m->is_image) {
        lo = std::max<i128>(lo, 0);
        hi = std::min<i128>(hi, m->duration.value);
      }
      TimeRange& own = out.content.media()->source;
      i128 own_lo = std::max<i128>(own.start.value, lo);
      i128 own_hi = std::min<i128>(static_cast<i128>(own.start.value) + own.duration.value, hi);
      if (kept_frames) {
        own_lo = std::min(own_lo, kept_frames->first);
        own_hi = std::max(own_hi, kept_frames->second);
      }
      if (hi > lo && own_hi > own_lo) {
        w = TimeRange{{static_cast<int64_t>(lo), media_rate}, {static_cast<int64_t>(hi - lo), media_rate}};
        own = TimeRange{{static_cast<int64_t>(own_lo), media_rate}, {static_cast<int64_t>(own_hi - own_lo), media_rate}};
      }
      out.origin = std::move(*grown);
    }
  }
  // What plays at a timeline tick stays there: a moved left edge slides the
  // content, and its keyframes go with it (those now before the clip's start
  // or past its end are kept, for a trim back to bring them again). A fade
  // keeps its length, cut to the clip's.
  bool overflowed = false;
  if (*shift != 0) {
    for_each_clip_local_param(out, [&](auto& param) {
      auto* keys = param.keyframes();
      if (!keys) return;
      for (auto& k : *keys) {
        const auto t = checked_sub_ticks(k.t, *shift);
        if (!t) {
          overflowed = true;
          return;
        }
        k.t = *t;
      }
    });
  }
  if (overflowed) return overflow();
  out.fade_in = std::min(out.fade_in, range.duration.value);
  out.fade_out = std::min(out.fade_out, range.duration.value);
  out.timeline = range;
  return out;
}

ProjectResult<void> Project::move_clip(ClipId clip_id, TrackId target_id, RationalTime start) {
  if (auto r = rate_check(timeline, start); !r) return project_error(r.error());
  if (start.value < 0) return project_error(ProjectError::InvalidTimeRange{});
  auto current_id = timeline.track_of_clip(clip_id);
  Track* current = current_id ? timeline.track(*current_id) : nullptr;
  const Clip* clip = current ? std::as_const(*current).clip(clip_id) : nullptr;
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  Track* target = timeline.track(target_id);
  if (!target) return project_error(ProjectError::UnknownTrack{target_id});
  if (!track_accepts(target->kind, clip->content))
    return project_error(ProjectError::TrackKindMismatch{target_id, target->kind});
  const TimeRange range{{start.value, timeline.frame_rate}, {clip->timeline.duration.value, timeline.frame_rate}};
  const bool same = target_id == *current_id;
  auto overlap = target->overlaps(range, same ? std::optional<ClipId>(clip_id) : std::nullopt);
  if (!overlap) return project_error(overlap.error());
  if (*overlap) return project_error(ProjectError::ClipOverlap{target_id});
  if (!end_fits(range.start.value, range.duration.value)) return overflow();
  if (same) {
    current->clips.set_range(clip_id, range);
    return {};
  }
  std::optional<Clip> moved = timeline.remove_clip(clip_id);
  moved->timeline = range;
  auto placed = timeline.insert_clip(target_id, std::move(*moved));
  if (!placed) return project_error(placed.error());
  return {};
}

std::optional<Clip> Project::remove_clip(ClipId clip_id) { return timeline.remove_clip(clip_id); }

ProjectResult<Clip> Project::ripple_delete(ClipId clip_id) {
  auto track_id = timeline.track_of_clip(clip_id);
  Track* track = track_id ? timeline.track(*track_id) : nullptr;
  const Clip* clip = track ? std::as_const(*track).clip(clip_id) : nullptr;
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  const int64_t P = clip->timeline.start.value;
  const int64_t W = clip->timeline.duration.value;
  const Rational Q = clip->timeline.duration.rate;
  // Every clip that will move is tested before anything changes, so a failure
  // leaves the track exactly as it was.
  for (const auto& [id, other] : std::as_const(track->clips)) {
    if (id == clip_id || other.timeline.start.value < P) continue;
    if (other.timeline.start.rate != Q) return project_error(ProjectError::RateMismatch{Q, other.timeline.start.rate});
    if (!checked_sub_ticks(other.timeline.start.value, W)) return overflow();
  }
  std::optional<Clip> removed = timeline.remove_clip(clip_id);
  track->clips.shift_from(P, -W, Q);
  return std::move(*removed);
}

ProjectResult<std::optional<RationalTime>> Project::shift_clips(TrackId track_id, RationalTime at,
                                                                 RationalTime delta) {
  if (auto r = rate_check(timeline, at); !r) return project_error(r.error());
  if (auto r = rate_check(timeline, delta); !r) return project_error(r.error());
  if (delta.value == 0) return project_error(ProjectError::InvalidTimeRange{});
  Track* track = timeline.track(track_id);
  if (!track) return project_error(ProjectError::UnknownTrack{track_id});
  if (track->clips.empty()) return std::optional<RationalTime>{};
  int64_t E = 0;
  bool any_before = false;
  std::optional<int64_t> F;
  for (const auto& [id, c] : std::as_const(track->clips)) {
    const int64_t s = c.timeline.start.value;
    if (s < at.value) {
      const int64_t e = c.timeline.end_value();
      E = any_before ? std::max(E, e) : e;
      any_before = true;
    } else if (!F || s < *F) {
      F = s;
    }
  }
  if (!F) return std::optional<RationalTime>{};
  const i128 first = static_cast<i128>(*F) + delta.value;
  if (first < 0) return project_error(ProjectError::InvalidTimeRange{});
  if (delta.value < 0 && first < E) return project_error(ProjectError::ClipOverlap{track_id});
  // Test every clip that will move before moving any.
  for (const auto& [id, c] : std::as_const(track->clips)) {
    if (c.timeline.start.value < at.value) continue;
    if (c.timeline.start.rate != timeline.frame_rate)
      return project_error(ProjectError::RateMismatch{timeline.frame_rate, c.timeline.start.rate});
    if (!checked_add_ticks(c.timeline.start.value, delta.value)) return overflow();
  }
  track->clips.shift_from(at.value, delta.value, timeline.frame_rate);
  return std::optional<RationalTime>{RationalTime{static_cast<int64_t>(first), timeline.frame_rate}};
}

MediaId Project::insert_media(MediaSource source) {
  const MediaId id = source.id;
  media.insert_or_assign(id, std::move(source));
  return id;
}

ProjectResult<MediaSource> Project::remove_media(MediaId media_id) {
  for (TrackId tid : timeline.order) {
    const Track* t = timeline.track(tid);
    if (!t) continue;
    for (const auto& [cid, c] : t->clips) {
      const auto* m = c.content.media();
      if (m && m->media == media_id) return project_error(ProjectError::MediaInUse{media_id});
    }
  }
  auto node = media.extract(media_id);
  if (node.empty()) return project_error(ProjectError::UnknownMedia{media_id});
  return std::move(node.mapped());
}

std::optional<MediaId> Project::find_media_by_path(const std::filesystem::path& path) const {
  const PathParts query = path_parts(path);
  for (const auto& [id, source] : media) {
    if (path_parts(source.path) == query) return id;
    auto a = canonical_parts(source.path);
    if (!a) continue;
    auto b = canonical_parts(path);
    if (b && *a == *b) return id;
  }
  return std::nullopt;
}

bool same_but_link_numbers(const Project& a, const Project& b) {
  if (a == b) return true;
  // Each group of `b` must be one group of `a`, and no two of them the same.
  std::unordered_map<LinkId, LinkId> to_a, to_b;
  for (const auto& [track_id, track] : b.timeline.tracks) {
    for (const auto& [clip_id, clip] : track.clips_iter()) {
      const Clip* there = a.clip(clip_id);
      if (there == nullptr || there->link.has_value() != clip.link.has_value()) return false;
      // Relabelling moves no clip: one placed otherwise settles it (a ripple
      // that moved every clip is told at its first).
      if (there->timeline != clip.timeline) return false;
      if (!clip.link) continue;
      const auto ab = to_a.emplace(*clip.link, *there->link).first;
      const auto ba = to_b.emplace(*there->link, *clip.link).first;
      if (ab->second != *there->link || ba->second != *clip.link) return false;
    }
  }
  // Every group keeps its number: relabelled, `b` would be itself, which
  // differs from `a`.
  if (std::ranges::all_of(to_a, [](const auto& ab) { return ab.first == ab.second; })) return false;
  Project relabelled = b;
  for (auto& [track_id, track] : relabelled.timeline.tracks) {
    std::vector<ClipId> ids;
    for (const auto& [clip_id, clip] : track.clips_iter()) {
      if (clip.link) ids.push_back(clip_id);
    }
    for (const ClipId id : ids) {
      Clip* clip = track.clips.find_keeping_range(id);
      clip->link = to_a.at(*clip->link);
    }
  }
  return a == relabelled;
}

}  // namespace vantrel_models
