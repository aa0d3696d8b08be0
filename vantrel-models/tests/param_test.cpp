/*
 * Checks how animated parameters, clip transforms and crop rectangles are evaluated, edited and
 * validated. A parameter is either a constant or a list of keyframes, and the cases follow it
 * between those two states: the first key set replaces the constant, and removing the last key
 * leaves a constant again. Transform tests build on this by writing whole samples at a tick and
 * reading them back. Validation tests compare exact error texts, and several inputs break two
 * rules at once to pin which one is reported first. Crop tests turn edge insets into a stored
 * float rectangle and back, where rounding must not build up.
 */
#include <vantrel_models/param.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantrel_models {
namespace {

// NaN fails ordered comparisons, so a range check alone may let it through; the validation cases
// below expect a separate non-finite message for it.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The values run from 0 to 1 over ticks 0 to 10, so the value at tick t is the eased fraction of
// t/10 itself.
ScalarParam two_keys(Easing first) {
  return ScalarParam::keyframed({{0, 0.0f, first}, {10, 1.0f, Easing::ease_in()}});
}

TEST(Easing, MidpointOfEachCurve) {
  // The easing of the second keyframe plays no part.
  const std::pair<Easing, float> cases[] = {
      {Easing::linear(), 0.5f},
      {Easing::ease_in(), 0.25f},
      {Easing::ease_out(), 0.75f},
      {Easing::ease_in_out(), 0.5f},
  };
  // Tick 5 is the fraction 0.5: ease_in gives 0.5 * 0.5 = 0.25 and ease_out mirrors it to 0.75. If
  // the second key's ease_in were used instead, the linear row would give 0.25.
  for (const auto& [easing, expected] : cases) EXPECT_FLOAT_EQ(two_keys(easing).value_at(5.0), expected);
}

TEST(Easing, BezierSolverEndsAndIdentity) {
  // Fractions at or beyond either end must give exactly 0 or 1, hence the exact comparisons; -2
  // and 3 stand for overshooting input.
  EXPECT_EQ(cubic_bezier_solve(0.0f, 0.3f, 0.1f, 0.7f, 0.9f), 0.0f);
  EXPECT_EQ(cubic_bezier_solve(-2.0f, 0.3f, 0.1f, 0.7f, 0.9f), 0.0f);
  EXPECT_EQ(cubic_bezier_solve(1.0f, 0.3f, 0.1f, 0.7f, 0.9f), 1.0f);
  EXPECT_EQ(cubic_bezier_solve(3.0f, 0.3f, 0.1f, 0.7f, 0.9f), 1.0f);
  // With control points (0,0) and (1,1), x and y follow the same polynomial, so the result should
  // equal u, and the tolerance bounds how far the solver may stop from the root.
  for (float u : {0.01f, 0.25f, 0.5f, 0.8f, 0.99f}) EXPECT_NEAR(cubic_bezier_solve(u, 0, 0, 1, 1), u, 1e-4f);
  // A standard ease curve is below the diagonal early and above it late.
  EXPECT_LT(cubic_bezier_solve(0.2f, 0.42f, 0.0f, 0.58f, 1.0f), 0.2f);
  EXPECT_GT(cubic_bezier_solve(0.8f, 0.42f, 0.0f, 0.58f, 1.0f), 0.8f);
  // A flat start (x'(s) ~ 0) still converges by bisection.
  EXPECT_NEAR(cubic_bezier_solve(0.5f, 0.0f, 0.0f, 1.0f, 1.0f), 0.5f, 1e-3f);
}

TEST(Easing, Validation) {
  // The third row breaks both rules, x of 1.5 and a NaN y, and expects the non-finite text, so
  // finiteness is tested before range.
  const std::pair<Easing, const char*> cases[] = {
      {Easing::bezier(1.5f, 0, 0.5f, 1), "invalid parameter: bezier easing x control points must be in 0..=1"},
      {Easing::bezier(0.5f, 0, -0.1f, 1), "invalid parameter: bezier easing x control points must be in 0..=1"},
      {Easing::bezier(1.5f, 0, 0.5f, kNaN), "invalid parameter: bezier easing has non-finite control point"},
      {Easing::bezier(0.5f, kInf, 0.5f, 1), "invalid parameter: bezier easing has non-finite control point"},
  };
  for (const auto& [easing, text] : cases) {
    auto r = easing.validate();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), text);
  }
  // Only x is limited, and its bounds 0 and 1 are included. Keeping x there makes x(s)
  // non-decreasing, so a fraction maps to one point on the curve; y may leave the range to
  // overshoot.
  EXPECT_TRUE(Easing::bezier(0, -0.5f, 1, 2.0f).validate().ok());
  EXPECT_TRUE(Easing::ease_in_out().validate().ok());
}

