#include <vantrel_models/clip.hpp>
#include <vantrel_models/clip_rate.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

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

// The part of an easing from u0 to u1 (0 <= u0 < u1 <= 1) as an easing of
// its own: the eased fraction over that part, rescaled to rise from 0 to 1.
// The polynomial easings give a cubic, drawn exactly by a Bézier whose x
// control points are 1/3 and 2/3 (its x is then its parameter); a Bézier
// easing gives the piece of its curve between the two points.
Easing easing_part(const Easing& e, double u0, double u1) {
  if (e.kind == EasingKind::linear) return Easing::linear();
  if (e.kind == EasingKind::bezier) {
    using Point = std::array<double, 2>;
    const Point p[4] = {{0.0, 0.0},
                        {static_cast<double>(e.points[0]), static_cast<double>(e.points[1])},
                        {static_cast<double>(e.points[2]), static_cast<double>(e.points[3])},
                        {1.0, 1.0}};
    // The curve's parameter where its x is u (x only grows along it).
    auto parameter_at = [&](double u) {
      double lo = 0.0, hi = 1.0;
      for (int i = 0; i < 60; ++i) {
        const double s = 0.5 * (lo + hi);
        const double m = 1.0 - s;
        const double x = 3.0 * m * m * s * p[1][0] + 3.0 * m * s * s * p[2][0] + s * s * s;
        if (x < u) lo = s;
        else hi = s;
      }
      return 0.5 * (lo + hi);
    };
    // The blossom of the curve: its control points over [s0, s1] are the
    // blossom at (s0, s0, s0), (s0, s0, s1), (s0, s1, s1) and (s1, s1, s1).
    auto blossom = [&](double a, double b, double c) {
      Point q[4] = {p[0], p[1], p[2], p[3]};
      const double ts[3] = {a, b, c};
      for (int level = 0; level < 3; ++level) {
        for (int i = 0; i < 3 - level; ++i) {
          for (int k = 0; k < 2; ++k) q[i][k] = q[i][k] + (q[i + 1][k] - q[i][k]) * ts[level];
        }
      }
      return q[0];
    };
    const double s0 = u0 <= 0.0 ? 0.0 : parameter_at(u0);
    const double s1 = u1 >= 1.0 ? 1.0 : parameter_at(u1);
    const Point q0 = blossom(s0, s0, s0), q1 = blossom(s0, s0, s1), q2 = blossom(s0, s1, s1), q3 = blossom(s1, s1, s1);
    const double w = q3[0] - q0[0], h = q3[1] - q0[1];
    if (!(std::fabs(w) > 1e-12) || !(std::fabs(h) > 1e-12)) return Easing::linear();
    auto x = [&](const Point& q) { return static_cast<float>(std::clamp((q[0] - q0[0]) / w, 0.0, 1.0)); };
    auto y = [&](const Point& q) { return static_cast<float>((q[1] - q0[1]) / h); };
    return Easing::bezier(x(q1), y(q1), x(q2), y(q2));
  }
  // e(u) = c1 u + c2 u^2 + c3 u^3.
  double c1 = 0.0, c2 = 0.0, c3 = 0.0;
  switch (e.kind) {
    case EasingKind::ease_in: c2 = 1.0; break;
    case EasingKind::ease_out: c1 = 2.0; c2 = -1.0; break;
    case EasingKind::ease_in_out: c2 = 3.0; c3 = -2.0; break;
    default: return Easing::linear();
  }
  // e(u0 + h w) - e(u0) = a1 w + a2 w^2 + a3 w^3.
  const double h = u1 - u0;
  const double a1 = h * (c1 + 2.0 * c2 * u0 + 3.0 * c3 * u0 * u0);
  const double a2 = h * h * (c2 + 3.0 * c3 * u0);
  const double a3 = h * h * h * c3;
  const double rise = a1 + a2 + a3;
  if (!(std::fabs(rise) > 1e-12)) return Easing::linear();
  const double q1 = a1 / rise, q2 = a2 / rise;
  return Easing::bezier(1.0f / 3.0f, static_cast<float>(q1 / 3.0), 2.0f / 3.0f,
                        static_cast<float>((2.0 * q1 + q2) / 3.0));
}

