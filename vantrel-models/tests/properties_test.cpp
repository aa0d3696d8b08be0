/*
 * Exercises the setters that change the properties of a clip already on a track: speed, audio,
 * beats, transform, crop and generated content. A test places clips through the fixture, calls a
 * setter on the project, then compares either the exact error text or the clip read back from the
 * project. Where a setter would refuse a starting state, or would disturb the test, the field is
 * written straight into the clip. Several calls pass bad input together with ClipId 0, which no
 * clip has, to pin down which check reports first.
 */
#include "fixture.hpp"

#include <limits>

namespace vantrel_models {
namespace {

using namespace vantrel_models::testing;

// Every ordered comparison with NaN is false, so a range check written as "below the minimum or
// above the maximum" would let it through. The cases using it require a refusal.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Timeline 25/1, media 1000/1, a source of 5000 ticks (125 timeline ticks).
struct SpeedFixture : Fixture {
  TrackId v;
  ClipId cid;
  SpeedFixture() : Fixture({25, 1}) {
    v = add_track(TrackKind::Video);
    // The media holds 100000 ticks, or 100 s, so the five-second source range lies well inside it.
    const MediaId m = add_media({1000, 1}, 100000);
    cid = *project.add_media_clip(v, m, range(0, 5000, {1000, 1}), at(0));
  }
  int64_t length() const { return clip(cid).timeline.duration.value; }
};

// The unchanged clip is 125 ticks long. Dividing by the speed gives 125 / 2 = 62.5, expected as
// 62, and 125 / 1.5 = 83.3, expected as 83. A constant curve of 2.0 gives the same 62.5 but is
// expected as 63, so the rational speed and the curve do not round a half alike.
TEST(SetClipSpeed, RetimedLengths) {
  struct Case {
    Rational speed;
    float curve;
    int64_t length;
  };
  const Case cases[] = {{{2, 1}, 1.0f, 62}, {{1, 1}, 2.0f, 63}, {{1, 1000}, 1.0f, 125000}, {{3, 2}, 1.0f, 83}};
  for (const auto& c : cases) {
    SpeedFixture f;
    // Written directly so that set_clip_speed is the one call that retimes the clip, and has to
    // take the stored curve into account.
    if (c.curve != 1.0f) f.project.clip(f.cid)->speed_curve = ScalarParam::constant(c.curve);
    ASSERT_TRUE(f.project.set_clip_speed(f.cid, c.speed, true).ok());
    EXPECT_EQ(f.length(), c.length) << c.speed.num << "/" << c.speed.den;
    EXPECT_TRUE(f.clip(f.cid).reversed);
    // Retiming alters the length on the timeline; the range taken from the media stays as it was.
    EXPECT_EQ(f.clip(f.cid).content.media()->source, range(0, 5000, {1000, 1}));
  }
}

// The first clip covers ticks 0 to 100 and the next starts at 150. Half speed would need 200 ticks
// and is refused, leaving the old length in place. Speed 2/3 needs 100 * 3 / 2 = 150 ticks, which
// is accepted because a clip may end exactly where its neighbour starts.
TEST(SetClipSpeed, OverlapAndRefusals) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId t = f.add_track(TrackKind::Text);
  const ClipId a = f.media_clip(v, 0, 100);
  f.media_clip(v, 150, 10);
  const ClipId words = f.text_clip(t, 0, 10);
  EXPECT_EQ(error_text(f.project.set_clip_speed(a, {1, 2}, false)),
            "clip overlaps an existing clip on TrackId#" + std::to_string(v.value));
  EXPECT_EQ(f.clip(a).timeline.duration.value, 100);
  ASSERT_TRUE(f.project.set_clip_speed(a, {2, 3}, false).ok());
  EXPECT_EQ(f.clip(a).timeline.duration.value, 150);
  // The clip id is unknown too, yet the message is about the speed: the value is checked before
  // the clip is looked up. A zero denominator counts as not positive.
  for (Rational bad : {Rational{0, 1}, Rational{1, 0}, Rational{-1, 1}})
    EXPECT_EQ(error_text(f.project.set_clip_speed(ClipId{0}, bad, false)), "invalid parameter: speed must be positive");
  EXPECT_EQ(error_text(f.project.set_clip_speed(words, {1, 1}, false)), "invalid parameter: speed requires a media-backed clip");
  EXPECT_EQ(error_text(f.project.set_clip_speed(ClipId{0}, {1, 1}, false)), "unknown clip: ClipId#0");
}

TEST(SetSpeedCurve, ValidationAndRetiming) {
  SpeedFixture f;
  struct Case {
    ScalarParam curve;
    const char* error;
  };
  // Ticks run from 0 to 1000 with both ends allowed, and two keys may not share a tick. The row
  // with 0.01 at tick 0 and a second key at tick 2000 breaks two rules; the tick is reported
  // although the bad value comes in an earlier key.
  const Case cases[] = {
      {ScalarParam::keyframed({{0, 1, {}}, {1001, 1, {}}}), "invalid parameter: speed ramp keyframe tick 1001 is outside 0..=1000"},
      {ScalarParam::keyframed({{-1, 1, {}}, {10, 1, {}}}), "invalid parameter: speed ramp keyframe tick -1 is outside 0..=1000"},
      {ScalarParam::keyframed({{0, 0.04f, {}}}), "invalid parameter: speed ramp value 0.04 must be within 0.05..=100"},
      {ScalarParam::constant(kNaN), "invalid parameter: speed ramp value NaN must be within 0.05..=100"},
      {ScalarParam::keyframed({{0, 0.01f, {}}, {2000, 1, {}}}), "invalid parameter: speed ramp keyframe tick 2000 is outside 0..=1000"},
      {ScalarParam::keyframed({{5, 1, {}}, {5, 1, {}}}), "invalid parameter: keyframes must be strictly sorted by tick"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(f.project.set_speed_curve(f.cid, c.curve)), c.error);
  // All the refused curves went to the same clip, so the old length shows that none of them left a
  // partial change.
  EXPECT_EQ(f.length(), 125);

  // Both value limits, 0.05 and 100, and both end ticks are themselves valid.
  ASSERT_TRUE(f.project.set_speed_curve(f.cid, ScalarParam::keyframed({{0, 0.05f, {}}, {1000, 100.0f, {}}})).ok());
  ASSERT_TRUE(f.project.set_speed_curve(f.cid, ScalarParam::constant(2.0f)).ok());
  // The new length comes from the source again, 125 / 2 = 62.5 and then 63, not from the length
  // the previous ramp produced.
  EXPECT_EQ(f.length(), 63);
  // Passing no curve stores a constant 1.0, which brings back the full 125 ticks.
  ASSERT_TRUE(f.project.set_speed_curve(f.cid, std::nullopt).ok());
  EXPECT_EQ(f.length(), 125);
  EXPECT_EQ(f.clip(f.cid).speed_curve, ScalarParam::constant(1.0f));
  // A stored speed that only a file can hold is refused, not divided by.
  f.project.clip(f.cid)->speed = {0, 1};
  EXPECT_EQ(error_text(f.project.set_speed_curve(f.cid, std::nullopt)), "invalid parameter: speed must be positive");
}

TEST(SetClipAudio, VolumeAndFades) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId t = f.add_track(TrackKind::Text);
  const ClipId c = f.media_clip(v, 0, 50);
  const ClipId words = f.text_clip(t, 0, 50);
  struct Case {
    std::optional<float> volume;
    int64_t in, out;
    const char* error;
  };
  // A null error marks a call that must succeed. A fade may be as long as the whole clip, 50
  // ticks, and the two fades are not added up: 30 and 30 pass although they make 60. In the last
  // row both fades are invalid and fade_in is reported.
  const Case cases[] = {
      {10.0f, 50, 0, nullptr},
      {0.0f, 30, 30, nullptr},
      {10.5f, 0, 0, "invalid parameter: volume must be between 0 and 10"},
      {-0.1f, 0, 0, "invalid parameter: volume must be between 0 and 10"},
      {kNaN, 0, 0, "invalid parameter: volume must be between 0 and 10"},
      {std::nullopt, 51, 0, "invalid parameter: fade_in (51 ticks) is longer than the clip (50 ticks)"},
      {std::nullopt, -1, 0, "invalid parameter: fade_in must be \u2265 0"},
      {std::nullopt, 0, -1, "invalid parameter: fade_out must be \u2265 0"},
      {std::nullopt, 60, -1, "invalid parameter: fade_in (60 ticks) is longer than the clip (50 ticks)"},
  };
  for (const auto& k : cases) {
    auto r = f.project.set_clip_audio(c, k.volume, f.at(k.in), f.at(k.out));
    if (k.error) {
      EXPECT_EQ(error_text(r), k.error);
    } else {
      ASSERT_TRUE(r.ok()) << error_text(r);
      EXPECT_EQ(f.clip(c).fade_in, k.in);
      // This dereferences the optional volume of the row, so a row expected to succeed has to
      // carry one.
      EXPECT_EQ(*f.clip(c).volume.constant_value(), *k.volume);
    }
  }
  EXPECT_EQ(error_text(f.project.set_clip_audio(words, std::nullopt, f.at(0), f.at(0))),
            "invalid parameter: volume requires a media-backed clip");
  // Zero is the same instant at any rate, but the rates themselves are compared, so a fade of zero
  // at 1/1 is still refused on a 30/1 timeline.
  EXPECT_EQ(error_text(f.project.set_clip_audio(c, std::nullopt, RationalTime{0, {1, 1}}, f.at(0))),
            "rate mismatch: expected Rational { num: 30, den: 1 }, got Rational { num: 1, den: 1 }");
  // Fades alone keep volume keyframes; a volume drops them.
  f.project.clip(c)->volume = ScalarParam::keyframed({{0, 1, {}}, {10, 2, {}}});
  ASSERT_TRUE(f.project.set_clip_audio(c, std::nullopt, f.at(3), f.at(4)).ok());
  EXPECT_FALSE(f.clip(c).volume.is_constant());
  ASSERT_TRUE(f.project.set_clip_audio(c, 0.5f, f.at(3), f.at(4)).ok());
  EXPECT_EQ(f.clip(c).volume, ScalarParam::constant(0.5f));
}

// Even calls that would merely clear or reset a property, such as an empty beat list or no curve,
// are refused on a text clip.
TEST(MediaOnlySetters, RefuseGeneratedClips) {
  Fixture f;
  const TrackId t = f.add_track(TrackKind::Text);
  const ClipId words = f.text_clip(t, 0, 50);
  EXPECT_EQ(error_text(f.project.set_clip_beats(words, {})), "invalid parameter: beats require a media-backed clip");
  EXPECT_EQ(error_text(f.project.set_clip_preserve_pitch(words, false)), "invalid parameter: pitch lock requires a media-backed clip");
  EXPECT_EQ(error_text(f.project.set_clip_denoise(words, true)), "invalid parameter: noise reduction requires a media-backed clip");
  EXPECT_EQ(error_text(f.project.set_speed_curve(words, std::nullopt)), "invalid parameter: speed ramps require a media-backed clip");
}

TEST(SetClipBeats, FilteredSortedAndPreviousReturned) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const MediaId m = f.add_media(f.rate, 10000);
  // The source covers ticks 1000 to 3000 while the clip sits at timeline tick 0. The different
  // origins show that beats are counted in source ticks.
  const ClipId c = *f.project.add_media_clip(v, m, f.span(1000, 2000), f.at(0));
  ASSERT_TRUE(f.project.set_clip_beats(c, {1200}).ok());
  // 500 lies before the source and 3000 is its excluded end, so both are dropped; the repeated
  // 1500 is kept once. The call returns the list it replaced.
  auto previous = f.project.set_clip_beats(c, {500, 1000, 2999, 3000, 1500, 1500});
  ASSERT_TRUE(previous.ok());
  EXPECT_EQ(*previous, (std::vector<int64_t>{1200}));
  EXPECT_EQ(f.clip(c).beats, (std::vector<int64_t>{1000, 1500, 2999}));
  // The result is the flag as it was before the call: false the first time, then true.
  EXPECT_EQ(*f.project.set_clip_denoise(c, true), false);
  EXPECT_EQ(*f.project.set_clip_denoise(c, false), true);
  ASSERT_TRUE(f.project.set_clip_preserve_pitch(c, false).ok());
  EXPECT_FALSE(f.clip(c).preserve_pitch);
}