TEST(Param, EvaluationOutsideOnAndBetweenKeyframes) {
  auto single = ScalarParam::keyframed({{5, 3.0f, Easing::ease_in()}});
  // With one key there is no span to interpolate, so its value holds before, on and after its
  // tick.
  for (double t : {-100.0, 5.0, 6.0, 1e9}) EXPECT_EQ(single.value_at(t), 3.0f);

  // Outside the list the nearest end value holds, without extrapolation: 1 before tick 0 and 2
  // after tick 20.
  auto p = ScalarParam::keyframed({{0, 1.0f, Easing::ease_in()}, {10, 5.0f, Easing::ease_out()}, {20, 2.0f, Easing::linear()}});
  EXPECT_EQ(p.value_at(-1.0), 1.0f);
  EXPECT_EQ(p.value_at(10.0), 5.0f);  // inner keyframe: its own value for every easing
  EXPECT_EQ(p.value_at(25.0), 2.0f);
  // Tick 2.5 is a quarter of the first span; ease_in gives 0.25 * 0.25 = 0.0625, so the value is 1
  // + 4 * 0.0625 = 1.25.
  EXPECT_FLOAT_EQ(p.value_at(2.5), 1.0f + 4.0f * 0.0625f);
  // A NaN tick compares false with every key's tick, yet must still yield a defined value, here
  // that of the first key.
  EXPECT_EQ(p.value_at(std::numeric_limits<double>::quiet_NaN()), 1.0f);

  // Both components share one eased fraction: 0.5 at tick 5 gives (5, 10).
  auto v = Vec2Param::keyframed({{0, {0, 0}, Easing::linear()}, {10, {10, 20}, Easing::linear()}});
  EXPECT_EQ(v.value_at(5.0), (Vec2{5, 10}));
}

TEST(Param, FileShapedListsEvaluateSafely) {
  // An empty list or ticks that do not increase can only come from a file;
  // evaluation stays inside the list.
  EXPECT_EQ(ScalarParam::keyframed({}).value_at(3.0), 0.0f);
  // The values span 1 to 4, so a result outside that range would mean extrapolation or a read
  // outside the list. A NaN result fails the check too, since both comparisons are then false.
  auto unsorted = ScalarParam::keyframed({{0, 1.0f, {}}, {20, 2.0f, {}}, {10, 3.0f, {}}, {30, 4.0f, {}}});
  for (double t = -5; t < 40; t += 0.5) {
    const float v = unsorted.value_at(t);
    EXPECT_TRUE(v >= 1.0f && v <= 4.0f) << t;
  }
  // Two keys on tick 10 form a span of zero length, and dividing by it would give NaN or infinity.
  // Which of the two values wins is left open.
  auto duplicate = ScalarParam::keyframed({{0, 1.0f, {}}, {10, 2.0f, {}}, {10, 3.0f, {}}, {20, 4.0f, {}}});
  EXPECT_TRUE(std::isfinite(duplicate.value_at(10.0)));
}

