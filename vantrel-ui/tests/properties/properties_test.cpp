/*
 * Checks the values an inspector shows for a clip: sampled transform and volume, keyframe rows and
 * ticks, speed samples and effect entries. ClipRow inputs carry absolute ticks and go through
 * transform_at and volume_at, while vantrel_models parameters count their keys from zero and are
 * shifted by a start when turned into rows. The tests share no state; clip_at and key build fresh
 * inputs for each.
 */
#include "vantrel_ui/properties/properties.hpp"

#include <gtest/gtest.h>

using namespace vantrel_ui::properties;
using vantrel_ui::timeline::KeyframeRow;
namespace vm = vantrel_models;

namespace {
// The clip covers start up to but not including start + duration, so clip_at(100, 10) ends on tick
// 109.
ClipRow clip_at(std::int32_t start, std::int32_t duration) {
  ClipRow c;
  c.id = "c";
  c.start = start;
  c.duration = duration;
  return c;
}
// Parameters with a single component leave y at 0. The easing belongs to the stretch from this key
// to the next one.
KeyframeRow key(std::int32_t tick, float x, float y = 0, std::int32_t easing = 0) {
  KeyframeRow r;
  r.tick = tick;
  r.x = x;
  r.y = y;
  r.easing = easing;
  return r;
}
}  // namespace

TEST(InspectorValues, TickIsClampedIntoTheClip) {
  ClipRow c = clip_at(100, 10);
  c.scale_keys = {key(100, 1.0f), key(109, 2.0f)};
  // The second key sits one tick past the clip's last. Clamped to 109 the ramp gives 0.9; a result
  // of 1.0 would mean that tick 110 had been reached.
  c.volume_keys = {key(100, 0.0f), key(110, 1.0f)};
  struct Case {
    std::int32_t tick;
    float scale;
  } cases[] = {{0, 1.0f}, {100, 1.0f}, {109, 2.0f}, {110, 2.0f}, {500, 2.0f}};
  for (const auto& k : cases) EXPECT_FLOAT_EQ(transform_at(c, k.tick).scale, k.scale) << k.tick;
  EXPECT_FLOAT_EQ(volume_at(c, 105), 0.5f);
  EXPECT_FLOAT_EQ(volume_at(c, 1000), 0.9f);  // last tick 109
  // Zero duration evaluates at the start.
  ClipRow z = clip_at(50, 0);
  // Without the clamp to the start, tick 55 would lie halfway between these keys and give 15.
  z.rotation_keys = {key(50, 10.0f), key(60, 20.0f)};
  EXPECT_FLOAT_EQ(transform_at(z, 55).rotation, 10.0f);
}

TEST(InspectorValues, ConstantsAndTwoComponentParameters) {
  ClipRow c = clip_at(0, 100);
  c.transform.opacity = 0.25f;
  c.transform.anchor_x = 0.1f;
  c.transform.anchor_y = 0.9f;
  // One row carries both components, x rising while y falls. Opacity and anchor have no keys here,
  // so their values come from the clip's constant transform.
  c.position_keys = {key(0, 0.0f, 1.0f), key(100, 1.0f, 0.0f)};
  const auto s = transform_at(c, 50);
  EXPECT_FLOAT_EQ(s.opacity, 0.25f);
  EXPECT_FLOAT_EQ(s.anchor_x, 0.1f);
  EXPECT_FLOAT_EQ(s.anchor_y, 0.9f);
  EXPECT_FLOAT_EQ(s.position_x, 0.5f);
  EXPECT_FLOAT_EQ(s.position_y, 0.5f);
}

TEST(InspectorValues, EasingIndexOutsideTheKnownOnesIsLinear) {
  // Index 0 is linear, and the other three must match it: a quarter of the way from 0 to 1 gives
  // 0.25.
  for (std::int32_t easing : {0, 5, -1, 99}) {
    ClipRow c = clip_at(0, 100);
    c.scale_keys = {key(0, 0.0f, 0, easing), key(100, 1.0f)};
    EXPECT_FLOAT_EQ(transform_at(c, 25).scale, 0.25f) << easing;
  }
  ClipRow c = clip_at(0, 100);
  c.scale_keys = {key(0, 0.0f, 0, 1), key(100, 1.0f)};  // ease in: slower start
  EXPECT_LT(transform_at(c, 25).scale, 0.25f);
}

