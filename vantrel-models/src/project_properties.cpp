// Edits of one clip's properties: crop and flips, generator, transform, sound,
// beats, pitch, speed, noise reduction and speed ramp.

#include <vantrel_models/project.hpp>
#include <vantrel_models/retime.hpp>

#include "project_checks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel_models {
namespace {

__extension__ typedef __int128 i128;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr float kVolumeMax = 10.0f;
constexpr float kRampMin = 0.05f;
constexpr float kRampMax = 100.0f;
constexpr int64_t kRampTickMax = 1000;

struct Located {
  TrackId track_id;
  Track* track;
  Clip* clip;
};

// The clip's track through the clip index, then the track, then the clip.
ProjectResult<Located> locate(Timeline& tl, ClipId id) {
  auto track_id = tl.track_of_clip(id);
  if (!track_id) return project_error(ProjectError::UnknownClip{id});
  Track* track = tl.track(*track_id);
  if (!track) return project_error(ProjectError::UnknownTrack{*track_id});
  Clip* clip = track->clips.find_keeping_range(id);
  if (!clip) return project_error(ProjectError::UnknownClip{id});
  return Located{*track_id, track, clip};
}

ProjectResult<void> check_rate(const Timeline& tl, const RationalTime& t) {
  if (t.rate != tl.frame_rate) return project_error(ProjectError::RateMismatch{tl.frame_rate, t.rate});
  return {};
}

ProjectResult<Clip*> media_clip(Timeline& tl, ClipId id, const char* message) {
  Clip* clip = clip_keeping_range(tl, id);
  if (!clip) return project_error(ProjectError::UnknownClip{id});
  if (!clip->content.media()) return invalid_parameter(message);
  return clip;
}

// The timeline length that plays the clip's whole source at a speed and curve.
ProjectResult<int64_t> retimed_length(const Timeline& tl, const Clip& clip, Rational speed, const ScalarParam& curve) {
  if (speed.num < 1 || speed.den < 1) return invalid_parameter("speed must be positive");
  const auto& source = clip.content.media()->source;
  auto B = source.duration.checked_rescale(tl.frame_rate);
  if (!B) return project_error(B.error());
  int64_t length;
  const float* c = curve.constant_value();
  if (c && *c == 1.0f) {
    length = static_cast<int64_t>(static_cast<i128>(B->value) * speed.den / speed.num);
  } else {
    const double e = (static_cast<double>(speed.num) / static_cast<double>(speed.den)) * speed_curve_integral(curve, 1.0);
    if (!(e > 0.0)) {
      length = B->value;
    } else {
      const double l = std::round(static_cast<double>(B->value) / e);
      length = l >= 9223372036854775807.0 ? kMax : static_cast<int64_t>(l);
    }
  }
  return std::max<int64_t>(length, 1);
}

std::string ramp_value_message(float v) {
  return "speed ramp value " + format_f32(v) + " must be within " + format_f32(kRampMin) + ".." + "=" +
         format_f32(kRampMax);
}

bool ramp_value_ok(float v) { return std::isfinite(v) && v >= kRampMin && v <= kRampMax; }

// Where the content shown at clip-local tick `t` of a clip `before` ticks
// long with ramp `ramp_before` plays once the clip is `after` ticks long with
// ramp `ramp_after`. Both play the clip's whole source, so the content at a
// tick is the fraction of the source its ramp has reached there; a tick
// outside the clip keeps its distance in proportion.
double carried_tick(double t, int64_t before, const ScalarParam& ramp_before, int64_t after,
                    const ScalarParam& ramp_after) {
  if (before <= 0) return t;
  const double scale = static_cast<double>(after) / static_cast<double>(before);
  const double x = t / static_cast<double>(before);
  if (!(x > 0.0 && x < 1.0) || (ramp_before.is_constant() && ramp_after.is_constant())) return t * scale;
  const double reached = speed_curve_progress(ramp_before, x);
  if (ramp_after.is_constant()) return reached * static_cast<double>(after);
  // The ramp's progress only grows (every speed is positive): halve the span
  // until it is far below a tick.
  double lo = 0.0, hi = 1.0;
  for (int i = 0; i < 64; ++i) {
    const double mid = (lo + hi) / 2.0;
    if (speed_curve_progress(ramp_after, mid) < reached) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return (lo + hi) / 2.0 * static_cast<double>(after);
}

struct Carry {
  int64_t before, after;
  const ScalarParam& ramp_before;
  const ScalarParam& ramp_after;

  // A keyframe that lay on the clip stays on it; two that land on one tick
  // (a clip made much shorter) leave the later one.
  template <class T>
  void operator()(Param<T>& param) const {
    auto* keys = param.keyframes();
    if (!keys || keys->empty()) return;
    typename Param<T>::Keyframes out;
    out.reserve(keys->size());
    for (const auto& k : *keys) {
      const double moved = carried_tick(static_cast<double>(k.t), before, ramp_before, after, ramp_after);
      int64_t t = moved >= 9.2e18 ? kMax : moved <= -9.2e18 ? -kMax : static_cast<int64_t>(std::llround(moved));
      if (k.t >= 0 && k.t < before) t = std::clamp<int64_t>(t, 0, std::max<int64_t>(after - 1, 0));
      while (!out.empty() && out.back().t >= t) out.pop_back();
      out.push_back(Keyframe<T>{t, k.v, k.e});
    }
    *keys = std::move(out);
  }
};

// The clip at its new speed and ramp: its length re-derived, its start kept,
// its keyframes carried with the content and its fades no longer than it.
ProjectResult<Clip> retimed_anew(const Timeline& tl, const Clip& clip, Rational speed, bool reversed, ScalarParam curve) {
  auto length = retimed_length(tl, clip, speed, curve);
  if (!length) return project_error(length.error());
  if (!checked_add_ticks(clip.timeline.start.value, *length)) return project_error(ProjectError::TimeOverflow{});
  Clip out = clip;
  out.speed = speed;
  out.reversed = reversed;
  out.speed_curve = std::move(curve);
  // A new speed makes the clip a whole of its own.
  out.origin.reset();
  out.timeline.duration = RationalTime{*length, tl.frame_rate};
  out.timeline.start.rate = tl.frame_rate;
  for_each_clip_local_param(out, Carry{clip.timeline.duration.value, *length, clip.speed_curve, out.speed_curve});
  out.fade_in = std::min(out.fade_in, *length);
  out.fade_out = std::min(out.fade_out, *length);
  return out;
}

bool same_speed(Rational a, Rational b) {
  return a.num >= 1 && a.den >= 1 && static_cast<i128>(a.num) * b.den == static_cast<i128>(b.num) * a.den;
}

// The clip at another speed, direction or ramp. Given back the retime it had
// before (its source range untouched since), it is the clip it was there:
// a part at its old place in its whole and at its old length, so that it
// shows and sounds as it did; else a clip of its own at the new retime,
// which remembers the retime it leaves.
ProjectResult<Clip> retimed(const Timeline& tl, const Clip& clip, Rational speed, bool reversed, ScalarParam curve) {
  const ClipSource::Media* media = clip.content.media();
  const std::optional<LeftRetime>& left = clip.left_retime;
  if (left && media != nullptr && media->source == left->source && left->reversed == reversed &&
      same_speed(left->speed, speed) && left->speed_curve == curve &&
      checked_add_ticks(clip.timeline.start.value, left->length)) {
    Clip out = clip;
    out.speed = left->speed;
    out.reversed = reversed;
    out.speed_curve = std::move(curve);
    out.origin = left->origin;
    out.left_retime.reset();
    out.timeline.duration = RationalTime{left->length, tl.frame_rate};
    out.timeline.start.rate = tl.frame_rate;
    for_each_clip_local_param(out, Carry{clip.timeline.duration.value, left->length, clip.speed_curve, out.speed_curve});
    out.fade_in = std::min(out.fade_in, left->length);
    out.fade_out = std::min(out.fade_out, left->length);
    return out;
  }
  auto out = retimed_anew(tl, clip, speed, reversed, std::move(curve));
  if (!out) return out;
  // The retime it leaves; a retime before that one is kept while the clip is
  // as a retime left it: its source as it was there and the clip a whole at
  // that retime's own length. A part cut or trimmed since (its source may
  // still be its whole's) leaves itself, so that it comes back to that part.
  const auto as_retimed = [&] {
    if (clip.origin) return false;
    const auto own = retimed_length(tl, clip, clip.speed, clip.speed_curve);
    return own && *own == clip.timeline.duration.value;
  };
  if (media != nullptr && left && media->source == left->source && as_retimed()) {
    out->left_retime = left;
  } else if (media != nullptr) {
    out->left_retime = LeftRetime{clip.origin, clip.speed, clip.reversed, clip.speed_curve,
                                  clip.timeline.duration.value, media->source};
  } else {
    out->left_retime.reset();
  }
  return out;
}

// Puts the retimed form in place of the clip when it fits on its track.
ProjectResult<void> put_retimed(const Located& at, Clip next) {
  auto overlap = at.track->overlaps(next.timeline, at.clip->id);
  if (!overlap) return project_error(overlap.error());
  if (*overlap) return project_error(ProjectError::ClipOverlap{at.track_id});
  const TimeRange range = next.timeline;
  next.timeline = at.clip->timeline;
  *at.clip = std::move(next);
  at.track->clips.set_range(at.clip->id, range);
  return {};
}

ProjectResult<void> check_ramp(const std::optional<ScalarParam>& curve) {
  if (!curve) return {};
  if (auto r = curve->validate(); !r) return r;
  if (const auto* kf = curve->keyframes()) {
    for (const auto& k : *kf)
      if (k.t < 0 || k.t > kRampTickMax)
        return invalid_parameter("speed ramp keyframe tick " + std::to_string(k.t) + " is outside 0..=" +
                                 std::to_string(kRampTickMax));
    for (const auto& k : *kf)
      if (!ramp_value_ok(k.v)) return invalid_parameter(ramp_value_message(k.v));
  } else if (!ramp_value_ok(*curve->constant_value())) {
    return invalid_parameter(ramp_value_message(*curve->constant_value()));
  }
  return {};
}

}  // namespace

ProjectResult<void> Project::set_clip_crop(ClipId clip_id, CropRect crop, bool flip_h, bool flip_v) {
  if (auto r = crop.validate(); !r) return r;
  auto at = locate(timeline, clip_id);
  if (!at) return project_error(at.error());
  if (at->track->kind == TrackKind::Audio) return project_error(ProjectError::TrackKindMismatch{at->track_id, TrackKind::Audio});
  at->clip->crop = crop;
  at->clip->flip_h = flip_h;
  at->clip->flip_v = flip_v;
  return {};
}

ProjectResult<void> Project::set_generator(ClipId clip_id, Generator generator) {
  auto at = locate(timeline, clip_id);
  if (!at) return project_error(at.error());
  auto* generated = at->clip->content.generated();
  if (!generated) return project_error(ProjectError::TrackKindMismatch{at->track_id, at->track->kind});
  if (!track_accepts(at->track->kind, ClipSource::Generated{generator}))
    return project_error(ProjectError::TrackKindMismatch{at->track_id, at->track->kind});
  if (auto r = check_generator_values(generator); !r) return r;
  generated->generator = std::move(generator);
  return {};
}

ProjectResult<void> Project::set_clip_transform(ClipId clip_id, TransformSample sample, std::optional<RationalTime> time,
                                                TransformFields fields) {
  if (auto r = sample.validate(); !r) return r;
  auto at = locate(timeline, clip_id);
  if (!at) return project_error(at.error());
  if (at->track->kind == TrackKind::Audio) return project_error(ProjectError::TrackKindMismatch{at->track_id, TrackKind::Audio});
  if (time) {
    if (auto r = check_rate(timeline, *time); !r) return r;
    // The clip-local tick in integers (a double would round very large ticks).
    const TimeRange& r = at->clip->timeline;
    const i128 last = std::max<i128>(static_cast<i128>(r.duration.value) - 1, 0);
    const auto tick = static_cast<int64_t>(std::clamp<i128>(static_cast<i128>(time->value) - r.start.value, 0, last));
    at->clip->transform.set_sample_at(tick, sample);
  } else {
    at->clip->transform.set_fields(sample, fields);
  }
  return {};
}

ProjectResult<void> Project::set_clip_audio(ClipId clip_id, std::optional<float> volume, RationalTime fade_in,
                                            RationalTime fade_out) {
  if (volume && !(std::isfinite(*volume) && *volume >= 0.0f && *volume <= kVolumeMax))
    return invalid_parameter("volume must be between 0 and " + format_f32(kVolumeMax));
  if (auto r = check_rate(timeline, fade_in); !r) return r;
  if (auto r = check_rate(timeline, fade_out); !r) return r;
  auto clip = media_clip(timeline, clip_id, "volume requires a media-backed clip");
  if (!clip) return project_error(clip.error());
  const int64_t length = (*clip)->timeline.duration.value;
  for (auto [name, fade] : {std::pair{"fade_in", fade_in.value}, std::pair{"fade_out", fade_out.value}}) {
    if (fade < 0) return invalid_parameter(std::string(name) + " must be \u2265 0");
    if (fade > length)
      return invalid_parameter(std::string(name) + " (" + std::to_string(fade) + " ticks) is longer than the clip (" +
                               std::to_string(length) + " ticks)");
  }
  if (volume) (*clip)->volume.set_constant(*volume);
  (*clip)->fade_in = fade_in.value;
  (*clip)->fade_out = fade_out.value;
  return {};
}

ProjectResult<std::vector<int64_t>> Project::set_clip_beats(ClipId clip_id, std::vector<int64_t> beats) {
  auto clip = media_clip(timeline, clip_id, "beats require a media-backed clip");
  if (!clip) return project_error(clip.error());
  const auto& source = (*clip)->content.media()->source;
  const i128 first = source.start.value;
  const i128 end = first + source.duration.value;
  std::erase_if(beats, [&](int64_t b) { return !(b >= first && b < end); });
  std::sort(beats.begin(), beats.end());
  beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
  std::swap(beats, (*clip)->beats);
  return beats;
}

ProjectResult<void> Project::set_clip_preserve_pitch(ClipId clip_id, bool preserve) {
  auto clip = media_clip(timeline, clip_id, "pitch lock requires a media-backed clip");
  if (!clip) return project_error(clip.error());
  (*clip)->preserve_pitch = preserve;
  return {};
}

ProjectResult<bool> Project::set_clip_denoise(ClipId clip_id, bool denoise) {
  auto clip = media_clip(timeline, clip_id, "noise reduction requires a media-backed clip");
  if (!clip) return project_error(clip.error());
  const bool previous = (*clip)->denoise;
  (*clip)->denoise = denoise;
  return previous;
}

ProjectResult<Clip> Project::retimed_clip(ClipId clip_id, Rational speed, bool reversed) const {
  if (speed.num < 1 || speed.den < 1) return invalid_parameter("speed must be positive");
  const Clip* clip = this->clip(clip_id);
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  if (!clip->content.media()) return invalid_parameter("speed requires a media-backed clip");
  // The speed and direction the clip has already: nothing changes, and a
  // part keeps the whole it was cut from.
  if (reversed == clip->reversed && clip->speed.num >= 1 && clip->speed.den >= 1 &&
      static_cast<i128>(speed.num) * clip->speed.den == static_cast<i128>(clip->speed.num) * speed.den) {
    return *clip;
  }
  return retimed(timeline, *clip, speed, reversed, clip->speed_curve);
}

ProjectResult<void> Project::set_clip_speed(ClipId clip_id, Rational speed, bool reversed) {
  if (speed.num < 1 || speed.den < 1) return invalid_parameter("speed must be positive");
  auto at = locate(timeline, clip_id);
  if (!at) return project_error(at.error());
  auto next = retimed_clip(clip_id, speed, reversed);
  if (!next) return project_error(next.error());
  return put_retimed(*at, std::move(*next));
}

ProjectResult<int64_t> retimed_length(const Project& project, ClipId clip_id, Rational speed,
                                      const ScalarParam& curve) {
  const Clip* clip = project.clip(clip_id);
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  if (!clip->content.media()) return invalid_parameter("speed requires a media-backed clip");
  return retimed_length(project.timeline, *clip, speed, curve);
}

ProjectResult<Clip> ramp_laid_over(const Clip& clip, int64_t length) {
  if (clip.content.media() == nullptr || !clip.ramped() || clip.origin) {
    return invalid_parameter("only a ramped clip that is a whole of its own can be laid over other ticks");
  }
  if (length < 1) return invalid_parameter("a clip is at least a tick long");
  if (!checked_add_ticks(clip.timeline.start.value, length)) return project_error(ProjectError::TimeOverflow{});
  Clip out = clip;
  out.timeline.duration.value = length;
  for_each_clip_local_param(out, Carry{clip.timeline.duration.value, length, clip.speed_curve, clip.speed_curve});
  out.fade_in = std::min(out.fade_in, length);
  out.fade_out = std::min(out.fade_out, length);
  return out;
}

ProjectResult<Clip> Project::reramped_clip(ClipId clip_id, std::optional<ScalarParam> curve) const {
  if (auto r = check_ramp(curve); !r) return project_error(r.error());
  const Clip* clip = this->clip(clip_id);
  if (!clip) return project_error(ProjectError::UnknownClip{clip_id});
  if (!clip->content.media()) return invalid_parameter("speed ramps require a media-backed clip");
  ScalarParam next = curve ? std::move(*curve) : ScalarParam::constant(1.0f);
  // The ramp the clip has already (or none again): nothing changes, and a
  // part keeps the whole it was cut from.
  if (next == clip->speed_curve && clip->speed.num >= 1 && clip->speed.den >= 1) return *clip;
  return retimed(timeline, *clip, clip->speed, clip->reversed, std::move(next));
}

ProjectResult<void> Project::set_speed_curve(ClipId clip_id, std::optional<ScalarParam> curve) {
  if (auto r = check_ramp(curve); !r) return r;
  auto at = locate(timeline, clip_id);
  if (!at) return project_error(at.error());
  auto next = reramped_clip(clip_id, std::move(curve));
  if (!next) return project_error(next.error());
  return put_retimed(*at, std::move(*next));
}

}  // namespace vantrel_models