TEST(SetClipTransform, LocalTickAndKeyframes) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId a = f.add_track(TrackKind::Audio);
  const ClipId c = f.media_clip(v, 100, 50);
  const ClipId snd = f.media_clip(a, 0, 10);
  f.project.clip(c)->transform.scale = ScalarParam::keyframed({{0, 1, {}}});
  f.project.clip(c)->transform.opacity = ScalarParam::keyframed({{0, 1, {}}, {10, 0.5f, {}}});
  TransformSample s{1, 2, 0.5f, 0.5f, 2.0f, 0, 0.25f};
  // The clip covers ticks 100 to 150. Tick 170 is 70 ticks in, past the end, and is clamped to the
  // last local tick, 49.
  ASSERT_TRUE(f.project.set_clip_transform(c, s, f.at(170)).ok());
  EXPECT_EQ(f.clip(c).transform.scale.keyframes()->back().t, 49);
  // Tick 90 would be local tick -10 and is clamped to 0, where it replaces the existing scale key.
  ASSERT_TRUE(f.project.set_clip_transform(c, s, f.at(90)).ok());
  EXPECT_EQ(f.clip(c).transform.scale.keyframes()->front(), (Keyframe<float>{0, 2.0f, Easing::linear()}));
  // Without a time the sample applies to the whole clip: keyframes give way to constants, and any
  // tick, here 7, yields the sample.
  ASSERT_TRUE(f.project.set_clip_transform(c, s, std::nullopt).ok());
  EXPECT_TRUE(f.clip(c).transform.opacity.is_constant());
  EXPECT_EQ(f.clip(c).transform.sample_at_tick(7), s);

  // Far along the timeline the local tick is still exact.
  const int64_t far = int64_t{1} << 60;
  const ClipId late = f.media_clip(v, far, 50);
  f.project.clip(late)->transform.rotation = ScalarParam::keyframed({{0, 0, {}}});
  // A rotation it does not have there yet, so that it gets a key.
  TransformSample turned = s;
  turned.rotation = 5;
  ASSERT_TRUE(f.project.set_clip_transform(late, turned, f.at(far + 3)).ok());
  EXPECT_EQ(f.clip(late).transform.rotation.keyframes()->back().t, 3);

  EXPECT_EQ(error_text(f.project.set_clip_transform(snd, s, std::nullopt)),
            "track TrackId#" + std::to_string(a.value) + " (Audio) cannot hold this clip");
  TransformSample bad = s;
  bad.scale = 0;
  EXPECT_EQ(error_text(f.project.set_clip_transform(ClipId{0}, bad, std::nullopt)), "invalid transform: scale must be positive");
  // Starting again from the valid sample leaves the infinite rotation as the single cause of the
  // refusal.
  bad = s;
  bad.rotation = std::numeric_limits<float>::infinity();
  EXPECT_EQ(error_text(f.project.set_clip_transform(c, bad, std::nullopt)), "invalid transform: non-finite component");
}

