/*
 * Exercises the project's edits of keyframes, clip parameters, effects and transitions, mostly by
 * exact error text, which also pins down which check wins when several would fail. Each test
 * builds a small project, edits it through the project's own calls and reads the result back from
 * the live clip or track. Edits take positions on the timeline, while stored keyframes count ticks
 * from the clip's start. Several tests hold references into the project across edits, so they see
 * each change without looking the clip up again.
 */
#include "fixture.hpp"

#include <functional>
#include <limits>

namespace vantrel_models {
namespace {

using namespace vantrel_models::testing;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The media clip starts at 100 rather than 0 so that a mix-up of timeline positions and clip ticks
// shows: position 110 must be stored as tick 10. The audio and text clips serve the checks on
// track kind and media.
struct AnimFixture : Fixture {
  TrackId v, a, t;
  ClipId media, sound, words;
  AnimFixture() {
    v = add_track(TrackKind::Video);
    a = add_track(TrackKind::Audio);
    t = add_track(TrackKind::Text);
    media = media_clip(v, 100, 50);
    sound = media_clip(a, 0, 10);
    words = text_clip(t, 0, 10);
  }
};

// The result is the tick within the clip, so 100 gives 0 and 149 gives 49. The end is exclusive,
// which makes 150 the first position refused. With an id that does not exist, a wrong rate is
// still reported as a rate mismatch, so the rate is checked before the clip is looked up.
TEST(CheckKeyframePosition, Cases) {
  AnimFixture f;
  EXPECT_EQ(*f.project.check_keyframe_position(f.media, f.at(100)), 0);
  EXPECT_EQ(*f.project.check_keyframe_position(f.media, f.at(149)), 49);
  EXPECT_EQ(error_text(f.project.check_keyframe_position(f.media, f.at(150))),
            "invalid parameter: keyframe position 150 is outside clip ClipId#" + std::to_string(f.media.value));
  EXPECT_EQ(error_text(f.project.check_keyframe_position(f.media, f.at(99))),
            "invalid parameter: keyframe position 99 is outside clip ClipId#" + std::to_string(f.media.value));
  EXPECT_EQ(error_text(f.project.check_keyframe_position(ClipId{0}, RationalTime{1, {24, 1}})),
            "rate mismatch: expected Rational { num: 30, den: 1 }, got Rational { num: 24, den: 1 }");
  EXPECT_EQ(error_text(f.project.check_keyframe_position(ClipId{0}, f.at(1))), "unknown clip: ClipId#0");
}

TEST(ParamEdits, KeyframeLifecycleOnTransform) {
  AnimFixture f;
  const ClipParam scale = ClipParam::scale();
  ASSERT_TRUE(f.project.set_param_keyframe(f.media, scale, f.at(110), 2.0f, Easing::ease_in()).ok());
  // This reference stays tied to the clip, so the checks below see each later edit.
  const auto& p = f.clip(f.media).transform.scale;
  ASSERT_EQ(p.keyframes()->size(), 1u);
  // A single keyframe at tick 10 holds its value on both sides, before it at 0 and after it at 40.
  EXPECT_EQ(p.value_at(0), 2.0f);
  EXPECT_EQ(p.value_at(40), 2.0f);
  // A second keyframe at the same tick replaces the first one's value and easing instead of adding
  // another.
  ASSERT_TRUE(f.project.set_param_keyframe(f.media, scale, f.at(110), 3.0f, Easing::linear()).ok());
  EXPECT_EQ(p.keyframes()->size(), 1u);
  EXPECT_EQ(p.keyframes()->front(), (Keyframe<float>{10, 3.0f, Easing::linear()}));
  ASSERT_TRUE(f.project.remove_param_keyframe(f.media, scale, f.at(110)).ok());
  // Removing the last keyframe leaves a constant with that keyframe's value, not the value from
  // before any keyframe was set. The next removal fails because a constant has no keyframes.
  EXPECT_EQ(p, ScalarParam::constant(3.0f));
  EXPECT_EQ(error_text(f.project.remove_param_keyframe(f.media, scale, f.at(110))),
            "invalid parameter: no Scale keyframe at tick 10");
  ASSERT_TRUE(f.project.set_param_constant(f.media, ClipParam::position(), Vec2{3, 4}).ok());
  EXPECT_EQ(f.clip(f.media).transform.sample_at_tick(0).position_y, 4.0f);
}

// Each case makes one edit that must fail with this exact text and leave the project equal to its
// copy. A refused edit may therefore not change anything before its checks are done.
TEST(ParamEdits, RefusalTable) {
  struct Case {
    const char* what;
    // Takes the fixture as an argument because each case runs on a new one, with its own clip and
    // track ids.
    std::function<ProjectResult<void>(AnimFixture&)> edit;
    // TrackId#A and ClipId#M stand for the audio track and the media clip, whose ids are known
    // only once the fixture exists.
    std::string error;
  };
  // Some cases fix the order of checks. The volume easing case passes both a bad curve and the
  // value 99, and the easing error must win. The volume removal names timeline position 120,
  // whereas the transform removal tested above names the clip tick.
  const Case cases[] = {
      {"speed", [](AnimFixture& f) { return f.project.set_param_constant(f.media, ClipParam::speed(), 1.0f); },
       "invalid parameter: parameter is not a clip transform property"},
      {"speed keyframe", [](AnimFixture& f) { return f.project.set_param_keyframe(f.media, ClipParam::speed(), f.at(100), 1.0f, {}); },
       "invalid parameter: parameter is not a clip transform property"},
      {"speed remove", [](AnimFixture& f) { return f.project.remove_param_keyframe(f.media, ClipParam::speed(), f.at(100)); },
       "invalid parameter: parameter is not a clip transform property"},
      {"volume vec2", [](AnimFixture& f) { return f.project.set_param_constant(f.media, ClipParam::volume(), Vec2{1, 1}); },
       "invalid parameter: effect parameters take a scalar value"},
      {"volume high", [](AnimFixture& f) { return f.project.set_param_constant(f.media, ClipParam::volume(), 10.001f); },
       "invalid parameter: volume must be between 0 and 10"},
      {"volume negative", [](AnimFixture& f) { return f.project.set_param_constant(f.media, ClipParam::volume(), -1.0f); },
       "invalid parameter: volume must be between 0 and 10"},
      {"volume nan", [](AnimFixture& f) { return f.project.set_param_keyframe(f.media, ClipParam::volume(), f.at(100), kNaN, {}); },
       "invalid parameter: volume must be between 0 and 10"},
      {"volume text", [](AnimFixture& f) { return f.project.set_param_constant(f.words, ClipParam::volume(), 1.0f); },
       "invalid parameter: volume requires a media-backed clip"},
      {"volume easing", [](AnimFixture& f) { return f.project.set_param_keyframe(f.media, ClipParam::volume(), f.at(100), 99.0f, Easing::bezier(5, 0, 0, 0)); },
       "invalid parameter: bezier easing x control points must be in 0..=1"},
      {"volume remove", [](AnimFixture& f) { return f.project.remove_param_keyframe(f.media, ClipParam::volume(), f.at(120)); },
       "invalid parameter: no volume keyframe at 120 to remove"},
      {"position on audio", [](AnimFixture& f) { return f.project.set_param_constant(f.sound, ClipParam::position(), Vec2{}); },
       "track TrackId#A (Audio) cannot hold this clip"},
      {"nan rotation", [](AnimFixture& f) { return f.project.set_param_keyframe(f.media, ClipParam::rotation(), f.at(100), kNaN, {}); },
       "invalid transform: non-finite component"},
      {"outside", [](AnimFixture& f) { return f.project.set_param_keyframe(f.media, ClipParam::opacity(), f.at(150), 1.0f, {}); },
       "invalid parameter: keyframe position 150 is outside clip ClipId#M"},
      {"no effect", [](AnimFixture& f) { return f.project.set_param_constant(f.media, ClipParam::effect_param(0, 0), 1.0f); },
       "invalid parameter: effect index 0 out of range"},
      {"unknown", [](AnimFixture& f) { return f.project.set_param_constant(ClipId{0}, ClipParam::opacity(), 1.0f); },
       "unknown clip: ClipId#0"},
  };
  for (const auto& c : cases) {
    AnimFixture f;
    const Project before = f.project;
    auto r = c.edit(f);
    std::string want = c.error;
    // The lengths 9 and 8 are those of the two placeholders with their letter, so the letter is
    // replaced together with the prefix.
    if (auto p = want.find("TrackId#A"); p != std::string::npos) want.replace(p, 9, "TrackId#" + std::to_string(f.a.value));
    if (auto p = want.find("ClipId#M"); p != std::string::npos) want.replace(p, 8, "ClipId#" + std::to_string(f.media.value));
    EXPECT_EQ(error_text(r), want) << c.what;
    EXPECT_EQ(f.project, before) << c.what;
  }
}

// The limits 0 and 10 are themselves accepted. The keyframes are added later one first, and
// removing the one at 5 leaves the one at 0, whose value 0.0 becomes the constant. The clip starts
// at 0, so positions and ticks agree here.
TEST(ParamEdits, VolumeOnAudioTrackClip) {
  AnimFixture f;
  ASSERT_TRUE(f.project.set_param_keyframe(f.sound, ClipParam::volume(), f.at(5), 10.0f, Easing::ease_out()).ok());
  ASSERT_TRUE(f.project.set_param_keyframe(f.sound, ClipParam::volume(), f.at(0), 0.0f, Easing::linear()).ok());
  EXPECT_EQ(f.clip(f.sound).volume.keyframes()->size(), 2u);
  ASSERT_TRUE(f.project.remove_param_keyframe(f.sound, ClipParam::volume(), f.at(5)).ok());
  ASSERT_TRUE(f.project.remove_param_keyframe(f.sound, ClipParam::volume(), f.at(0)).ok());
  EXPECT_EQ(f.clip(f.sound).volume, ScalarParam::constant(0.0f));
}

TEST(Effects, AddTuneRemove) {
  AnimFixture f;
  EXPECT_EQ(error_text(f.project.add_effect(f.media, "blur")), "invalid parameter: unknown effect 'blur'");
  EXPECT_EQ(error_text(f.project.add_effect(f.sound, "glow")),
            "track TrackId#" + std::to_string(f.a.value) + " (Audio) cannot hold this clip");
  // Neither the clip nor the effect exists, and the effect is reported, so its name is checked
  // before the clip.
  EXPECT_EQ(error_text(f.project.add_effect(ClipId{0}, "blur")), "invalid parameter: unknown effect 'blur'");
  EXPECT_TRUE(f.clip(f.media).effects.empty());
  EXPECT_EQ(*f.project.add_effect(f.media, "vignette"), 0u);
  EXPECT_EQ(*f.project.add_effect(f.media, "glow"), 1u);
  // Refers to an element of the effects list, so it must not be used once an effect is added or
  // removed; its last use comes before remove_effect.
  const auto& glow = f.clip(f.media).effects[1];
  // No value has been set yet, so this is the default. A name the effect does not have gives
  // nullopt instead.
  EXPECT_FLOAT_EQ(*glow.param_value_at("intensity", 0), 0.8f);
  EXPECT_EQ(glow.param_value_at("nope", 0), std::nullopt);

  // The first 1 picks glow among the clip's effects and the second picks intensity among its
  // parameters.
  const ClipParam intensity = ClipParam::effect_param(1, 1);
  ASSERT_TRUE(f.project.set_param_keyframe(f.media, intensity, f.at(110), 4.0f, {}).ok());
  ASSERT_EQ(glow.params.at("intensity").keyframes()->size(), 1u);  // the default is not a keyframe
  EXPECT_EQ(error_text(f.project.set_effect_param(f.media, 1, 1, 4.5f)),
            "invalid parameter: intensity = 4.5 out of range [0, 4]");
  EXPECT_EQ(error_text(f.project.set_effect_param(f.media, 1, 1, kNaN)),
            "invalid parameter: intensity = NaN out of range [0, 4]");
  EXPECT_EQ(error_text(f.project.set_effect_param(f.media, 1, 2, 1.0f)),
            "invalid parameter: effect 'glow' has no parameter at index 2");
  EXPECT_EQ(error_text(f.project.set_effect_param(f.media, 2, 0, 1.0f)), "invalid parameter: effect index 2 out of range");
  ASSERT_TRUE(f.project.set_effect_param(f.media, 1, 1, 0.0f).ok());  // the minimum is accepted
  // Setting a constant discards the keyframe placed at 110, which is why removing it next must
  // fail.
  EXPECT_EQ(glow.params.at("intensity"), ScalarParam::constant(0.0f));
  EXPECT_EQ(error_text(f.project.remove_param_keyframe(f.media, intensity, f.at(110))),
            "invalid parameter: no keyframe at tick 10 on glow.intensity");
  EXPECT_EQ(error_text(f.project.set_param_constant(f.media, intensity, Vec2{})),
            "invalid parameter: effect parameters take a scalar value");
  // set_effect_param has no track-kind check.
  f.project.clip(f.sound)->effects.push_back(EffectInstance{"sharpen", {}});
  // add_effect refuses clips on an audio track, so the effect was put into the list directly to
  // reach this call.
  EXPECT_TRUE(f.project.set_effect_param(f.sound, 0, 0, 3.0f).ok());

  ASSERT_TRUE(f.project.remove_effect(f.media, 0).ok());
  // Later effects move down when one is removed: glow goes from index 1 to 0, and index 1 no
  // longer exists.
  EXPECT_EQ(f.clip(f.media).effects[0].effect_id, "glow");
  EXPECT_EQ(error_text(f.project.remove_effect(f.media, 1)), "invalid parameter: effect index 1 out of range");
}

TEST(EffectInstance, Validation) {
  // A null text marks an instance that must pass. In the keyframed case the first value, 0.5, is
  // in range and the second, 1.5, is not, so validation has to look beyond the first keyframe. The
  // passing case sits exactly on the upper limit 1.
  const std::pair<EffectInstance, const char*> cases[] = {
      {{"x", {}}, "invalid parameter: unknown effect 'x'"},
      {{"glow", {{"radius", ScalarParam::constant(1)}}}, "invalid parameter: effect 'glow' has no parameter 'radius'"},
      {{"glow", {{"threshold", ScalarParam::keyframed({})}}}, "invalid parameter: keyframed param with no keyframes"},
      {{"glow", {{"threshold", ScalarParam::keyframed({{0, 0.5f, {}}, {5, 1.5f, {}}})}}},
       "invalid parameter: threshold = 1.5 out of range [0, 1]"},
      {{"glow", {{"threshold", ScalarParam::constant(1)}}}, nullptr},
  };
  for (const auto& [inst, text] : cases) {
    auto r = inst.validate();
    if (text) {
      EXPECT_EQ(error_text(r), text);
    } else {
      EXPECT_TRUE(r.ok());
    }
  }
}

TEST(Transitions, AddReplaceDurationRemove) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const ClipId a = f.media_clip(v, 0, 10);
  const ClipId b = f.media_clip(v, 10, 10);
  // Starts one tick after b ends at 20, so b has a neighbour but no abutting one, while c has
  // nothing to its right.
  const ClipId c = f.media_clip(v, 21, 10);
  EXPECT_EQ(error_text(f.project.add_transition(a, "fade")), "invalid parameter: unknown transition 'fade'");
  EXPECT_EQ(error_text(f.project.add_transition(ClipId{0}, "slide")), "unknown clip: ClipId#0");
  EXPECT_EQ(error_text(f.project.add_transition(b, "slide")), "invalid parameter: clip has no abutting clip to its right");
  EXPECT_EQ(error_text(f.project.add_transition(c, "slide")), "invalid parameter: clip has no abutting clip to its right");
  ASSERT_TRUE(f.project.add_transition(a, "crossfade").ok());
  const Track& track = *f.project.timeline.track(v);
  ASSERT_TRUE(f.project.set_transition_duration(a, 40).ok());
  // No longer than the shorter clip it joins, asked or as added.
  EXPECT_EQ(track.transitions[0].duration, 10);
  ASSERT_TRUE(f.project.set_transition_duration(a, 6).ok());
  // The same kind asked for again changes nothing; another kind takes the
  // cut with the length the user gave it.
  const Project before = f.project;
  ASSERT_TRUE(f.project.add_transition(a, "crossfade").ok());
  EXPECT_EQ(f.project, before);
  ASSERT_TRUE(f.project.add_transition(a, "wipe_up").ok());
  ASSERT_EQ(track.transitions.size(), 1u);
  // One entry remains for the cut, with the new kind and the length 6 set earlier.
  EXPECT_EQ(track.transitions[0], (Transition{a, b, "wipe_up", 6}));
  // Lengths below one tick are raised to 1 rather than refused.
  for (int64_t d : {0, -5}) {
    ASSERT_TRUE(f.project.set_transition_duration(a, d).ok());
    EXPECT_EQ(track.transitions[0].duration, 1);
  }
  // A transition is addressed by its left clip. The one between a and b belongs to a, so b has
  // none to change or remove.
  EXPECT_EQ(error_text(f.project.set_transition_duration(b, 5)), "invalid parameter: clip has no transition at its right junction");
  EXPECT_EQ(error_text(f.project.remove_transition(b)), "invalid parameter: clip has no transition at its right junction");
  ASSERT_TRUE(f.project.remove_transition(a).ok());
  EXPECT_FALSE(f.project.has_transitions());
}

TEST(Transitions, SnapshotRestorePrune) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const ClipId a = f.media_clip(v, 0, 10);
  const ClipId b = f.media_clip(v, 10, 10);
  ASSERT_TRUE(f.project.add_transition(a, "slide").ok());
  const TrackTransitions snap = f.project.snapshot_transitions();
  ASSERT_EQ(snap.size(), 1u);
  // Opens a gap of one tick between the clips. The move itself leaves the transition in place,
  // which is why the first prune reports a removal and the second finds nothing to do.
  ASSERT_TRUE(f.project.move_clip(b, v, f.at(11)).ok());
  EXPECT_TRUE(f.project.prune_transitions());
  EXPECT_FALSE(f.project.has_transitions());
  EXPECT_FALSE(f.project.prune_transitions());
  // Restoring does not test whether the clips abut: b still starts at 11, yet the transition comes
  // back.
  f.project.restore_transitions(snap);
  EXPECT_TRUE(f.project.has_transitions());

  // A track added after the snapshot keeps its list; a removed one is skipped.
  const TrackId later = f.add_track(TrackKind::Video);
  const ClipId x = f.media_clip(later, 0, 5);
  f.media_clip(later, 5, 5);
  ASSERT_TRUE(f.project.add_transition(x, "slide").ok());
  f.project.timeline.remove_track(v);
  f.project.restore_transitions(snap);
  EXPECT_EQ(f.project.timeline.track(later)->transitions.size(), 1u);
  // Only the later track's list is counted, so restoring did not bring the removed track back.
  EXPECT_EQ(f.project.snapshot_transitions().size(), 1u);
}

}  // namespace
}  // namespace vantrel_models