TEST(Param, SetAndRemoveKeyframes) {
  auto p = ScalarParam::constant(7.0f);
  // The first key turns the constant into a list of one, so 2 applies at every tick and the 7 is
  // gone.
  p.set_keyframe(10, 2.0f, Easing::ease_in());
  ASSERT_FALSE(p.is_constant());
  EXPECT_EQ(p.keyframes()->size(), 1u);
  EXPECT_EQ(p.value_at(0.0), 2.0f);  // the former constant is not kept

  // Keys arrive in the order 10, 0, 20, and setting tick 10 again overwrites its value and easing.
  // Index 1 being tick 10 shows that insertion keeps the list sorted, which validate() requires.
  p.set_keyframe(0, 1.0f, Easing::linear());
  p.set_keyframe(20, 3.0f, Easing::linear());
  p.set_keyframe(10, 5.0f, Easing::ease_out());  // replace
  ASSERT_EQ(p.keyframes()->size(), 3u);
  EXPECT_EQ((*p.keyframes())[1], (Keyframe<float>{10, 5.0f, Easing::ease_out()}));
  EXPECT_TRUE(p.validate().ok());

  // Removal needs an exact tick; a miss returns false.
  EXPECT_FALSE(p.remove_keyframe(11));
  EXPECT_TRUE(p.remove_keyframe(0));
  EXPECT_TRUE(p.remove_keyframe(20));
  // Removing the last key must not leave an empty list, which validate() refuses. The parameter
  // becomes a constant with that key's value, 5, and a further removal finds nothing.
  EXPECT_TRUE(p.remove_keyframe(10));
  ASSERT_TRUE(p.is_constant());
  EXPECT_EQ(*p.constant_value(), 5.0f);
  EXPECT_FALSE(p.remove_keyframe(10));
}

TEST(Param, Validation) {
  // Equal ticks count as unsorted. The third row has both falling ticks and a bad easing and
  // reports the ticks, while the fourth has rising ticks and so reaches the easing check.
  const std::pair<ScalarParam, const char*> cases[] = {
      {ScalarParam::keyframed({}), "invalid parameter: keyframed param with no keyframes"},
      {ScalarParam::keyframed({{5, 0, {}}, {5, 1, {}}}), "invalid parameter: keyframes must be strictly sorted by tick"},
      {ScalarParam::keyframed({{5, 0, {}}, {3, 1, Easing::bezier(2, 0, 0, 0)}}),
       "invalid parameter: keyframes must be strictly sorted by tick"},
      {ScalarParam::keyframed({{1, 0, {}}, {3, 1, Easing::bezier(2, 0, 0, 0)}}),
       "invalid parameter: bezier easing x control points must be in 0..=1"},
  };
  for (const auto& [p, text] : cases) {
    auto r = p.validate();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), text);
  }
  EXPECT_TRUE(ScalarParam::constant(kNaN).validate().ok());  // values are the owner's business
}

// A keyframe already at the tick keeps its easing, a new one is linear.
TEST(AnimatedTransform, SampleAtKeepsConstantsAndKeysKeyframed) {
  AnimatedTransform t;
  t.scale.set_keyframe(0, 1.0f, Easing::ease_in());
  t.scale.set_keyframe(20, 2.0f, Easing::bezier(0.1f, 0.2f, 0.3f, 0.4f));
  t.rotation.set_keyframe(20, 10.0f, Easing::ease_out());
  // Scale and rotation already have keys at tick 20, so only their values change and their easings
  // stay. Position has no keys, so its constant is replaced instead of a key being added.
  t.set_sample_at(20, TransformSample{1, 2, 0.1f, 0.2f, 3.0f, 45.0f, 0.5f});
  ASSERT_EQ(t.scale.keyframes()->size(), 2u);
  EXPECT_EQ((*t.scale.keyframes())[1], (Keyframe<float>{20, 3.0f, Easing::bezier(0.1f, 0.2f, 0.3f, 0.4f)}));
  EXPECT_EQ((*t.rotation.keyframes())[0], (Keyframe<float>{20, 45.0f, Easing::ease_out()}));
  EXPECT_TRUE(t.position.is_constant());
  EXPECT_EQ(t.sample_at_tick(20), (TransformSample{1, 2, 0.1f, 0.2f, 3.0f, 45.0f, 0.5f}));
  // Before this call scale runs from 1 to 3 with ease_in, so tick 10 gives 1 + 2 * 0.25 = 1.5. The
  // sample's 1 differs, so a linear key goes in between the two existing ones.
  t.set_sample_at(10, TransformSample{});
  ASSERT_EQ(t.scale.keyframes()->size(), 3u);
  EXPECT_EQ((*t.scale.keyframes())[1], (Keyframe<float>{10, 1.0f, Easing::linear()}));
  EXPECT_EQ((*t.scale.keyframes())[0].e, Easing::ease_in());

  // Without a tick the sample replaces the whole animation, keys included.
  t.set_sample(TransformSample{});
  EXPECT_TRUE(t.scale.is_constant());
  EXPECT_EQ(t, AnimatedTransform{});
}

