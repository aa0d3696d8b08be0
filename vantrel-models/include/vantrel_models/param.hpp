#pragma once
// Animatable values: easing curves, keyframes, the constant-or-keyframed Param,
// a clip's animated transform and its evaluated sample, the address of an
// animatable clip property, and the crop rectangle. Evaluation is a pure
// function of its arguments and allocates nothing, so copies may be evaluated
// on any thread.

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <vantrel_models/error.hpp>

namespace vantrel_models {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Vec2&) const = default;
};

enum class EasingKind : uint8_t { linear, ease_in, ease_out, ease_in_out, bezier };

// The easing of the segment that starts at a keyframe. `points` (x1, y1, x2,
// y2) are the inner control points of a cubic Bézier and are used only by the
// bezier kind.
struct Easing {
  EasingKind kind = EasingKind::linear;
  std::array<float, 4> points{};

  static Easing linear() { return {}; }
  static Easing ease_in() { return {EasingKind::ease_in, {}}; }
  static Easing ease_out() { return {EasingKind::ease_out, {}}; }
  static Easing ease_in_out() { return {EasingKind::ease_in_out, {}}; }
  static Easing bezier(float x1, float y1, float x2, float y2) {
    return {EasingKind::bezier, {x1, y1, x2, y2}};
  }

  // The eased fraction of u (not clamped).
  float apply(float u) const noexcept;
  // The integral of the eased fraction from 0 to u, u clamped into 0..1.
  float integral(float u) const noexcept;
  // Bézier control points must be finite and x1, x2 within 0..=1.
  ProjectResult<void> validate() const;

  bool operator==(const Easing& o) const noexcept {
    return kind == o.kind && (kind != EasingKind::bezier || points == o.points);
  }
};

// The y of the cubic Bézier through (0,0), (x1,y1), (x2,y2), (1,1) at x = u.
float cubic_bezier_solve(float u, float x1, float y1, float x2, float y2) noexcept;

template <class T>
struct Keyframe {
  int64_t t = 0;
  T v{};
  Easing e;
  bool operator==(const Keyframe&) const = default;
};

// A constant value or a list of keyframes with strictly increasing ticks.
// The unit of the ticks is the owner's: clip-local frames for transforms,
// volumes and effect parameters, thousandths of the clip for speed curves.
template <class T>
struct Param {
  using Keyframes = std::vector<Keyframe<T>>;
  std::variant<T, Keyframes> form;

  static Param constant(T value) { return Param{std::variant<T, Keyframes>(std::in_place_index<0>, value)}; }
  static Param keyframed(Keyframes kf) {
    return Param{std::variant<T, Keyframes>(std::in_place_index<1>, std::move(kf))};
  }

  bool is_constant() const noexcept { return form.index() == 0; }
  // The constant value, or nullptr when keyframed.
  const T* constant_value() const noexcept { return std::get_if<0>(&form); }
  // The keyframes, or nullptr when constant.
  const Keyframes* keyframes() const noexcept { return std::get_if<1>(&form); }
  Keyframes* keyframes() noexcept { return std::get_if<1>(&form); }

  // The value at a (fractional) tick. A keyframed Param with no keyframes,
  // which only a file can hold, evaluates to T{}; a NaN tick gives the first
  // keyframe's value.
  T value_at(double tick) const noexcept;
  void set_constant(T value);
  // Adds a keyframe, or replaces value and easing of the one at `tick`.
  void set_keyframe(int64_t tick, T value, Easing easing);
  // True when a keyframe at exactly `tick` was removed; removing the last one
  // leaves a constant holding its value.
  bool remove_keyframe(int64_t tick);
  // A keyframed form needs keyframes, strictly increasing ticks, valid easings.
  ProjectResult<void> validate() const;

  bool operator==(const Param&) const = default;
};

using ScalarParam = Param<float>;
using Vec2Param = Param<Vec2>;

extern template struct Param<float>;
extern template struct Param<Vec2>;

// The transform evaluated at one tick.
struct TransformSample {
  float position_x = 0.0f;
  float position_y = 0.0f;
  float anchor_x = 0.5f;
  float anchor_y = 0.5f;
  float scale = 1.0f;
  float rotation = 0.0f;
  float opacity = 1.0f;

  // All components finite, scale above 0, opacity within 0..=1.
  ProjectResult<void> validate() const;
  bool operator==(const TransformSample&) const = default;
};

// Which components of a TransformSample an edit sets.
struct TransformFields {
  bool position_x = true;
  bool position_y = true;
  bool anchor_x = true;
  bool anchor_y = true;
  bool scale = true;
  bool rotation = true;
  bool opacity = true;

