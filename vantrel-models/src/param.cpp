#include <vantrel_models/param.hpp>

#include <algorithm>
#include <cmath>

namespace vantrel_models {

// ---------------------------------------------------------------- easing

float cubic_bezier_solve(float u, float x1, float y1, float x2, float y2) noexcept {
  if (u <= 0.0f) return 0.0f;
  if (u >= 1.0f) return 1.0f;
  const float cx = 3.0f * x1;
  const float bx = 3.0f * (x2 - x1) - cx;
  const float ax = 1.0f - cx - bx;
  const float cy = 3.0f * y1;
  const float by = 3.0f * (y2 - y1) - cy;
  const float ay = 1.0f - cy - by;
  auto x_of = [&](float s) { return ((ax * s + bx) * s + cx) * s; };
  auto dx_of = [&](float s) { return ((3.0f * ax) * s + 2.0f * bx) * s + cx; };
  auto y_of = [&](float s) { return ((ay * s + by) * s + cy) * s; };
  const float tolerance = 1e-5f;
  const float flat = 1e-6f;

  float s = u;
  for (int round = 0; round < 8; ++round) {
    const float err = x_of(s) - u;
    if (std::fabs(err) < tolerance) return y_of(s);
    const float d = dx_of(s);
    if (std::fabs(d) < flat) break;
    s = s - err / d;
  }
  float lo = 0.0f;
  float hi = 1.0f;
  s = u;
  for (int round = 0; round < 20; ++round) {
    const float x = x_of(s);
    if (std::fabs(x - u) < tolerance) return y_of(s);
    if (x < u) {
      lo = s;
    } else {
      hi = s;
    }
    s = (lo + hi) * 0.5f;
  }
  return y_of(s);
}

float Easing::apply(float u) const noexcept {
  switch (kind) {
    case EasingKind::linear: return u;
    case EasingKind::ease_in: return u * u;
    case EasingKind::ease_out: return u * (2.0f - u);
    case EasingKind::ease_in_out: return (3.0f - 2.0f * u) * (u * u);
    case EasingKind::bezier: return cubic_bezier_solve(u, points[0], points[1], points[2], points[3]);
  }
  return u;
}

float Easing::integral(float u) const noexcept {
  const float a = std::clamp(u, 0.0f, 1.0f);
  switch (kind) {
    case EasingKind::linear: return (0.5f * a) * a;
    case EasingKind::ease_in: return ((a * a) * a) / 3.0f;
    case EasingKind::ease_out: return (a * (a * a)) / (-3.0f) + a * a;
    case EasingKind::ease_in_out: {
      const float a3 = (a * a) * a;
      return ((-0.5f * a3) * a) + a3;
    }
    case EasingKind::bezier: {
      // Simpson's rule over 32 intervals.
      const float h = 0.03125f * a;
      if (h == 0.0f) return 0.0f;
      auto f = [&](float s) { return cubic_bezier_solve(s, points[0], points[1], points[2], points[3]); };
      float sum = f(a);
      for (int i = 1; i <= 31; ++i) {
        const float s = static_cast<float>(i) * h;
        sum += f(s) * ((i % 2) ? 4.0f : 2.0f);
      }
      return (h * sum) / 3.0f;
    }
  }
  return 0.0f;
}

ProjectResult<void> Easing::validate() const {
  if (kind != EasingKind::bezier) return {};
  for (float p : points)
    if (!std::isfinite(p)) return invalid_parameter("bezier easing has non-finite control point");
  if (points[0] < 0.0f || points[0] > 1.0f || points[2] < 0.0f || points[2] > 1.0f)
    return invalid_parameter("bezier easing x control points must be in 0..=1");
  return {};
}

// ---------------------------------------------------------------- Param

namespace {

float lerp_value(float a, float b, float e) { return (b - a) * e + a; }
Vec2 lerp_value(Vec2 a, Vec2 b, float e) { return {(b.x - a.x) * e + a.x, (b.y - a.y) * e + a.y}; }

template <class T>
auto lower_tick(std::vector<Keyframe<T>>& kf, int64_t tick) {
  return std::lower_bound(kf.begin(), kf.end(), tick, [](const Keyframe<T>& k, int64_t t) { return k.t < t; });
}

}  // namespace

template <class T>
T Param<T>::value_at(double x) const noexcept {
  if (const T* c = constant_value()) return *c;
  const Keyframes& kf = *keyframes();
  if (kf.empty()) return T{};
  const size_t n = kf.size();
  // A NaN tick fails every comparison below; it takes the first value.
  if (!(x > static_cast<double>(kf.front().t))) return kf.front().v;
  if (x >= static_cast<double>(kf.back().t)) return kf.back().v;
  // i = number of keyframes with t <= x; the segment is k(i-1)..k(i).
  const auto it = std::upper_bound(kf.begin(), kf.end(), x,
                                   [](double v, const Keyframe<T>& k) { return v < static_cast<double>(k.t); });
  const size_t i = static_cast<size_t>(it - kf.begin());
  // Guards for lists whose ticks are not increasing (only a file can hold one).
  if (i == 0) return kf.front().v;
  if (i >= n) return kf.back().v;
  const Keyframe<T>& a = kf[i - 1];
  const Keyframe<T>& b = kf[i];
  int64_t span_ticks;
  if (__builtin_sub_overflow(b.t, a.t, &span_ticks) || span_ticks <= 0) return a.v;
  const float u = static_cast<float>((x - static_cast<double>(a.t)) / static_cast<double>(span_ticks));
  const float e = a.e.apply(u);
  return lerp_value(a.v, b.v, e);
}

template <class T>
void Param<T>::set_constant(T value) {
  form.template emplace<0>(value);
}

template <class T>
void Param<T>::set_keyframe(int64_t tick, T value, Easing easing) {
  Keyframes* kf = keyframes();
  if (!kf) {
    form.template emplace<1>(Keyframes{Keyframe<T>{tick, value, easing}});
    return;
  }
  auto it = lower_tick(*kf, tick);
  if (it != kf->end() && it->t == tick) {
    it->v = value;
    it->e = easing;
    return;
  }
  kf->insert(it, Keyframe<T>{tick, value, easing});
}

template <class T>
bool Param<T>::remove_keyframe(int64_t tick) {
  Keyframes* kf = keyframes();
  if (!kf || kf->empty()) return false;
  auto it = lower_tick(*kf, tick);
  if (it == kf->end() || it->t != tick) return false;
  if (kf->size() == 1) {
    const T value = it->v;
    set_constant(value);
    return true;
  }
  kf->erase(it);
  return true;
}

template <class T>
ProjectResult<void> Param<T>::validate() const {
  const Keyframes* kf = keyframes();
  if (!kf) return {};
  if (kf->empty()) return invalid_parameter("keyframed param with no keyframes");
  for (size_t i = 1; i < kf->size(); ++i)
    if (!((*kf)[i - 1].t < (*kf)[i].t)) return invalid_parameter("keyframes must be strictly sorted by tick");
  for (const auto& k : *kf) {
    auto r = k.e.validate();
    if (!r) return r;
  }
  return {};
}

template struct Param<float>;
template struct Param<Vec2>;

// ---------------------------------------------------------------- transform

std::string debug_string(const ClipParam& param) {
  switch (param.kind) {
    case ClipParamKind::Position: return "Position";
    case ClipParamKind::AnchorPoint: return "AnchorPoint";
    case ClipParamKind::Scale: return "Scale";
    case ClipParamKind::Rotation: return "Rotation";
    case ClipParamKind::Opacity: return "Opacity";
    case ClipParamKind::Speed: return "Speed";
    case ClipParamKind::Volume: return "Volume";
    case ClipParamKind::Effect:
      return "Effect { effect: " + std::to_string(param.effect) + ", param: " + std::to_string(param.param) + " }";
  }
  return "Position";
}

ProjectResult<void> TransformSample::validate() const {
  for (float c : {position_x, position_y, anchor_x, anchor_y, scale, rotation, opacity})
    if (!std::isfinite(c)) return invalid_transform("non-finite component");
  if (scale <= 0.0f) return invalid_transform("scale must be positive");
  if (opacity < 0.0f || opacity > 1.0f) return invalid_transform("opacity must be in 0..=1");
  return {};
}

TransformSample AnimatedTransform::sample(double tick) const noexcept {
  const Vec2 p = position.value_at(tick);
  const Vec2 a = anchor_point.value_at(tick);
  return TransformSample{p.x, p.y, a.x, a.y, scale.value_at(tick), rotation.value_at(tick), opacity.value_at(tick)};
}

TransformSample AnimatedTransform::sample_at_tick(int64_t tick) const noexcept {
  return sample(static_cast<double>(tick));
}

void AnimatedTransform::set_sample(const TransformSample& s) {
  position.set_constant({s.position_x, s.position_y});
  anchor_point.set_constant({s.anchor_x, s.anchor_y});
  scale.set_constant(s.scale);
  rotation.set_constant(s.rotation);
  opacity.set_constant(s.opacity);
}

namespace {

// The halves of a vector property that are given: both make it a constant;
// one is written into the constant, or into every keyframe.
void set_halves(Vec2Param& p, bool set_x, bool set_y, float x, float y) {
  if (!set_x && !set_y) return;
  auto* keys = p.keyframes();
  if (set_x && set_y) {
    p.set_constant({x, y});
  } else if (!keys) {
    Vec2 v = *p.constant_value();
    if (set_x) v.x = x;
    if (set_y) v.y = y;
    p.set_constant(v);
  } else {
    for (auto& k : *keys) {
      if (set_x) k.v.x = x;
      if (set_y) k.v.y = y;
    }
  }
}

}  // namespace

void AnimatedTransform::set_fields(const TransformSample& s, const TransformFields& f) {
  set_halves(position, f.position_x, f.position_y, s.position_x, s.position_y);
  set_halves(anchor_point, f.anchor_x, f.anchor_y, s.anchor_x, s.anchor_y);
  if (f.scale) scale.set_constant(s.scale);
  if (f.rotation) rotation.set_constant(s.rotation);
  if (f.opacity) opacity.set_constant(s.opacity);
}

namespace {

// Equal but for the rounding of a value read back and written again (a
// sample shown in the window, sent back as it was).
bool same_value(float a, float b) {
  return std::fabs(a - b) <= 1e-5f * std::max({1.0f, std::fabs(a), std::fabs(b)});
}
bool same_value(const Vec2& a, const Vec2& b) { return same_value(a.x, b.x) && same_value(a.y, b.y); }

// A keyframed property gets a keyframe at `tick`: a new one is linear, one
// already there keeps its easing (only its value is edited).
//
// A keyframed property that already has `value` at `tick` (between two of
// its keys, say) gets no key there: a sample written whole for one property
// the user changed (a typed Position X, a nudge) would otherwise pin every
// other animated property to a linear key at that tick, and bend its curve.
template <class T>
void write_at(Param<T>& p, int64_t tick, T value) {
  const auto* keys = p.keyframes();
  if (!keys) {
    p.set_constant(value);
    return;
  }
  Easing easing = Easing::linear();
  bool keyed_here = false;
  for (const auto& k : *keys) {
    if (k.t != tick) continue;
    easing = k.e;
    keyed_here = true;
  }
  if (!keyed_here && same_value(p.value_at(static_cast<double>(tick)), value)) return;
  p.set_keyframe(tick, value, easing);
}

// Checks a value for one transform property; the target Param on success.
struct PropertyTarget {
  Vec2Param* vec2 = nullptr;
  ScalarParam* scalar = nullptr;
};

ProjectResult<PropertyTarget> check_property(AnimatedTransform& t, const ClipParam& param, const ParamValue& value) {
  const float* s = std::get_if<float>(&value);
  const Vec2* v = std::get_if<Vec2>(&value);
  switch (param.kind) {
    case ClipParamKind::Position:
    case ClipParamKind::AnchorPoint: {
      if (!v) return invalid_parameter("expected a vec2 value, got a scalar");
      if (!std::isfinite(v->x) || !std::isfinite(v->y))
        return invalid_transform(param.kind == ClipParamKind::Position ? "non-finite component" : "non-finite anchor");
      return PropertyTarget{param.kind == ClipParamKind::Position ? &t.position : &t.anchor_point, nullptr};
    }
    case ClipParamKind::Scale:
    case ClipParamKind::Rotation:
    case ClipParamKind::Opacity: {
      if (!s) return invalid_parameter("expected a scalar value, got a vec2");
      if (!std::isfinite(*s)) return invalid_transform("non-finite component");
      if (param.kind == ClipParamKind::Scale) {
        if (*s <= 0.0f) return invalid_transform("scale must be positive");
        return PropertyTarget{nullptr, &t.scale};
      }
      if (param.kind == ClipParamKind::Opacity) {
        if (*s < 0.0f || *s > 1.0f) return invalid_transform("opacity must be in 0..=1");
        return PropertyTarget{nullptr, &t.opacity};
      }
      return PropertyTarget{nullptr, &t.rotation};
    }
    default:
      return invalid_parameter("parameter is not a clip transform property");
  }
}

}  // namespace

void AnimatedTransform::set_sample_at(int64_t tick, const TransformSample& s) {
  write_at(position, tick, Vec2{s.position_x, s.position_y});
  write_at(anchor_point, tick, Vec2{s.anchor_x, s.anchor_y});
  write_at(scale, tick, s.scale);
  write_at(rotation, tick, s.rotation);
  write_at(opacity, tick, s.opacity);
}

ProjectResult<void> AnimatedTransform::set_property_constant(const ClipParam& param, const ParamValue& value) {
  auto target = check_property(*this, param, value);
  if (!target) return project_error(target.error());
  if (target->vec2) {
    target->vec2->set_constant(std::get<Vec2>(value));
  } else {
    target->scalar->set_constant(std::get<float>(value));
  }
  return {};
}

ProjectResult<void> AnimatedTransform::set_property_keyframe(const ClipParam& param, int64_t tick,
                                                             const ParamValue& value, const Easing& easing) {
  if (auto r = easing.validate(); !r) return r;
  auto target = check_property(*this, param, value);
  if (!target) return project_error(target.error());
  if (target->vec2) {
    target->vec2->set_keyframe(tick, std::get<Vec2>(value), easing);
  } else {
    target->scalar->set_keyframe(tick, std::get<float>(value), easing);
  }
  return {};
}

ProjectResult<void> AnimatedTransform::remove_property_keyframe(const ClipParam& param, int64_t tick) {
  bool removed = false;
  switch (param.kind) {
    case ClipParamKind::Position: removed = position.remove_keyframe(tick); break;
    case ClipParamKind::AnchorPoint: removed = anchor_point.remove_keyframe(tick); break;
    case ClipParamKind::Scale: removed = scale.remove_keyframe(tick); break;
    case ClipParamKind::Rotation: removed = rotation.remove_keyframe(tick); break;
    case ClipParamKind::Opacity: removed = opacity.remove_keyframe(tick); break;
    default: return invalid_parameter("parameter is not a clip transform property");
  }
  if (!removed)
    return invalid_parameter("no " + debug_string(param) + " keyframe at tick " + std::to_string(tick));
  return {};
}

ProjectResult<void> CropRect::validate() const {
  for (float c : {x, y, w, h})
    if (!std::isfinite(c)) return invalid_parameter("crop: non-finite component");
  const float min_side = 0.01f;
  if (w < min_side || h < min_side)
    return invalid_parameter("crop: kept region must be at least " + format_f32(min_side) + " per axis");
  // A region set from its edges can end a hair past the frame through the
  // rounding of its numbers alone; that still lies inside it.
  const float low = -kRoundingSlack, high = 1.0f + kRoundingSlack;
  if (x < low || y < low || x + w > high || y + h > high)
    return invalid_parameter("crop: kept region must lie inside the frame");
  return {};
}

namespace {

// The 32-bit side from `origin` nearest to `side`; when rounding alone
// (no more than the slack) would end it past the frame, the widest side that
// ends inside it, unless that is narrower than `least`.
float kept_side(float origin, double side, float least) {
  float out = static_cast<float>(std::isnan(side) ? least : std::max(side, static_cast<double>(least)));
  if (!(origin + out > 1.0f) || static_cast<double>(origin) + out > 1.0 + CropRect::kRoundingSlack) return out;
  float fit = static_cast<float>(1.0 - static_cast<double>(origin));
  while (fit > 0.0f && origin + fit > 1.0f) fit = std::nextafter(fit, 0.0f);
  return fit >= least ? fit : out;
}

// To the nearest millionth, and never negative zero.
double to_millionth(double v) { return std::round(v * 1e6) / 1e6 + 0.0; }

}  // namespace

CropRect CropRect::from_edges(double left, double top, double right, double bottom, double min_side) {
  const auto least = static_cast<float>(min_side);
  CropRect r;
  r.x = static_cast<float>(left);
  r.y = static_cast<float>(top);
  r.w = kept_side(r.x, 1.0 - left - right, least);
  r.h = kept_side(r.y, 1.0 - top - bottom, least);
  return r;
}

std::array<double, 4> CropRect::edges() const {
  const double l = x, t = y;
  return {to_millionth(l), to_millionth(t), to_millionth(1.0 - l - w), to_millionth(1.0 - t - h)};
}

}  // namespace vantrel_models
