#include "fixture.hpp"

#include <vantrel_models/clip_rate.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel_models {
namespace {

using namespace vantrel_models::testing;

Clip media_clip_at(int64_t start, int64_t duration, Rational rate, int64_t source_start, int64_t source_len,
                   Rational source_rate) {
  Clip c;
  c.id = ClipId::next();
  c.content = ClipSource::Media{MediaId{1}, range(source_start, source_len, source_rate)};
  c.timeline = range(start, duration, rate);
  return c;
}

TEST(SpeedPresets, NamesAndValues) {
  auto hero = speed_curve_preset("hero");
  ASSERT_TRUE(hero);
  const auto& kf = *hero->keyframes();
  ASSERT_EQ(kf.size(), 3u);
  EXPECT_EQ(kf[0].t, 0);
  EXPECT_EQ(kf[1].v, 0.3f);
  EXPECT_EQ(kf[2].t, 1000);
  for (const char* name : {"ramp_up", "ramp_down", "montage", "bullet"}) EXPECT_TRUE(speed_curve_preset(name)) << name;
  for (const char* name : {"Hero", "ramp", "", "hero "}) EXPECT_FALSE(speed_curve_preset(name)) << name;
}

TEST(EasingIntegral, FullAndClamped) {
  const std::pair<Easing, float> cases[] = {
      {Easing::linear(), 0.5f}, {Easing::ease_in(), 1.0f / 3}, {Easing::ease_out(), 2.0f / 3},
      {Easing::ease_in_out(), 0.5f}, {Easing::bezier(0, 0, 1, 1), 0.5f},
  };
  for (const auto& [e, full] : cases) {
    EXPECT_NEAR(e.integral(1.0f), full, 1e-4f);
    EXPECT_EQ(e.integral(2.0f), e.integral(1.0f));
    EXPECT_EQ(e.integral(-1.0f), 0.0f);
  }
  EXPECT_FLOAT_EQ(Easing::linear().integral(0.5f), 0.125f);
}

TEST(SpeedCurveIntegral, Cases) {
  const auto c2 = ScalarParam::constant(2.0f);
  EXPECT_DOUBLE_EQ(speed_curve_integral(c2, 1.0), 2.0);
  EXPECT_DOUBLE_EQ(speed_curve_integral(c2, 0.5), 1.0);
  EXPECT_DOUBLE_EQ(speed_curve_integral(c2, -1.0), 0.0);
  EXPECT_NEAR(speed_curve_integral(*speed_curve_preset("ramp_up"), 1.0), 0.4 + 2.1 / 3.0, 1e-5);
  const auto single = ScalarParam::keyframed({{500, 2.0f, Easing::ease_in()}});
  for (double a : {0.0, 0.25, 0.5, 0.75, 1.0}) EXPECT_DOUBLE_EQ(speed_curve_integral(single, a), 2.0 * a);
  // Linear from 1 to 3 over the middle half, flat on either side: 0.25 + 1 + 0.75.
  const auto mid = ScalarParam::keyframed({{250, 1.0f, {}}, {750, 3.0f, {}}});
  EXPECT_NEAR(speed_curve_integral(mid, 1.0), 0.25 + 1.0 + 0.75, 1e-6);
  EXPECT_NEAR(speed_curve_integral(mid, 0.5), 0.25 + 0.25 * 1.5, 1e-6);
  EXPECT_DOUBLE_EQ(speed_curve_progress(ScalarParam::constant(0.0f), 0.3), 0.3);
  EXPECT_DOUBLE_EQ(speed_curve_progress(c2, 0.3), 0.3);
  EXPECT_DOUBLE_EQ(speed_curve_progress(c2, 7.0), 1.0);
  EXPECT_TRUE(std::isfinite(speed_curve_integral(ScalarParam::keyframed({}), 0.5)));
}

// The curve of a stretch gives at each of its points the speed the whole
// curve gave there, its eased segments cut exactly; only an old keyframe
// between two thousandths of the stretch becomes a one-thousandth step.
// Whole, it is the curve itself; a constant stays a constant.
TEST(SpeedCurveStretch, GivesTheWholeCurvesSpeedOverTheStretch) {
  const auto curve = ScalarParam::keyframed({{0, 0.5f, Easing::ease_in()},
                                             {300, 3.0f, Easing::ease_out()},
                                             {600, 1.0f, Easing::ease_in_out()},
                                             {800, 2.0f, Easing::bezier(0.3f, 0.1f, 0.7f, 0.9f)},
                                             {1000, 0.4f, Easing::linear()}});
  EXPECT_EQ(speed_curve_stretch(curve, 0.0, 1.0), curve);
  EXPECT_EQ(speed_curve_stretch(ScalarParam::constant(2.0f), 0.2, 0.7), ScalarParam::constant(2.0f));
  const std::pair<double, double> stretches[] = {{0.0, 0.45}, {0.45, 1.0}, {0.123, 0.789}, {0.3, 0.6}, {-0.2, 1.3}};
  for (auto [from, to] : stretches) {
    SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
    const ScalarParam part = speed_curve_stretch(curve, from, to);
    ASSERT_TRUE(part.validate().ok());
    const auto& keys = *part.keyframes();
    EXPECT_EQ(keys.front().t, 0);
    EXPECT_EQ(keys.back().t, 1000);
    for (int i = 0; i <= 2000; ++i) {
      const double y = i / 2000.0;
      const double x = from + (to - from) * y;
      // Within a thousandth of an old keyframe the step joins the values.
      bool near_key = false;
      for (const auto& k : *curve.keyframes()) near_key = near_key || std::fabs(x - k.t / 1000.0) < (to - from) / 1000.0;
      if (near_key) continue;
      EXPECT_NEAR(part.value_at(y * 1000.0), curve.value_at(x * 1000.0), 2e-4) << x;
    }
    // The source it goes through matches the whole curve's over the stretch.
    const double whole = speed_curve_reach(curve, to) - speed_curve_reach(curve, from);
    for (double y : {0.25, 0.5, 0.75}) {
      const double at = speed_curve_reach(curve, from + (to - from) * y) - speed_curve_reach(curve, from);
      EXPECT_NEAR(speed_curve_progress(part, y), at / whole, 2e-5) << y;
    }
  }
  // Past the ends the speed holds the first and last value.
  const double area = speed_curve_integral(curve, 1.0);
  EXPECT_NEAR(speed_curve_reach(curve, -0.5), -0.25 / area, 1e-9);
  EXPECT_NEAR(speed_curve_reach(curve, 1.5), 1.0 + 0.2 / area, 1e-6);
}

TEST(Clip, LocalTick) {
  Clip c = media_clip_at(100, 50, {30, 1}, 0, 50, {30, 1});
  EXPECT_EQ(c.local_tick(90), 0.0);
  EXPECT_EQ(c.local_tick(120.5), 20.5);
  EXPECT_EQ(c.local_tick(500), 49.0);
  c.timeline.duration.value = 1;
  EXPECT_EQ(c.local_tick(500), 0.0);
}

TEST(Clip, SourceTimeAt) {
  struct Case {
    Rational source_rate;
    Rational speed;
    bool reversed;
    int64_t t;
    std::optional<int64_t> expected;
  };
  const Rational tl{30, 1};
  const Case cases[] = {
      {{30, 1}, {2, 1}, false, 107, 24},  // offset 7 at speed 2 from source tick 10
      {{60, 1}, {2, 1}, false, 107, 38},  // 14 at 30/1 is 28 at 60/1
      {{30, 1}, {1, 1}, false, 100, 10},
      {{30, 1}, {1, 1}, true, 100, 10 + 999},
      {{30, 1}, {1, 1}, false, 150, std::nullopt},
      {{30, 1}, {1, 1}, false, 99, std::nullopt},
      {{30, 1}, {100, 1}, false, 149, 10 + 999},  // clamped into the source
      {{0, 0}, {1, 1}, false, 120, 10},           // an unusable source rate maps every offset to 0
  };
  for (const auto& k : cases) {
    Clip c = media_clip_at(100, 50, tl, 10, 1000, k.source_rate);
    c.speed = k.speed;
    c.reversed = k.reversed;
    auto r = c.source_time_at({k.t, tl});
    ASSERT_TRUE(r.ok()) << error_text(r);
    if (!k.expected) {
      EXPECT_FALSE(*r) << k.t;
    } else {
      ASSERT_TRUE(*r);
      EXPECT_EQ(**r, (RationalTime{*k.expected, k.source_rate})) << k.t;
    }
  }
  Clip c = media_clip_at(100, 50, tl, 10, 1000, tl);
  EXPECT_EQ(error_text(c.source_time_at({100, {25, 1}})),
            "rate mismatch: expected Rational { num: 25, den: 1 }, got Rational { num: 30, den: 1 }");
  c.speed = {1, 0};  // only a file can hold such a speed
  EXPECT_EQ(error_text(c.source_time_at({100, tl})), "invalid parameter: speed must be positive");
  c.speed = {std::numeric_limits<int32_t>::max(), 1};
  c.timeline = range(0, std::numeric_limits<int64_t>::max(), tl);
  EXPECT_EQ(error_text(c.source_time_at({std::numeric_limits<int64_t>::max() - 1, tl})), "time arithmetic overflow");
  Clip words;
  words.content = ClipSource::Generated{text_generator()};
  words.timeline = range(0, 10, tl);
  EXPECT_FALSE(*words.source_time_at({5, tl}));
}

TEST(Clip, SourceTimeWithRamp) {
  const Rational tl{30, 1};
  Clip c = media_clip_at(0, 100, tl, 0, 1000, tl);
  c.speed = {7, 1};  // ignored under a ramp
  c.speed_curve = ScalarParam::constant(2.0f);
  EXPECT_EQ((*c.source_time_at({50, tl}))->value, 500);
  c.speed_curve = *speed_curve_preset("ramp_up");
  // A slow start: less than half the source by the middle of the clip.
  EXPECT_LT((*c.source_time_at({50, tl}))->value, 500);
  EXPECT_EQ((*c.source_time_at({0, tl}))->value, 0);
  EXPECT_LE((*c.source_time_at({99, tl}))->value, 999);
}

TEST(Clip, PitchRatioAndBeats) {
  Clip c = media_clip_at(100, 50, {30, 1}, 0, 100, {30, 1});
  c.speed = {3, 2};
  EXPECT_EQ(c.pitch_ratio(), 1.0f);
  c.preserve_pitch = false;
  EXPECT_EQ(c.pitch_ratio(), 1.5f);
  c.speed = {3, 0};
  EXPECT_EQ(c.pitch_ratio(), 1.0f);

  c.beats = {0, 50, 99, 100, -1};
  EXPECT_EQ(c.beat_positions(), (std::vector<int64_t>{100, 125, 150}));
  c.reversed = true;
  EXPECT_EQ(c.beat_positions(), (std::vector<int64_t>{101, 125, 150}));
}

// A beat lies on the timeline where the clip's sound plays it: under a speed
// ramp the sound goes through its source as speed_curve_progress says (so a
// beat lands within a tick of where the progress reaches it), reversed from
// the end; at a constant speed evenly.
TEST(Clip, BeatsLieWhereTheSoundPlaysThem) {
  struct Case {
    const char* curve;  // a preset, or nullptr for a constant
    float constant;
    bool reversed;
  };
  const Case cases[] = {{"ramp_up", 1.0f, false}, {"ramp_down", 1.0f, false}, {"montage", 1.0f, false},
                        {"bullet", 1.0f, true},   {"ramp_up", 1.0f, true},    {nullptr, 2.0f, false},
                        {nullptr, 1.0f, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.curve ? k.curve : "constant") << (k.reversed ? ", reversed" : ""));
    Clip c = media_clip_at(100, 4000, {30, 1}, 500, 6000, {1000, 1});
    c.speed_curve = k.curve ? *speed_curve_preset(k.curve) : ScalarParam::constant(k.constant);
    c.reversed = k.reversed;
    for (int64_t b = 500; b < 6500; b += 250) c.beats.push_back(b);
    const auto positions = c.beat_positions();
    ASSERT_EQ(positions.size(), c.beats.size());
    std::vector<double> wanted;
    for (int64_t b : c.beats) {
      const double f = static_cast<double>(b - 500) / 6000.0;
      wanted.push_back(k.reversed ? 1.0 - f : f);
    }
    std::sort(wanted.begin(), wanted.end());
    for (std::size_t i = 0; i < positions.size(); ++i) {
      // The sound has reached the beat a tick after its position, not yet a
      // tick before.
      const double x = static_cast<double>(positions[i] - 100);
      EXPECT_LE(speed_curve_progress(c.speed_curve, (x - 1.0) / 4000.0), wanted[i]) << positions[i];
      EXPECT_GE(speed_curve_progress(c.speed_curve, (x + 1.0) / 4000.0), wanted[i]) << positions[i];
    }
  }
}