TEST(SetClipCrop, ValidationFirstAndAudioRefused) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId a = f.add_track(TrackKind::Audio);
  const ClipId c = f.media_clip(v, 0, 50);
  const ClipId snd = f.media_clip(a, 0, 10);
  // The width of 0.001 is refused before the unknown clip is noticed.
  EXPECT_EQ(error_text(f.project.set_clip_crop(ClipId{0}, CropRect{0, 0, 0.001f, 1}, false, false)),
            "invalid parameter: crop: kept region must be at least 0.01 per axis");
  EXPECT_EQ(error_text(f.project.set_clip_crop(snd, CropRect{}, true, false)),
            "track TrackId#" + std::to_string(a.value) + " (Audio) cannot hold this clip");
  ASSERT_TRUE(f.project.set_clip_crop(c, CropRect{0.25f, 0, 0.5f, 1}, true, true).ok());
  EXPECT_EQ(f.clip(c).crop, (CropRect{0.25f, 0, 0.5f, 1}));
  EXPECT_TRUE(f.clip(c).flip_h && f.clip(c).flip_v);
}

TEST(SetGenerator, KindRules) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId t = f.add_track(TrackKind::Text);
  const TrackId s = f.add_track(TrackKind::Sticker);
  const ClipId words = f.text_clip(t, 0, 10);
  const ClipId media = f.media_clip(v, 0, 10);
  const ClipId solid = *f.project.add_generated_clip(s, Generator::SolidColor{{1, 2, 3, 4}}, f.span(0, 10));
  // What a clip may become depends on its track. A solid colour is refused on the text track,
  // while the sticker track below lets a solid colour turn into a shape.
  EXPECT_EQ(error_text(f.project.set_generator(words, Generator::SolidColor{})),
            "track TrackId#" + std::to_string(t.value) + " (Text) cannot hold this clip");
  EXPECT_EQ(error_text(f.project.set_generator(media, text_generator())),
            "track TrackId#" + std::to_string(v.value) + " (Video) cannot hold this clip");
  const Generator shape = Generator::Shape{Shape::Ellipse, {9, 9, 9, 9}, 100, 50};
  ASSERT_TRUE(f.project.set_generator(solid, shape).ok());
  EXPECT_EQ(f.clip(solid).content.generated()->generator, shape);
  ASSERT_TRUE(f.project.set_generator(words, text_generator("new")).ok());
  Generator bad = text_generator();
  // The pointer is valid because text_generator makes a text variant; get_if selects by the
  // variant held.
  bad.get_if<Generator::Text>()->style.shadow = TextShadow{{}, kNaN, 1};
  EXPECT_EQ(error_text(f.project.set_generator(words, bad)), "invalid parameter: text shadow must be finite");
  // The refused generator left the text of the last successful call in place.
  EXPECT_EQ(f.clip(words).content.generated()->generator.get_if<Generator::Text>()->content, "new");
}

}  // namespace
}  // namespace vantrel_models