// A curve the user shaped past its keyframes (a bezier easing whose control
// values lie outside 0..1) samples values the clip may not store: an opacity
// above 1, a scale at or below 0, a volume below 0. The inspector sends what
// it samples back with every edit at that tick, so it reads the values as
// they are drawn and heard, within what the clip stores.
TEST(InspectorValues, ACurvePastItsKeyframesSamplesWhatTheClipStores) {
  auto shaped = [](std::int32_t tick, float v, float y) {
    KeyframeRow r = key(tick, v, 0, 4);
    r.controls = {0.3f, 0.7f, y, y};  // x1, x2, y1, y2
    return r;
  };
  ClipRow c = clip_at(0, 100);
  c.opacity_keys = {shaped(0, 0.5f, 1.8f), key(100, 1.0f)};
  c.scale_keys = {shaped(0, 0.1f, -0.8f), key(100, 1.0f)};
  c.volume_keys = {shaped(0, 0.2f, -0.8f), key(100, 1.0f)};
  for (std::int64_t tick = 0; tick < 100; tick += 5) {
    SCOPED_TRACE(tick);
    const vm::TransformSample s = transform_at(c, tick);
    EXPECT_TRUE(s.validate().ok()) << s.validate().error().to_string();
    EXPECT_GE(volume_at(c, tick), 0.0f);
  }
  // Halfway, the bezier's progress is 0.75 * y + 0.125. With y = 1.8 that is 1.475, so opacity
  // would be 0.5 + 0.5 * 1.475 = 1.2375 and is held at 1. With y = -0.8 it is -0.475, which takes
  // scale to about -0.33 and volume to -0.18, held at 0.01 and 0.
  EXPECT_FLOAT_EQ(transform_at(c, 50).opacity, 1.0f);
  EXPECT_FLOAT_EQ(transform_at(c, 50).scale, 0.01f);
  EXPECT_FLOAT_EQ(volume_at(c, 50), 0.0f);
  // On the keyframe itself the curve has not left its range, so the stored value comes back
  // unchanged.
  EXPECT_FLOAT_EQ(transform_at(c, 0).opacity, 0.5f);
  EXPECT_FLOAT_EQ(transform_at(c, 0).scale, 0.1f);
}

TEST(KeyframeRows, RoundTripWithBezierControlOrder) {
  vm::ScalarParam p = vm::ScalarParam::keyframed(
      {{0, 1.0f, vm::Easing::bezier(0.1f, 0.2f, 0.3f, 0.4f)}, {30, 2.0f, vm::Easing::ease_out()}});
  const auto rows = scalar_keyframe_rows(p, 1000);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].tick, 1000);
  EXPECT_EQ(rows[0].easing, 4);
  // Easing::bezier takes x1, y1, x2, y2 while a row holds x1, x2, y1, y2, so the middle two change
  // places. Four different numbers make a missed swap show.
  EXPECT_EQ(rows[0].controls, (std::array<float, 4>{0.1f, 0.3f, 0.2f, 0.4f}));
  EXPECT_EQ(rows[1], key(1030, 2.0f, 0.0f, 2));
  // Rebuilt from the rows the parameter is the same, shifted by the start.
  const auto back = scalar_from_rows(rows, 0.0f);
  // The rows hold absolute ticks and scalar_from_rows keeps them, hence the + 1000 on one side
  // only.
  for (double t : {0.0, 7.0, 15.0, 29.0}) EXPECT_FLOAT_EQ(back.value_at(t + 1000), p.value_at(t)) << t;

  // A start close to the top of the 32-bit range: the shifted tick must still come out exact.
  const auto v = vec2_keyframe_rows(vm::Vec2Param::keyframed({{5, {1.0f, 2.0f}, vm::Easing::linear()}}), 2'147'483'000);
  EXPECT_EQ(v[0], key(2'147'483'005, 1.0f, 2.0f));
  EXPECT_TRUE(scalar_keyframe_rows(vm::ScalarParam::constant(1.0f), 0).empty());
}

TEST(KeyframeTicks, SortedOnceAndWithoutVolume) {
  ClipRow c = clip_at(0, 100);
  // Keys are given out of order, and tick 10 also appears in the scale keys, so the result has to
  // be both sorted and free of repeats.
  c.position_keys = {key(30, 0), key(10, 0)};
  c.scale_keys = {key(10, 1)};
  c.opacity_keys = {key(50, 1)};
  c.volume_keys = {key(70, 1)};
  EXPECT_EQ(keyframe_ticks(c), (std::vector<std::int64_t>{10, 30, 50}));
}

TEST(SpeedCurve, FortyNineSamplesAcrossTheClip) {
  vm::Clip clip;
  clip.speed_curve = vm::ScalarParam::keyframed({{0, 1.0f, vm::Easing::linear()}, {1000, 3.0f, vm::Easing::linear()}});
  const auto s = speed_curve_samples(clip);
  ASSERT_EQ(s.size(), 49u);
  EXPECT_FLOAT_EQ(s.front(), 1.0f);
  // 49 samples make 48 equal steps, which puts index 24 exactly at the middle: tick 500 of 1000,
  // where the speed is 2.
  EXPECT_FLOAT_EQ(s[24], 2.0f);
  EXPECT_FLOAT_EQ(s.back(), 3.0f);
}

TEST(EffectItems, CatalogueNamesValuesAndUnknownIds) {
  vm::EffectInstance blur;
  blur.effect_id = "gaussian_blur";
  const vm::EffectDef* def = vm::effect_def("gaussian_blur");
  ASSERT_NE(def, nullptr);
  ASSERT_FALSE(def->params.empty());
  // Only the first parameter is set, to its maximum; the loop below expects the others to fall
  // back to the catalogue's defaults.
  blur.params.emplace(std::string(def->params[0].id), vm::ScalarParam::constant(def->params[0].max));
  vm::EffectInstance odd;
  odd.effect_id = "made_up";
  const auto items = effect_items({blur, odd});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].label, "Gaussian Blur");
  ASSERT_EQ(items[0].params.size(), def->params.size());
  EXPECT_EQ(items[0].params[0].value, def->params[0].max);
  for (std::size_t i = 1; i < def->params.size(); ++i) {
    EXPECT_EQ(items[0].params[i].value, def->params[i].default_value);
  }
  // An id the catalogue lacks still yields an entry, labelled with the id itself and without
  // parameters, so the list keeps one item per effect.
  EXPECT_EQ(items[1], (EffectItem{"made_up", "made_up", {}}));
}
