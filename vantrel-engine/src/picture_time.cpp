#include "vantrel_engine/picture_time.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vantrel_engine {

namespace vm = vantrel_models;

namespace {

// Source ticks gone through, exactly and as the clip rounds them to whole
// source frames.
struct Reach {
  long double exact = 0;
  std::int64_t rounded = 0;
};

bool unit_speed_curve(const vm::ScalarParam& curve) {
  const float* c = curve.constant_value();
  return c && *c == 1.0f;
}

// Through a speed ramp: `length` source ticks over the whole, at the fraction
// `progress` of them.
Reach ramp_reach(std::int64_t length, double progress) {
  const double exact = static_cast<double>(length) * progress;
  if (!std::isfinite(exact)) return {};
  return {static_cast<long double>(exact), static_cast<std::int64_t>(std::round(exact))};
}

// At a constant speed: `ticks` timeline ticks at `speed`, in source ticks.
std::optional<Reach> speed_reach(std::int64_t ticks, vm::Rational speed, vm::Rational tl, vm::Rational src) {
  auto scaled = vm::scale_by_speed(ticks, speed);
  if (!scaled) return std::nullopt;
  auto rounded = vm::rescale_ticks(*scaled, tl, src);
  if (!rounded) return std::nullopt;
  const long double exact = static_cast<long double>(ticks) * speed.num / speed.den * src.num * tl.den /
                            (static_cast<long double>(src.den) * tl.num);
  return Reach{exact, *rounded};
}

// What the whole a part was cut from has gone through by its own tick `u`.
std::optional<Reach> origin_reach(const vm::Clip& clip, const vm::RetimeOrigin& o, std::int64_t u) {
  if (!unit_speed_curve(o.speed_curve)) {
    if (!o.ramp_map) {
      const double x = static_cast<double>(u) / static_cast<double>(std::max<std::int64_t>(o.length, 1));
      return ramp_reach(o.source.duration.value, vm::speed_curve_reach(o.speed_curve, x));
    }
    // Through the ramp the whole grew from, from the whole's own start.
    const vm::RampMap& m = *o.ramp_map;
    const double x = (static_cast<double>(u) - static_cast<double>(o.anchor)) /
                     static_cast<double>(std::max<std::int64_t>(m.length, 1));
    const Reach r = ramp_reach(m.source.duration.value, vm::speed_curve_reach(m.speed_curve, x));
    const std::int64_t apart = clip.reversed ? (o.source.start.value + o.source.duration.value) -
                                                   (m.source.start.value + m.source.duration.value)
                                             : m.source.start.value - o.source.start.value;
    return Reach{r.exact + static_cast<long double>(apart), r.rounded + apart};
  }
  const vm::Rational tl = clip.timeline.start.rate, src = o.source.start.rate;
  if (o.anchor == 0) return speed_reach(u, clip.speed, tl, src);
  // From the whole's anchor, less what its start lies before the anchor.
  const auto to = speed_reach(u - o.anchor, clip.speed, tl, src);
  const auto start = speed_reach(-o.anchor, clip.speed, tl, src);
  if (!to || !start) return std::nullopt;
  return Reach{to->exact - static_cast<long double>(start->rounded), to->rounded - start->rounded};
}

}  // namespace

long double clip_source_position(const vm::Clip& clip, const vm::RationalTime& tick,
                                 const vm::RationalTime& source_time) {
  const long double rounded = static_cast<long double>(source_time.value);
  const auto* media = clip.content.media();
  if (!media) return rounded;
  const vm::Rational tl = clip.timeline.start.rate;
  const vm::Rational src = media->source.start.rate;
  if (tick.rate != tl || source_time.rate != src || !tl.positive() || !src.positive() || clip.speed.num < 1 ||
      clip.speed.den < 1) {
    return rounded;
  }
  using i128 = __int128;
  const i128 local = static_cast<i128>(tick.value) - clip.timeline.start.value;
  if (local < 0 || local >= clip.timeline.duration.value) return rounded;
  const auto offset = static_cast<std::int64_t>(local);
  i128 start = media->source.start.value;
  i128 last = start + std::max<std::int64_t>(media->source.duration.value - 1, 0);
  i128 lo = start, hi = last;

  // The same steps as the clip's own source frame, kept unrounded: its speed,
  // its ramp, or the whole it was cut from.
  std::optional<Reach> reach;
  const vm::RetimeOrigin* o = clip.retime_origin();
  const i128 u = o ? static_cast<i128>(o->offset) + offset : -1;
  if (o && u >= std::numeric_limits<std::int64_t>::min() && u <= std::numeric_limits<std::int64_t>::max()) {
    // Through the whole's own map, as the clip's frame is.
    const auto to = origin_reach(clip, *o, static_cast<std::int64_t>(u));
    if (!to) return rounded;
    reach = *to;
    lo = std::min<i128>(lo, o->source.start.value);
    hi = std::max<i128>(hi, static_cast<i128>(o->source.start.value) + o->source.duration.value - 1);
    start = o->source.start.value;
    last = start + std::max<std::int64_t>(o->source.duration.value - 1, 0);
  } else if (clip.ramped()) {
    double x = static_cast<double>(offset) / static_cast<double>(std::max<std::int64_t>(clip.timeline.duration.value, 1));
    const double area = vm::speed_curve_integral(clip.speed_curve, 1.0);
    if (area > 0.0) x = vm::speed_curve_integral(clip.speed_curve, x) / area;
    reach = ramp_reach(media->source.duration.value, x);
  } else {
    reach = speed_reach(offset, clip.speed, tl, src);
  }
  if (!reach) return rounded;
  // Where these steps do not give the clip's frame, or a range's end clamped
  // it, keep its frame.
  const i128 frame = clip.reversed ? last - reach->rounded : start + reach->rounded;
  if (frame != source_time.value || frame < lo || frame > hi) return rounded;
  // Backwards, a frame's sound runs down from the end of the source moment it
  // starts at: the picture is the one on screen just before that moment (a
  // millisecond, clear of the half a millisecond a lookup allows for rounding).
  const long double before = 0.001L * src.num / src.den;
  const long double exact = clip.reversed ? static_cast<long double>(last) + 1 - reach->exact - before
                                          : static_cast<long double>(start) + reach->exact;
  // Not before the range: a moment there belongs to the clip before it.
  return std::max(exact, static_cast<long double>(lo));
}

std::int64_t clip_picture_ticks(const vm::Clip& clip, const vm::RationalTime& tick, const vm::RationalTime& source_time,
                                const vantrel_decoder::video::KeyframeIndex& index) {
  // The exact source moment, at a steady rate as at a variable one. A steady
  // file shows the picture nearest to it, as the nearest whole source frame
  // does where its pictures lie on its ticks; a picture stamped off its tick
  // (a transport stream's picture that starts a few milliseconds after its
  // sound) is then found by its own time, not one before it.
  const long double position = clip_source_position(clip, tick, source_time);
  if (index.steady_rate && !index.picture_pts.empty()) {
    const std::int64_t nearest = index.picture_nearest(position, source_time.rate.num, source_time.rate.den);
    if (nearest <= index.picture_pts.back()) return nearest;
  } else if (position != static_cast<long double>(source_time.value)) {
    return index.picture_ticks_at(position, source_time.rate.num, source_time.rate.den);
  }
  return index.picture_ticks(source_time.value, source_time.rate.num, source_time.rate.den);
}

}  // namespace vantrel_engine