// A sample written at a tick keys only the properties whose value it
// changes there: one that already has it (between two eased keys, on a key,
// before the first key or after the last) keeps its keys and its curve, as
// every tick of the clip shows; one whose value changes gets its key.
TEST(AnimatedTransform, SampleAtKeysOnlyWhatItChanges) {
  const auto eased = [] {
    AnimatedTransform t;
    t.scale.set_keyframe(0, 1.0f, Easing::ease_in_out());
    t.scale.set_keyframe(30, 2.0f, Easing::ease_in());
    t.position.set_keyframe(0, Vec2{0, 0}, Easing::ease_out());
    t.position.set_keyframe(30, Vec2{100, -50}, Easing::linear());
    return t;
  };
  // Ticks 0 and 30 lie on keys, 45 lies past the last one, and the others fall between them, where
  // the evaluated values come from the easing curves.
  for (const int64_t tick : {0, 1, 7, 13, 15, 22, 29, 30, 45}) {
    SCOPED_TRACE(tick);
    const AnimatedTransform before = eased();
    AnimatedTransform t = before;
    // The sample is read from the transform itself, so writing it back compares equal only if the
    // setter evaluates the curve the same way as the reader.
    TransformSample s = t.sample_at_tick(tick);
    // Nothing changed: nothing keyed.
    t.set_sample_at(tick, s);
    EXPECT_EQ(t, before);
    // Position X typed: position keyed there, scale left on its curve.
    s.position_x += 12.5f;
    t.set_sample_at(tick, s);
    EXPECT_EQ(t.scale, before.scale);
    // Checking the edited tick alone would not do: a key with the right value inserted mid-curve
    // restarts the easing on both sides and shifts the neighbouring ticks.
    for (int64_t at = 0; at <= 45; ++at) EXPECT_EQ(t.sample_at_tick(at).scale, before.sample_at_tick(at).scale);
    EXPECT_FLOAT_EQ(t.sample_at_tick(tick).position_x, s.position_x);
    EXPECT_FLOAT_EQ(t.sample_at_tick(tick).position_y, s.position_y);
    // Scale changed: scale keyed too.
    s.scale *= 1.5f;
    t.set_sample_at(tick, s);
    EXPECT_FLOAT_EQ(t.sample_at_tick(tick).scale, s.scale);
  }
}

TEST(AnimatedTransform, PropertySettersCheckKindAndRange) {
  struct Case {
    ClipParam param;
    ParamValue value;
    const char* error;  // nullptr: accepted
  };
  // The kind of value must match the property. Scale excludes 0, while opacity includes both 0 and
  // 1, and the last three rows are refused for the parameter itself, whatever the value.
  const Case cases[] = {
      {ClipParam::anchor_point(), Vec2{kNaN, 0}, "invalid transform: non-finite anchor"},
      {ClipParam::position(), Vec2{kNaN, 0}, "invalid transform: non-finite component"},
      {ClipParam::position(), 1.0f, "invalid parameter: expected a vec2 value, got a scalar"},
      {ClipParam::scale(), Vec2{1, 1}, "invalid parameter: expected a scalar value, got a vec2"},
      {ClipParam::scale(), 0.0f, "invalid transform: scale must be positive"},
      {ClipParam::scale(), kInf, "invalid transform: non-finite component"},
      {ClipParam::rotation(), -720.0f, nullptr},
      {ClipParam::opacity(), 0.0f, nullptr},
      {ClipParam::opacity(), 1.0f, nullptr},
      {ClipParam::opacity(), 1.0001f, "invalid transform: opacity must be in 0..=1"},
      {ClipParam::volume(), 1.0f, "invalid parameter: parameter is not a clip transform property"},
      {ClipParam::speed(), 1.0f, "invalid parameter: parameter is not a clip transform property"},
      {ClipParam::effect_param(0, 0), 1.0f, "invalid parameter: parameter is not a clip transform property"},
  };
  for (const auto& c : cases) {
    AnimatedTransform t;
    // Both setters run on one transform and must give the same verdict and text.
    auto r = t.set_property_constant(c.param, c.value);
    auto k = t.set_property_keyframe(c.param, 3, c.value, Easing::linear());
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().to_string(), c.error) << debug_string(c.param);
      ASSERT_FALSE(k.ok());
      EXPECT_EQ(k.error().to_string(), c.error);
      // A refusal must leave no trace, neither a changed value nor a constant turned into a list.
      EXPECT_EQ(t, AnimatedTransform{});
    } else {
      EXPECT_TRUE(r.ok() && k.ok()) << debug_string(c.param);
    }
  }
}