// The source ticks the whole `o` of clip `c` has gone through by its own
// tick `u` (which may lie outside it, where the ramp's end speeds hold). At
// a constant speed the count runs from the whole's anchor, each tick
// rounded once from where it lies from there, so a whole grown at its start
// maps every tick it had as before.
std::optional<int64_t> origin_reach(const Clip& c, const RetimeOrigin& o, int64_t u) {
  if (!is_unit_constant(o.speed_curve)) {
    if (!o.ramp_map) {
      const double x = static_cast<double>(u) / static_cast<double>(std::max<int64_t>(o.length, 1));
      return round_saturating(static_cast<double>(o.source.duration.value) * speed_curve_reach(o.speed_curve, x));
    }
    // Through the ramp it grew from, counted from this whole's own start
    // in the direction it plays (from the top of its range when reversed).
    const RampMap& m = *o.ramp_map;
    const double x = (static_cast<double>(u) - static_cast<double>(o.anchor)) /
                     static_cast<double>(std::max<int64_t>(m.length, 1));
    const int64_t r = round_saturating(static_cast<double>(m.source.duration.value) * speed_curve_reach(m.speed_curve, x));
    const i128 apart = c.reversed ? (static_cast<i128>(o.source.start.value) + o.source.duration.value) -
                                        (static_cast<i128>(m.source.start.value) + m.source.duration.value)
                                  : static_cast<i128>(m.source.start.value) - o.source.start.value;
    const i128 reach = apart + r;
    if (reach < static_cast<i128>(kMin) || reach > static_cast<i128>(kMax)) return std::nullopt;
    return static_cast<int64_t>(reach);
  }
  const auto from_anchor = [&](int64_t ticks) -> std::optional<int64_t> {
    auto scaled = scale_by_speed(ticks, c.speed);
    if (!scaled) return std::nullopt;
    return rescale_ticks(*scaled, c.timeline.start.rate, o.source.start.rate);
  };
  if (o.anchor == 0) return from_anchor(u);
  const auto local = checked_sub_ticks(u, o.anchor);
  const auto back = checked_sub_ticks(0, o.anchor);
  if (!local || !back) return std::nullopt;
  const auto to = from_anchor(*local);
  const auto start = from_anchor(*back);
  if (!to || !start) return std::nullopt;
  return checked_sub_ticks(*to, *start);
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

double speed_curve_reach(const ScalarParam& curve, double x) noexcept {
  const double area = speed_curve_integral(curve, 1.0);
  const auto* kf = curve.keyframes();
  if (!(area > 0.0) || !std::isfinite(area) || (kf && kf->empty())) return x;
  double reached;
  if (x < 0.0) {
    reached = x * static_cast<double>(curve.value_at(0.0));
  } else if (x > 1.0) {
    reached = area + (x - 1.0) * static_cast<double>(curve.value_at(1000.0));
  } else {
    reached = speed_curve_integral(curve, x);
  }
  return reached / area;
}

ScalarParam speed_curve_stretch(const ScalarParam& curve, double from, double to) {
  const auto* kf = curve.keyframes();
  if (!kf || kf->empty() || !(to > from) || (from == 0.0 && to == 1.0)) return curve;
  const auto& keys = *kf;
  const double span = to - from;
  auto share = [](const Keyframe<float>& k) { return static_cast<double>(k.t) / 1000.0; };
  // The stretch's ticks: its ends, each old keyframe that lands on a tick
  // (with its value kept exactly), and both ticks around one that does not.
  std::map<int64_t, std::optional<size_t>> knots{{0, std::nullopt}, {1000, std::nullopt}};
  std::vector<double> between;
  for (size_t i = 0; i < keys.size(); ++i) {
    const double s = share(keys[i]);
    if (!(s > from && s < to)) continue;
    const double y = (s - from) / span * 1000.0;
    const double r = std::round(y);
    if (std::fabs(y - r) < 1e-6) {
      knots[static_cast<int64_t>(r)] = i;
      continue;
    }
    between.push_back(y);
    knots.try_emplace(static_cast<int64_t>(std::floor(y)));
    knots.try_emplace(static_cast<int64_t>(std::ceil(y)));
  }
  // Where a tick of the stretch lies on the whole clip.
  auto place = [&](const std::pair<const int64_t, std::optional<size_t>>& k) {
    return k.second ? share(keys[*k.second]) : from + span * static_cast<double>(k.first) / 1000.0;
  };
  // The easing from one tick of the stretch to the next.
  auto easing = [&](int64_t t0, double x0, int64_t t1, double x1) {
    for (double y : between) {
      if (y > static_cast<double>(t0) && y < static_cast<double>(t1)) return Easing::linear();
    }
    const double mid = 0.5 * (x0 + x1);
    size_t k = keys.size();
    for (size_t i = 0; i < keys.size() && share(keys[i]) <= mid; ++i) k = i;
    // Before the first keyframe and after the last the speed is constant.
    if (k == keys.size() || k + 1 == keys.size()) return Easing::linear();
    const double s0 = share(keys[k]), s1 = share(keys[k + 1]);
    if (!(s1 > s0) || keys[k].v == keys[k + 1].v) return Easing::linear();
    const double u0 = std::clamp((x0 - s0) / (s1 - s0), 0.0, 1.0);
    const double u1 = std::clamp((x1 - s0) / (s1 - s0), 0.0, 1.0);
    if (u0 <= 1e-9 && u1 >= 1.0 - 1e-9) return keys[k].e;
    if (!(u1 > u0)) return Easing::linear();
    return easing_part(keys[k].e, u0, u1);
  };
  ScalarParam::Keyframes out;
  out.reserve(knots.size());
  for (auto it = knots.begin(); it != knots.end(); ++it) {
    const double x = place(*it);
    const float v = it->second ? keys[*it->second].v : curve.value_at(x * 1000.0);
    Easing e = Easing::linear();
    if (auto next = std::next(it); next != knots.end()) e = easing(it->first, x, next->first, place(*next));
    out.push_back(Keyframe<float>{it->first, v, e});
  }
  return ScalarParam::keyframed(std::move(out));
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

bool Clip::ramped() const noexcept { return !is_unit_constant(speed_curve); }

int64_t Clip::ramp_reach(double tick) const noexcept {
  const auto* m = content.media();
  if (!m) return 0;
  const double x = tick / static_cast<double>(std::max<int64_t>(timeline.duration.value, 1));
  return round_saturating(static_cast<double>(m->source.duration.value) * speed_curve_reach(speed_curve, x));
}

std::optional<RetimeOrigin> Clip::grown_whole(const RetimeOrigin& o, int64_t offset, int64_t length) const {
  const auto fits = [](i128 v) { return v >= static_cast<i128>(kMin) && v <= static_cast<i128>(kMax); };
  const i128 lead = std::max<i128>(0, -static_cast<i128>(offset));
  const i128 tail = std::max<i128>(0, static_cast<i128>(offset) + length - o.length);
  RetimeOrigin g = o;
  if (lead == 0 && tail == 0) {
    g.offset = offset;
    return g;
  }
  const i128 grown = static_cast<i128>(o.length) + lead + tail;
  if (!fits(grown) || !fits(-lead)) return std::nullopt;
  // The source the whole goes through before its start and past its end,
  // through its own map, so that a whole grows alike whichever part of it
  // a trim takes out.
  const auto before = origin_reach(*this, o, static_cast<int64_t>(-lead));
  const auto at_end = origin_reach(*this, o, o.length);
  const auto past = origin_reach(*this, o, static_cast<int64_t>(o.length + tail));
  if (!before || !at_end || !past) return std::nullopt;
  const i128 early = -static_cast<i128>(*before);
  const i128 late = static_cast<i128>(*past) - *at_end;
  i128 lo = o.source.start.value;
  i128 hi = lo + o.source.duration.value;
  // A reversed whole plays its source from the end: its start reaches
  // further up the source, its end further down.
  if (reversed) {
    hi += early;
    lo -= late;
  } else {
    lo -= early;
    hi += late;
  }
  if (!fits(lo) || !fits(hi) || !(hi > lo)) return std::nullopt;
  g.offset = static_cast<int64_t>(offset + lead);
  g.length = static_cast<int64_t>(grown);
  const i128 anchor = static_cast<i128>(o.anchor) + lead;
  if (!fits(anchor)) return std::nullopt;
  g.anchor = static_cast<int64_t>(anchor);
  if (!is_unit_constant(o.speed_curve) && !g.ramp_map) g.ramp_map = RampMap{o.source, o.length, o.speed_curve};
  g.source = TimeRange{{static_cast<int64_t>(lo), o.source.start.rate}, {static_cast<int64_t>(hi - lo), o.source.start.rate}};
  if (!is_unit_constant(o.speed_curve)) {
    const double len = static_cast<double>(std::max<int64_t>(o.length, 1));
    g.speed_curve = speed_curve_stretch(o.speed_curve, -static_cast<double>(lead) / len,
                                        (static_cast<double>(o.length) + static_cast<double>(tail)) / len);
  }
  return g;
}

const RetimeOrigin* Clip::retime_origin() const noexcept {
  const auto* m = content.media();
  if (!origin || !m || origin->length < 1 || origin->source.duration.value < 1) return nullptr;
  if (origin->source.start.rate != m->source.start.rate) return nullptr;
  return &*origin;
}

const RetimeOrigin* Clip::sound_origin() const noexcept {
  const RetimeOrigin* o = retime_origin();
  if (o == nullptr || o->offset < 0 || static_cast<i128>(o->offset) + timeline.duration.value > o->length) return nullptr;
  const auto& src = content.media()->source;
  if (src.start.value < o->source.start.value ||
      static_cast<i128>(src.start.value) + src.duration.value >
          static_cast<i128>(o->source.start.value) + o->source.duration.value) {
    return nullptr;
  }
  return o;
}

RetimeOrigin Clip::whole() const {
  if (const RetimeOrigin* o = retime_origin()) return *o;
  RetimeOrigin w;
  if (const auto* m = content.media()) w.source = m->source;
  w.length = timeline.duration.value;
  w.speed_curve = speed_curve;
  return w;
}

std::optional<int64_t> Clip::whole_reach(int64_t tick) const {
  if (!content.media()) return std::nullopt;
  const RetimeOrigin w = whole();
  const auto u = checked_add_ticks(w.offset, tick);
  if (!u) return std::nullopt;
  const auto to = origin_reach(*this, w, *u);
  const auto from = origin_reach(*this, w, w.offset);
  if (!to || !from) return std::nullopt;
  return checked_sub_ticks(*to, *from);
}

bool plays_less_of_its_source(const Clip& now, int64_t source_before) noexcept {
  const auto* m = now.content.media();
  return m != nullptr && m->source.duration.value < source_before;
}

bool plays_whole_as_recorded(const Clip& c, const RetimeOrigin& o) noexcept {
  return c.speed.num == c.speed.den && c.speed.num >= 1 && !c.reversed && !c.denoise &&
         is_unit_constant(c.speed_curve) && is_unit_constant(o.speed_curve);
}

std::optional<Clip::RecordedStart> Clip::recorded_start() const noexcept {
  const auto* m = content.media();
  if (!m || speed.num != speed.den || speed.num < 1 || reversed || !is_unit_constant(speed_curve)) return std::nullopt;
  const RecordedStart own{m->source.start.value, 0};
  const RetimeOrigin* o = retime_origin();
  if (o == nullptr || !is_unit_constant(o->speed_curve)) return own;
  // As recorded the whole plays its source evenly from its start, so the
  // moment holds wherever the part lies, even where a tick of rounding took
  // its range past the whole's. A whole that puts the part more than a
  // source tick from its own range (only a file can hold one) is not its.
  const Rational src = m->source.start.rate, tl = timeline.start.rate;
  if (!src.positive() || !tl.positive()) return own;
  const i128 num = static_cast<i128>(src.num) * tl.den;
  const i128 den = static_cast<i128>(src.den) * tl.num;
  const i128 apart = (static_cast<i128>(o->source.start.value) - own.ticks) * den + static_cast<i128>(o->offset) * num;
  if (apart > den || apart < -den) return own;
  return RecordedStart{o->source.start.value, o->offset};
}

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
  const RetimeOrigin* o = retime_origin();
  if (o) {
    // A part of a whole shows the whole's frame at each of its ticks, which
    // may be one its own range only touches at a cut; a part a trim took
    // past the whole follows the same map there (at its speed, or at its
    // ramp's end speeds), so that what it kept shows as it did.
    // The whole's own map, not the part's range: a part's range holds
    // whole source ticks, which a cut between two of them (or one within
    // the first or last tick of the clip's range) cannot match exactly.
    const auto at = checked_add_ticks(o->offset, *offset);
    const auto reached = at ? origin_reach(*this, *o, *at) : std::nullopt;
    if (!reached) return project_error(ProjectError::TimeOverflow{});
    const i128 last = static_cast<i128>(S) + std::max<int64_t>(L - 1, 0);
    const i128 w0 = o->source.start.value;
    const i128 value = reversed ? w0 + o->source.duration.value - 1 - *reached : w0 + *reached;
    const i128 lo = std::min<i128>(S, o->source.start.value);
    const i128 hi = std::max<i128>(last, static_cast<i128>(o->source.start.value) + o->source.duration.value - 1);
    return std::optional<RationalTime>{RationalTime{static_cast<int64_t>(std::clamp(value, lo, hi)), source_rate}};
  }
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
  // lasts, whatever length its source range has (a file may hold a longer
  // one).
  const bool ramped = speed_curve.constant_value() == nullptr;
  const Rational from = m->source.start.rate, to = timeline.start.rate;
  const bool as_recorded = speed.num == speed.den && !reversed && is_unit_constant(speed_curve) && from.num > 0 &&
                           from.den > 0 && to.num > 0 && to.den > 0;
  const double duration = static_cast<double>(timeline.duration.value);
  const double tolerance = 0.25 / std::max(duration, 1.0);
  for (int64_t b : beats) {
    if (b < S || static_cast<i128>(b) >= static_cast<i128>(S) + L) continue;
    if (as_recorded) {
      // Only the beats the clip plays before it ends, in seconds, counted
      // from where its sound begins.
      const RecordedStart begins = recorded_start().value_or(RecordedStart{S, 0});
      const auto offset = checked_sub_ticks(b, begins.ticks);
      if (!offset) continue;
      const double seconds = static_cast<double>(*offset) * static_cast<double>(from.den) / static_cast<double>(from.num);
      const double lead = static_cast<double>(begins.lead) * static_cast<double>(to.den) / static_cast<double>(to.num);
      const double lasts =
          static_cast<double>(timeline.duration.value) * static_cast<double>(to.den) / static_cast<double>(to.num);
      if (!(seconds >= lead && seconds < lead + lasts)) continue;
      const auto pos = rescale_ticks(*offset, from, to);
      if (!pos) continue;
      const auto local = checked_sub_ticks(*pos, begins.lead);
      auto at = local ? checked_add_ticks(*local, timeline.start.value) : std::nullopt;
      out.push_back(at ? *at : kMax);
      continue;
    }
    int64_t pos;
    if (const RetimeOrigin* o = sound_origin()) {
      // A part of a retimed whole plays its beats where the whole did.
      const double L0 = static_cast<double>(o->source.duration.value);
      const double len0 = static_cast<double>(o->length);
      double f = static_cast<double>(static_cast<i128>(b) - o->source.start.value) / L0;
      if (reversed) f = 1.0 - f;
      if (!is_unit_constant(o->speed_curve)) f = clip_fraction_at_progress(o->speed_curve, f, 0.25 / std::max(len0, 1.0));
      pos = round_saturating(f * len0 - static_cast<double>(o->offset));
    } else {
      double f = static_cast<double>(static_cast<i128>(b) - S) / static_cast<double>(L);
      if (reversed) f = 1.0 - f;
      if (ramped) f = clip_fraction_at_progress(speed_curve, f, tolerance);
      pos = round_saturating(f * duration);
    }
    auto at = checked_add_ticks(pos, timeline.start.value);
    out.push_back(at ? *at : (pos < 0 ? kMin : kMax));
  }
  std::sort(out.begin(), out.end());
  return out;
}


namespace {

// `ticks` of `from` as the first tick of `to` at or after the same instant.
std::optional<int64_t> rescale_up(int64_t ticks, Rational from, Rational to) {
  const i128 num = static_cast<i128>(ticks) * from.den * to.num;
  const i128 den = static_cast<i128>(from.num) * to.den;
  if (den <= 0) return std::nullopt;
  i128 q = num / den;
  if (q * den < num) ++q;
  if (q < static_cast<i128>(kMin) || q > static_cast<i128>(kMax)) return std::nullopt;
  return static_cast<int64_t>(q);
}

// Keyframe ticks moved to the nearest tick of `to`, each at least a tick
// after the one before so that none is lost or reordered.
template <class T>
bool keyframes_at_rate(Param<T>& p, Rational from, Rational to) {
  auto* kf = p.keyframes();
  if (kf == nullptr) return true;
  std::optional<int64_t> last;
  for (auto& k : *kf) {
    auto t = rescale_ticks(k.t, from, to);
    if (!t) return false;
    if (last && *t <= *last) {
      t = checked_add_ticks(*last, 1);
      if (!t) return false;
    }
    k.t = *t;
    last = *t;
  }
  return true;
}

}  // namespace

ProjectResult<Clip> clip_at_rate(const Clip& c, Rational rate) {
  const Rational from = c.timeline.duration.rate;
  if (from == rate && c.timeline.start.rate == rate) return c;
  if (!from.positive() || !rate.positive()) return project_error(ProjectError::RateMismatch{rate, from});
  Clip out = c;
  if (static_cast<i128>(from.num) * rate.den == static_cast<i128>(rate.num) * from.den &&
      static_cast<i128>(c.timeline.start.rate.num) * rate.den == static_cast<i128>(rate.num) * c.timeline.start.rate.den) {
    // The same rate written otherwise: the same ticks.
    out.timeline.start.rate = rate;
    out.timeline.duration.rate = rate;
    return out;
  }
  const auto start = c.timeline.start.rate == rate ? std::optional<int64_t>(c.timeline.start.value)
                                                   : rescale_ticks(c.timeline.start.value, c.timeline.start.rate, rate);
  // Its end goes to the nearest tick as its start does, and its length is
  // what lies between: clips that touched still touch and a gap stays a gap
  // however the rounding falls. A place counted at another rate than its
  // length (set anew before the length was carried) ends its converted
  // length after it.
  std::optional<int64_t> end;
  if (c.timeline.start.rate == from) {
    if (const auto old_end = checked_add_ticks(c.timeline.start.value, c.timeline.duration.value)) {
      end = rescale_ticks(*old_end, from, rate);
    }
  } else {
    const auto length = rescale_ticks(c.timeline.duration.value, from, rate);
    end = start && length ? checked_add_ticks(*start, *length) : std::nullopt;
  }
  const auto fade_in = rescale_ticks(c.fade_in, from, rate);
  const auto fade_out = rescale_ticks(c.fade_out, from, rate);
  if (!start || !end || !fade_in || !fade_out) return project_error(ProjectError::TimeOverflow{});
  // A clip shorter than a tick here still lasts one.
  const auto length = std::max<int64_t>(*end - *start, 1);
  out.timeline = TimeRange{{*start, rate}, {length, rate}};
  out.fade_in = std::min(*fade_in, length);
  out.fade_out = std::min(*fade_out, length);
  bool ok = keyframes_at_rate(out.volume, from, rate);
  AnimatedTransform& tr = out.transform;
  ok = ok && keyframes_at_rate(tr.position, from, rate) && keyframes_at_rate(tr.anchor_point, from, rate) &&
       keyframes_at_rate(tr.scale, from, rate) && keyframes_at_rate(tr.rotation, from, rate) &&
       keyframes_at_rate(tr.opacity, from, rate);
  for (auto& effect : out.effects) {
    for (auto& [id, param] : effect.params) ok = ok && keyframes_at_rate(param, from, rate);
  }
  if (!ok) return project_error(ProjectError::TimeOverflow{});
  out.origin.reset();
  if (out.left_retime) {
    // Its length counts in the old rate's ticks too; the whole it names
    // is not carried, as the clip's own is not.
    const auto left = rescale_up(out.left_retime->length, from, rate);
    if (!left) return project_error(ProjectError::TimeOverflow{});
    out.left_retime->length = *left;
    out.left_retime->origin.reset();
  }
  return out;
}

}  // namespace vantrel_models