// A clip at 1x forwards plays its source as recorded from its start for as
// long as the clip lasts, whatever length its source range has (the right
// part of a split ramp keeps a longer one): its beats lie that far into the
// clip, and those it ends before playing have no mark.
TEST(Clip, BeatsOfAClipAtOneTimesLieWhereItPlaysThem) {
  // Two seconds at 30 fps over four seconds of source.
  Clip longer = media_clip_at(100, 60, {30, 1}, 500, 4000, {1000, 1});
  longer.beats = {500, 1000, 2000, 2499, 2500, 4000};
  EXPECT_EQ(longer.beat_positions(), (std::vector<int64_t>{100, 115, 145, 160}));
  // Two seconds over one second of source: silence after it.
  Clip shorter = media_clip_at(100, 60, {30, 1}, 500, 1000, {1000, 1});
  shorter.beats = {500, 1000, 1499};
  EXPECT_EQ(shorter.beat_positions(), (std::vector<int64_t>{100, 115, 130}));
}

TEST(ClipGain, FadesScaleVolume) {
  const auto one = ScalarParam::constant(1.0f);
  const std::pair<int64_t, float> cases[] = {{0, 0.0f}, {5, 0.5f}, {50, 1.0f}, {90, 0.5f}, {100, 0.0f}, {-5, 0.0f}};
  for (auto [tick, gain] : cases) EXPECT_FLOAT_EQ(clip_gain_at(tick, 100, one, 10, 20), gain) << tick;
  EXPECT_FLOAT_EQ(clip_gain_at(0, 100, one, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(clip_gain_at(0, 100, one, -4, 0), 1.0f);
  // Overlapping ramps multiply.
  EXPECT_FLOAT_EQ(clip_gain_at(5, 10, ScalarParam::constant(2.0f), 10, 10), 2.0f * 0.5f * 0.5f);
  const auto ramp = ScalarParam::keyframed({{0, 0.0f, {}}, {100, 2.0f, {}}});
  EXPECT_FLOAT_EQ(clip_gain_at(50, 100, ramp, 0, 0), 1.0f);
}

// A clip carried to a timeline at another rate: keyframes that land on one
// tick there stay apart and in order, fades no longer than the clip, the
// whole it was cut from not carried, and the same rate written otherwise
// changes no tick.
TEST(ClipAtRate, KeyframesStayApartFadesFitAndTheWholeIsLeft) {
  Clip c = media_clip_at(60, 3, {60, 1}, 10, 2, {24, 1});
  c.volume = ScalarParam::keyframed({{0, 1.0f, Easing::linear()}, {1, 0.5f, Easing::linear()}, {2, 0.2f, Easing::linear()}});
  c.fade_in = 3;
  c.origin = RetimeOrigin{range(0, 48, {24, 1}), 120, 60};
  auto at = clip_at_rate(c, {24, 1});
  ASSERT_TRUE(at.ok());
  // Its start and its end at the nearest tick: 1 s and 1.05 s.
  EXPECT_EQ(at->timeline, range(24, 1, {24, 1}));
  std::vector<int64_t> ticks;
  for (const auto& k : *at->volume.keyframes()) ticks.push_back(k.t);
  EXPECT_EQ(ticks, (std::vector<int64_t>{0, 1, 2}));
  EXPECT_TRUE(at->volume.validate().ok());
  EXPECT_EQ(at->fade_in, 1);
  EXPECT_FALSE(at->origin);
  EXPECT_EQ(at->content, c.content);

  auto same = clip_at_rate(c, {120, 2});
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(same->timeline, range(60, 3, {120, 2}));
  EXPECT_EQ(same->origin, c.origin);
  EXPECT_EQ(same->volume, c.volume);
}

}  // namespace
}  // namespace vantrel_models