TEST(AnimatedTransform, KeyframeSetterReportsEasingFirstAndRemoveNamesParam) {
  AnimatedTransform t;
  // Both arguments are invalid, the easing with x of 3 and the scale of 0; the easing error is the
  // one expected.
  auto r = t.set_property_keyframe(ClipParam::scale(), 0, 0.0f, Easing::bezier(3, 0, 0, 0));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "invalid parameter: bezier easing x control points must be in 0..=1");

  // Scale is still constant here, so there is no key to remove, and the error names both the
  // parameter and the tick.
  auto missing = t.remove_property_keyframe(ClipParam::scale(), 12);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string(), "invalid parameter: no Scale keyframe at tick 12");
  ASSERT_TRUE(t.set_property_keyframe(ClipParam::scale(), 12, 2.0f, Easing::linear()).ok());
  ASSERT_TRUE(t.remove_property_keyframe(ClipParam::scale(), 12).ok());
  EXPECT_EQ(*t.scale.constant_value(), 2.0f);
  EXPECT_EQ(debug_string(ClipParam::effect_param(1, 0)), "Effect { effect: 1, param: 0 }");
  EXPECT_EQ(debug_string(ClipParam::anchor_point()), "AnchorPoint");
}

TEST(TransformSample, ValidationOrder) {
  TransformSample s;
  // Faults are set together and cleared one by one to show the order: finiteness first, then
  // scale, then opacity.
  s.scale = 0;
  s.opacity = kNaN;
  EXPECT_EQ(s.validate().error().to_string(), "invalid transform: non-finite component");
  s.opacity = 2;
  EXPECT_EQ(s.validate().error().to_string(), "invalid transform: scale must be positive");
  s.scale = 1;
  EXPECT_EQ(s.validate().error().to_string(), "invalid transform: opacity must be in 0..=1");
  s.opacity = 1;
  // Rotation and position have no range limit; they need only be finite.
  s.rotation = -1e6f;
  s.position_x = -1e6f;
  EXPECT_TRUE(s.validate().ok());
}

TEST(CropRect, Validation) {
  // Rows are x, y, width and height. The sum 0.17000002 + 0.83000004 passes 1 by about 6e-8 and is
  // accepted, while an excess of 1e-5 is refused, so the tolerance lies between float noise and a
  // visible overhang. The NaN row is also too narrow, yet reports the NaN.
  const std::pair<CropRect, const char*> cases[] = {
      {{0, 0, 1, 1}, nullptr},
      {{0.5f, 0, 0.5f, 1}, nullptr},
      {{0, 0, 0.01f, 0.01f}, nullptr},
      {{0.5f, 0, 0.51f, 1}, "invalid parameter: crop: kept region must lie inside the frame"},
      {{-0.1f, 0, 0.5f, 1}, "invalid parameter: crop: kept region must lie inside the frame"},
      {{0, 0, 0.005f, 1}, "invalid parameter: crop: kept region must be at least 0.01 per axis"},
      {{0, kNaN, 0.005f, 1}, "invalid parameter: crop: non-finite component"},
      // Ends past the frame through rounding alone: inside it.
      {{0.17000002f, 0, 0.83000004f, 1}, nullptr},
      {{0.25f, 0.1f, 0.75000006f, 0.90000004f}, nullptr},
      {{-1e-7f, 0, 1, 1}, nullptr},
      // Past it by more than rounding.
      {{0.25f, 0, 0.75001f, 1}, "invalid parameter: crop: kept region must lie inside the frame"},
      {{0, -1e-5f, 1, 1}, "invalid parameter: crop: kept region must lie inside the frame"},
  };
  for (const auto& [crop, text] : cases) {
    auto r = crop.validate();
    if (text) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().to_string(), text);
    } else {
      EXPECT_TRUE(r.ok());
    }
  }
}