  static TransformFields all() { return {}; }
  static TransformFields none() { return {false, false, false, false, false, false, false}; }
  bool operator==(const TransformFields&) const = default;
};

enum class ClipParamKind : uint8_t { Position, AnchorPoint, Scale, Rotation, Opacity, Speed, Volume, Effect };

// The address of one animatable clip property. For Effect, `effect` indexes
// the clip's effect list and `param` the catalogue parameters of that effect.
struct ClipParam {
  ClipParamKind kind = ClipParamKind::Position;
  uint32_t effect = 0;
  uint32_t param = 0;

  static ClipParam position() { return {ClipParamKind::Position, 0, 0}; }
  static ClipParam anchor_point() { return {ClipParamKind::AnchorPoint, 0, 0}; }
  static ClipParam scale() { return {ClipParamKind::Scale, 0, 0}; }
  static ClipParam rotation() { return {ClipParamKind::Rotation, 0, 0}; }
  static ClipParam opacity() { return {ClipParamKind::Opacity, 0, 0}; }
  static ClipParam speed() { return {ClipParamKind::Speed, 0, 0}; }
  static ClipParam volume() { return {ClipParamKind::Volume, 0, 0}; }
  static ClipParam effect_param(uint32_t effect, uint32_t param) { return {ClipParamKind::Effect, effect, param}; }

  bool operator==(const ClipParam& o) const noexcept {
    return kind == o.kind && (kind != ClipParamKind::Effect || (effect == o.effect && param == o.param));
  }
};

// "Scale", "AnchorPoint", "Effect { effect: 1, param: 0 }".
std::string debug_string(const ClipParam& param);

// A value supplied by an edit: a scalar or a 2-vector.
using ParamValue = std::variant<float, Vec2>;

// A clip's placement: five animated properties.
struct AnimatedTransform {
  Vec2Param position = Vec2Param::constant({0.0f, 0.0f});
  Vec2Param anchor_point = Vec2Param::constant({0.5f, 0.5f});
  ScalarParam scale = ScalarParam::constant(1.0f);
  ScalarParam rotation = ScalarParam::constant(0.0f);
  ScalarParam opacity = ScalarParam::constant(1.0f);

  TransformSample sample_at_tick(int64_t tick) const noexcept;
  TransformSample sample(double tick) const noexcept;
  // Every property becomes a constant holding the sample; keyframes dropped.
  void set_sample(const TransformSample& sample);
  // The fields given take the sample's values and hold them over the whole
  // clip; the others keep their values and keyframes. A property set whole
  // becomes a constant; one half of a keyframed position or anchor is set in
  // every keyframe, so the other half keeps its animation.
  void set_fields(const TransformSample& sample, const TransformFields& fields);
  // Constants are replaced; keyframed properties get a linear keyframe at tick.
  void set_sample_at(int64_t tick, const TransformSample& sample);
  ProjectResult<void> set_property_constant(const ClipParam& param, const ParamValue& value);
  ProjectResult<void> set_property_keyframe(const ClipParam& param, int64_t tick, const ParamValue& value,
                                            const Easing& easing);
  ProjectResult<void> remove_property_keyframe(const ClipParam& param, int64_t tick);

  bool operator==(const AnimatedTransform&) const = default;
};

// The kept region of a picture, as fractions of the frame.
struct CropRect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 1.0f;
  float h = 1.0f;

  // How far past an edge of the frame a region may end and still count as
  // inside it: what the 32-bit rounding of its four numbers can add, far
  // below a pixel of any picture.
  static constexpr float kRoundingSlack = 1e-6f;

  // Refuses a region that is not finite, narrower than 0.01 on an axis, or
  // outside the frame by more than rounding (`kRoundingSlack`).
  ProjectResult<void> validate() const;
  // The region left when `left`, `top`, `right` and `bottom` (fractions of
  // the frame) are cut off its edges, each side at least `min_side` (a side
  // that is not a number is `min_side`). Worked out in 64-bit floats; a side
  // that rounding alone would end past the frame ends at its edge, so a
  // region inside the frame is inside it as stored.
  static CropRect from_edges(double left, double top, double right, double bottom, double min_side = 0.0);
  // The fractions cut off the left, top, right and bottom edges, each to the
  // nearest millionth of the frame: the edges as they were set, without the
  // rounding of the stored numbers (building the region again from them
  // gives the same region).
  std::array<double, 4> edges() const;
  bool operator==(const CropRect&) const = default;
};

}  // namespace vantrel_models
