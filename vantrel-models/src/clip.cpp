#include <vantrel_models/clip.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel_models {
namespace {

__extension__ typedef __int128 i128;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Rounds half away from zero and saturates at the 64-bit limits; NaN gives 0.
int64_t round_saturating(double v) noexcept {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r >= 9223372036854775807.0) return kMax;
  if (r <= -9223372036854775808.0) return kMin;
  return static_cast<int64_t>(r);
}

bool is_unit_constant(const ScalarParam& p) noexcept {
  const float* c = p.constant_value();
  return c && *c == 1.0f;
}

ScalarParam preset(std::initializer_list<Keyframe<float>> kf) { return ScalarParam::keyframed(kf); }

// The fraction of the clip at which a keyframed speed curve has consumed the
// fraction p of the source: speed_curve_progress inverted, found by halving
// the interval it rises through until it is below `tolerance`. A curve whose
// area is not above 0 makes the progress the clip fraction itself.
double clip_fraction_at_progress(const ScalarParam& curve, double p, double tolerance) noexcept {
  const double area = speed_curve_integral(curve, 1.0);
  if (!(area > 0.0) || !std::isfinite(area)) return p;
  const double target = p * area;
  double lo = 0.0, hi = 1.0;
  while (hi - lo > tolerance) {
    const double mid = 0.5 * (lo + hi);
    if (speed_curve_integral(curve, mid) < target) lo = mid;
    else hi = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace

std::optional<ScalarParam> speed_curve_preset(std::string_view name) {
  if (name == "ramp_up")
    return preset({{0, 0.4f, Easing::ease_in()}, {1000, 2.5f, Easing::linear()}});
  if (name == "ramp_down")
    return preset({{0, 2.5f, Easing::ease_out()}, {1000, 0.4f, Easing::linear()}});
  if (name == "montage")
    return preset({{0, 2.0f, Easing::ease_in_out()}, {500, 0.5f, Easing::ease_in_out()}, {1000, 2.0f, Easing::linear()}});
  if (name == "hero")
    return preset({{0, 1.5f, Easing::ease_in_out()}, {500, 0.3f, Easing::ease_in_out()}, {1000, 1.5f, Easing::linear()}});
  if (name == "bullet")
    return preset({{0, 3.0f, Easing::ease_in_out()},
                   {400, 0.25f, Easing::ease_in_out()},
                   {600, 0.25f, Easing::ease_in_out()},
                   {1000, 3.0f, Easing::linear()}});
  return std::nullopt;
}

double speed_curve_integral(const ScalarParam& curve, double x) noexcept {
  const double a = std::clamp(x, 0.0, 1.0);
  if (const float* c = curve.constant_value()) return a * static_cast<double>(*c);
  const auto& kf = *curve.keyframes();
  if (kf.empty()) return a;  // only a file can hold this; count it as the neutral speed 1
  auto s = [&](size_t i) { return static_cast<double>(kf[i].t) / 1000.0; };
  auto v = [&](size_t i) { return static_cast<double>(kf[i].v); };
  double total = std::min(a, s(0)) * v(0);
  if (s(0) >= a) return total;
  for (size_t i = 1; i < kf.size(); ++i) {
    if (s(i - 1) >= a) return total;
    const double span = s(i) - s(i - 1);
    if (span > 0.0) {
      const float u = static_cast<float>((std::min(a, s(i)) - s(i - 1)) / span);
      const double e = static_cast<double>(kf[i - 1].e.integral(u));
      total += ((v(i) - v(i - 1)) * e + static_cast<double>(u) * v(i - 1)) * span;
    }
    if (s(i) >= a) return total;
  }
  total += (a - s(kf.size() - 1)) * v(kf.size() - 1);
  return total;
}

double speed_curve_progress(const ScalarParam& curve, double x) noexcept {
  const double area = speed_curve_integral(curve, 1.0);
  const double p = area > 0.0 ? speed_curve_integral(curve, x) / area : x;
  if (std::isnan(p)) return 0.0;
  return std::clamp(p, 0.0, 1.0);
}

float clip_gain_at(int64_t tick, int64_t duration, const ScalarParam& volume, int64_t fade_in,
                   int64_t fade_out) noexcept {
  float g = volume.value_at(static_cast<double>(tick));
  if (fade_in > 0 && tick < fade_in)
    g = g * (static_cast<float>(std::max<int64_t>(tick, 0)) / static_cast<float>(fade_in));
  // duration - tick in 128 bits so extreme ticks cannot overflow.
  const i128 left = static_cast<i128>(duration) - tick;
  if (fade_out > 0 && left < fade_out)
    g = g * (static_cast<float>(std::max<i128>(left, 0)) / static_cast<float>(fade_out));
  return g;
}

double Clip::speed_curve_area() const noexcept { return speed_curve_integral(speed_curve, 1.0); }

double Clip::local_tick(double tick) const noexcept {
  const int64_t last = timeline.duration.value > 0 ? timeline.duration.value - 1 : 0;
  const double from_start = tick - static_cast<double>(timeline.start.value);
  return std::min(std::max(0.0, from_start), static_cast<double>(std::max<int64_t>(last, 0)));
}

ProjectResult<std::optional<RationalTime>> Clip::source_time_at(const RationalTime& t) const {
  if (t.rate != timeline.start.rate) return project_error(ProjectError::RateMismatch{t.rate, timeline.start.rate});
  const int64_t start = timeline.start.value;
  const int64_t duration = timeline.duration.value;
  const auto* m = content.media();
  if (t.value < start || static_cast<i128>(t.value) >= static_cast<i128>(start) + duration || !m)
    return std::optional<RationalTime>{};
  auto offset = checked_sub_ticks(t.value, start);
  if (!offset) return project_error(ProjectError::TimeOverflow{});
  const int64_t S = m->source.start.value;
  const int64_t L = m->source.duration.value;
  const Rational source_rate = m->source.start.rate;
  int64_t moved = 0;
  if (!is_unit_constant(speed_curve)) {
    double x = static_cast<double>(*offset) / static_cast<double>(std::max<int64_t>(duration, 1));
    const double area = speed_curve_integral(speed_curve, 1.0);
    if (area > 0.0) x = speed_curve_integral(speed_curve, x) / area;
    moved = round_saturating(static_cast<double>(L) * x);
  } else {
    auto scaled = scale_by_speed(*offset, speed);
    if (!scaled) return project_error(scaled.error());
    auto converted = rescale_ticks(*scaled, timeline.start.rate, source_rate);
    if (!converted) return project_error(ProjectError::TimeOverflow{});
    moved = *converted;
  }
  const i128 last = static_cast<i128>(S) + std::max<int64_t>(L - 1, 0);
  i128 value = reversed ? last - moved : static_cast<i128>(S) + moved;
  value = std::clamp<i128>(value, S, last);
  return std::optional<RationalTime>{RationalTime{static_cast<int64_t>(value), source_rate}};
}

float Clip::pitch_ratio() const noexcept {
  if (preserve_pitch) return 1.0f;
  // A speed with a part below 1 can only come from a file; such a clip plays
  // its sound unchanged rather than at an infinite or negative rate.
  if (speed.num < 1 || speed.den < 1) return 1.0f;
  return static_cast<float>(speed_curve_area() * (static_cast<double>(speed.num) / static_cast<double>(speed.den)));
}

std::vector<int64_t> Clip::beat_positions() const {
  std::vector<int64_t> out;
  const auto* m = content.media();
  if (!m || m->source.duration.value <= 0 || beats.empty()) return out;
  const int64_t S = m->source.start.value;
  const int64_t L = m->source.duration.value;
  // A beat lies where the clip's sound plays it: the sound goes through its
  // source evenly at a constant speed, and as the speed curve's progress
  // says under a ramp, backwards for a reversed clip. A clip at 1x forwards
  // plays its source as recorded from its start, for as long as the clip
  // lasts, whatever length its source range has (the right part of a split
  // ramp keeps a longer one).
  const bool ramped = speed_curve.constant_value() == nullptr;
  const Rational from = m->source.start.rate, to = timeline.start.rate;
  const bool as_recorded = speed.num == speed.den && !reversed && is_unit_constant(speed_curve) && from.num > 0 &&
                           from.den > 0 && to.num > 0 && to.den > 0;
  const double duration = static_cast<double>(timeline.duration.value);
  const double tolerance = 0.25 / std::max(duration, 1.0);
  for (int64_t b : beats) {
    if (b < S || static_cast<i128>(b) >= static_cast<i128>(S) + L) continue;
    if (as_recorded) {
      // Only the beats the clip plays before it ends, in seconds.
      const auto offset = checked_sub_ticks(b, S);
      if (!offset) continue;
      const double seconds = static_cast<double>(*offset) * static_cast<double>(from.den) / static_cast<double>(from.num);
      const double lasts =
          static_cast<double>(timeline.duration.value) * static_cast<double>(to.den) / static_cast<double>(to.num);
      if (!(seconds < lasts)) continue;
      const auto pos = rescale_ticks(*offset, from, to);
      if (!pos) continue;
      auto at = checked_add_ticks(*pos, timeline.start.value);
      out.push_back(at ? *at : kMax);
      continue;
    }
    double f = static_cast<double>(static_cast<i128>(b) - S) / static_cast<double>(L);
    if (reversed) f = 1.0 - f;
    if (ramped) f = clip_fraction_at_progress(speed_curve, f, tolerance);
    const int64_t pos = round_saturating(f * duration);
    auto at = checked_add_ticks(pos, timeline.start.value);
    out.push_back(at ? *at : (pos < 0 ? kMin : kMax));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vantrel_models