// The region between four edges and the edges read back from it.
TEST(CropRect, FromEdges) {
  // The edges are insets from left, top, right and bottom: 0.1 and 0.3 leave a width of 1 - 0.1 -
  // 0.3 = 0.6. Insets of 0.6 and 0.5 would leave -0.1, so the width is raised to min_side, as it
  // is for a NaN inset.
  struct Case {
    std::array<double, 4> edges;
    double min_side;
    CropRect out;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0.01, {0, 0, 1, 1}},
      {{0.1, 0.2, 0.3, 0.4}, 0.01, {0.1f, 0.2f, 0.6f, 0.4f}},
      {{0.6, 0, 0.5, 0}, 0.01, {0.6f, 0, 0.01f, 1}},
      {{0, 0, kNaN, 0}, 0.01, {0, 0, 0.01f, 1}},
      {{0.6, 0, 0.5, 0}, 0, {0.6f, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    const CropRect r = CropRect::from_edges(c.edges[0], c.edges[1], c.edges[2], c.edges[3], c.min_side);
    EXPECT_FLOAT_EQ(r.x, c.out.x);
    EXPECT_FLOAT_EQ(r.y, c.out.y);
    EXPECT_FLOAT_EQ(r.w, c.out.w);
    EXPECT_FLOAT_EQ(r.h, c.out.h);
  }
  // The exact comparison shows that edges() rounds float noise away: the right inset comes to
  // about -6e-8 and reads as 0, and the bottom one to about 0.04999995 and reads as 0.05.
  const std::array<double, 4> read = CropRect{0.17000002f, 0.25f, 0.83000004f, 0.70000005f}.edges();
  EXPECT_EQ(read, (std::array<double, 4>{0.17, 0.25, 0, 0.05}));
}

// Each edge set in turn to every whole percent from 0 to 49, from the edges
// read back off the region before: every region lies inside the frame as
// stored, and every edge reads back as set.
TEST(CropRect, EdgesSetOneAfterAnotherStayAsSet) {
  CropRect r;
  std::array<double, 4> want{0, 0, 0, 0};
  for (std::size_t edge = 0; edge < 4; ++edge) {
    for (int percent = 0; percent <= 49; ++percent) {
      // Each step starts from the edges read back, not from the wanted ones, so an error in one
      // round trip would carry into the next and fail the comparison there.
      std::array<double, 4> e = r.edges();
      ASSERT_EQ(e, want) << "edge " << edge << " at " << percent;
      e[edge] = percent / 100.0;
      want[edge] = percent / 100.0;
      r = CropRect::from_edges(e[0], e[1], e[2], e[3], 0.01);
      ASSERT_TRUE(r.validate().ok()) << "edge " << edge << " at " << percent;
      // This is stricter than validate(), which lets a side end slightly past the frame. Opposite
      // insets of at most 0.49 leave at least 0.02, so the 0.01 minimum does not interfere.
      ASSERT_LE(r.x + r.w, 1.0f);
      ASSERT_LE(r.y + r.h, 1.0f);
    }
  }
  EXPECT_EQ(r.edges(), (std::array<double, 4>{0.49, 0.49, 0.49, 0.49}));
}

}  // namespace
}  // namespace vantrel_models
