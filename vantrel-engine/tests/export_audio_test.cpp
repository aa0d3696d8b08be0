/*
 * Checks how a project's timeline becomes an export sound mix: which clips enter the plan, and
 * what samples come out when that plan is rendered. The tests build a session with generated
 * media, edit it through engine actions, take a plan from the resulting project and render it, so
 * an edit made after planning needs a new plan. Rendered audio is interleaved stereo at 48000
 * frames per second, while clip positions are ticks at 30 per second, so one tick is 1600 frames.
 * Expected values are computed from the generated source, or bounded by level, onset and pitch
 * where stretching or noise reduction makes exact samples unpredictable.
 */
#include <vantrel_engine/export_audio.hpp>

#include <cmath>
#include <functional>
#include <limits>

#include <vantrel_audio/stretch.hpp>

#include "sound_support.hpp"

namespace vantrel_engine::testing {
namespace {

using export_audio::plan_export_audio;
using export_audio::render_export_audio;

// An entry without a whole span counts as not retimed, and so does one whose whole span exists for
// another reason, because the flag inside is tested as well.
bool retimed(const export_audio::ExportAudioEntry& e) { return e.span.whole && e.span.whole->retimed; }

// Left and right get independent samples, so swapped or merged channels would show up in a
// comparison. The fixed seed gives the same samples on each run, and uniform values in [-amp, amp)
// have an RMS near amp / sqrt(3), which the noise reduction test relies on.
std::vector<float> noise(std::size_t frames, float amp, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-amp, amp);
  std::vector<float> v(frames * 2);
  for (auto& x : v) x = d(rng);
  return v;
}

TEST(ExportAudioPlan, CollectsOnlyClipsThatAreHeard) {
  SoundSession s;
  // With nothing to hear the result is an empty optional rather than a plan without entries.
  EXPECT_FALSE(plan_export_audio(s.engine.project()).has_value());

  const auto tone = sound_test::to_stereo(sound_test::sine(440, 48000, 96000));
  const auto with = s.add_media("tone.wav", tone);
  const auto without = s.add_media("silent.wav", tone, false);
  s.add_clip(s.audio, without, 0, 0, 30);
  EXPECT_FALSE(plan_export_audio(s.engine.project()).has_value()) << "media without sound";

  const auto heard = s.add_clip(s.audio, with, 0, 30, 30);
  apply_ok(s.engine, Action::SetTrackMuted{s.audio, true});
  EXPECT_FALSE(plan_export_audio(s.engine.project()).has_value()) << "muted track";
  apply_ok(s.engine, Action::SetTrackMuted{s.audio, false});
  apply_ok(s.engine, Action::SetTrackEnabled{s.audio, false});
  ASSERT_TRUE(plan_export_audio(s.engine.project()).has_value()) << "a disabled track is still heard";

  // Both fades are zero here, so the constant volume is the only reason for the clip to drop out.
  apply_ok(s.engine, Action::SetClipAudio{heard, 0.0f, {0, {30, 1}}, {0, {30, 1}}});
  EXPECT_FALSE(plan_export_audio(s.engine.project()).has_value()) << "constant volume 0";
  // Keyframe times are timeline times. The clip starts at tick 30, so ticks 30 and 40 become
  // clip-local 0 and 10, and 10 * 1600 gives the frame 16000 expected below.
  apply_ok(s.engine, Action::SetParamKeyframe{heard, vm::ClipParam::volume(), {30, {30, 1}}, 0.0f, {}});
  apply_ok(s.engine, Action::SetParamKeyframe{heard, vm::ClipParam::volume(), {40, {30, 1}}, 1.0f, {}});
  auto plan = plan_export_audio(s.engine.project());
  ASSERT_TRUE(plan.has_value()) << "keyframed volume reaching 0";
  // The clip on the soundless media still lies on the same track, so a count of one shows that it
  // is skipped while its neighbour is kept.
  ASSERT_EQ(plan->entries.size(), 1u);
  const auto& e = plan->entries[0].span;
  EXPECT_EQ(e.start, 48000);
  EXPECT_EQ(e.end, 96000);
  ASSERT_NE(e.volume.keyframes(), nullptr);
  EXPECT_EQ(e.volume.keyframes()->front().t, 0);
  EXPECT_EQ(e.volume.keyframes()->back().t, 16000);  // tick 10 of the clip at 30 fps
  // A volume curve alone does not make the clip a whole span.
  EXPECT_FALSE(e.whole.has_value());

  // Equal numerator and denominator stream; anything else is stretched.
  apply_ok(s.engine, Action::SetClipSpeed{heard, {2, 2}, false});
  EXPECT_FALSE(retimed(plan_export_audio(s.engine.project())->entries[0]));
  // The last field reverses the clip. Even at an equal ratio a reversed clip counts as retimed.
  apply_ok(s.engine, Action::SetClipSpeed{heard, {2, 2}, true});
  EXPECT_TRUE(retimed(plan_export_audio(s.engine.project())->entries[0]));
}

TEST(ExportAudioMix, MatchesAReferenceMixWithKeyframesAndFades) {
  SoundSession s;
  // The peaks stay low on purpose: 0.3 * 0.8 + 0.4 = 0.64 at most, so the limit at 1.0 never
  // touches the mix and a plain sum is a valid reference.
  const auto a_src = noise(5 * 48000, 0.3f, 1);
  const auto b_src = sound_test::to_stereo(sound_test::sine(300, 48000, 5 * 48000, 0.4f));
  const auto a = s.add_media("a.wav", a_src);
  const auto b = s.add_media("b.wav", b_src);
  // a: source from 0.5 s, on the timeline 0.2 s to 2.2 s, fade in 0.3 s, fade out 0.5 s.
  const auto ca = s.add_clip(s.audio, a, 15, 6, 60);
  apply_ok(s.engine, Action::SetClipAudio{ca, 0.8f, {9, {30, 1}}, {15, {30, 1}}});
  // b: on another track from 1 s to 3 s, volume ramping 1 -> 0.25 between ticks 10 and 40.
  const auto track2 = s.add_track(vm::TrackKind::Audio, "A2");
  const auto cb = s.add_clip(track2, b, 0, 30, 60);
  // Given in timeline ticks; the clip starts at tick 30, so these land on its local ticks 10 and
  // 40.
  apply_ok(s.engine, Action::SetParamKeyframe{cb, vm::ClipParam::volume(), {40, {30, 1}}, 1.0f, {}});
  apply_ok(s.engine, Action::SetParamKeyframe{cb, vm::ClipParam::volume(), {70, {30, 1}}, 0.25f, {}});

  auto plan = plan_export_audio(s.engine.project());
  ASSERT_TRUE(plan.has_value());
  // One second longer than the end of the last clip at 3 s, so the comparison also covers silence
  // after both clips.
  const int64_t frames = 4 * 48000;
  const auto mix = render_all(*plan, frames);

  // Fades multiply the volume: the 9 tick fade in is 14400 frames and the 15 tick fade out 24000.
  // At f = 7200 the gain is 0.8 * 0.5 = 0.4, and at f = 84000, with 12000 frames left, it is 0.4
  // again.
  auto ref_gain_a = [](int64_t f) {  // f: frame from the clip's start; length 96000
    double g = 0.8;
    if (f < 14400) g *= double(f) / 14400.0;
    if (96000 - f < 24000) g *= double(96000 - f) / 24000.0;
    return g;
  };
  // The first and last keyframe values hold outside the ramp. Inside, frame 40000 is tick 25,
  // giving 1 - 0.75 * 15 / 30 = 0.625.
  auto ref_gain_b = [](int64_t f) {
    const double t = double(f) / 1600.0;  // clip-local ticks
    if (t <= 10) return 1.0;
    if (t >= 40) return 0.25;
    return 1.0 + (0.25 - 1.0) * (t - 10) / 30.0;
  };
  double worst = 0;
  for (int64_t f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      double expect = 0;
      // The clip starts at tick 6, frame 9600, and reads from source tick 15, frame 24000, so mix
      // frame 9600 must hold source frame 24000.
      if (f >= 9600 && f < 9600 + 96000) expect += a_src[2 * (24000 + f - 9600) + c] * ref_gain_a(f - 9600);
      if (f >= 48000 && f < 48000 + 96000) expect += b_src[2 * (f - 48000) + c] * ref_gain_b(f - 48000);
      worst = std::max(worst, std::fabs(expect - mix[2 * f + c]));
    }
  }
  EXPECT_LT(worst, 1e-3);
}

TEST(ExportAudioMix, LimitsTheSumAndLeavesFramesBeforeAClipAlone) {
  SoundSession s;
  // 300 Hz: the second clip, 16000 frames later, is exactly in phase with the first.
  const auto loud = s.add_media("loud.wav", sound_test::to_stereo(sound_test::sine(300, 48000, 48000, 0.9f)));
  s.add_clip(s.audio, loud, 0, 0, 30);
  const auto track2 = s.add_track(vm::TrackKind::Audio, "A2");
  // Starts at tick 10 = frame 16000, which lies inside a block of 3000 frames.
  s.add_clip(track2, loud, 0, 10, 20);
  auto plan = plan_export_audio(s.engine.project());
  ASSERT_TRUE(plan.has_value());
  // Frame 16000 is 1000 frames into the sixth block, which covers 15000 to 17999, so the second
  // clip has to be added at an offset within the block.
  const auto mix = render_all(*plan, 48000, 3000);
  const auto src = sound_test::sine(300, 48000, 48000, 0.9f);
  float peak = 0;
  // Only the first clip sounds here, and it must come through unscaled although the sum is limited
  // later.
  for (int64_t f = 0; f < 16000; ++f) ASSERT_NEAR(mix[2 * f], src[f], 1e-5f) << f;
  for (int64_t f = 16000; f < 48000; ++f) {
    const float sum = src[f] + src[f - 16000];
    ASSERT_NEAR(mix[2 * f], std::clamp(sum, -1.0f, 1.0f), 1e-5f) << f;
    peak = std::max(peak, std::fabs(mix[2 * f]));
  }
  // The two sines add up to 1.8 at their crests, so the limit must really be reached; without this
  // the loop could pass on a mix that never needed it.
  EXPECT_EQ(peak, 1.0f);
}

TEST(ExportAudioMix, MediaEndingBeforeTheClipLeavesTheRestSilent) {
  SoundSession s;
  const auto shortm =
      s.add_media("short.wav", sound_test::to_stereo(sound_test::sine(440, 48000, 24000)), true, 100);
  // The model believes the file lasts longer than it does.
  s.add_clip(s.audio, shortm, 0, 0, 30);
  auto plan = plan_export_audio(s.engine.project());
  ASSERT_TRUE(plan.has_value());
  const auto mix = render_all(*plan, 48000);
  EXPECT_GT(sound_test::rms(mix.data(), 2 * 24000), 0.3);
  // The file holds 24000 frames and the clip spans 48000. The second half must be exactly zero,
  // with no repeated or stale samples.
  EXPECT_EQ(sound_test::rms(mix.data() + 2 * 24000, 2 * 24000), 0.0);
  EXPECT_TRUE(plan->entries[0].exhausted);
}

TEST(ExportAudioMix, FadeInRampsLinearly) {
  SoundSession s;
  std::vector<float> dc(96000 * 2, 0.5f);
  const auto m = s.add_media("dc.wav", dc);
  const auto c = s.add_clip(s.audio, m, 0, 0, 60);
  // No volume is passed, and the plateau of 0.5 expected below shows that the gain stays at 1.
  apply_ok(s.engine, Action::SetClipAudio{c, std::nullopt, {15, {30, 1}}, {0, {30, 1}}});
  auto plan = plan_export_audio(s.engine.project());
  const auto mix = render_all(*plan, 48000);
  // The 15 tick fade lasts 24000 frames, so frame 6000 expects 0.5 * 0.25 = 0.125. Frames 23999
  // and 24000 sit on either side of the point where the ramp meets full level.
  for (int64_t f : {0L, 6000L, 12000L, 23999L, 24000L, 30000L}) {
    const float expect = 0.5f * std::min(1.0f, float(f) / 24000.0f);
    EXPECT_NEAR(mix[2 * f], expect, 1e-5f) << f;
  }
}

TEST(ExportAudioMix, FailuresNameTheStepAndTheFile) {
  SoundSession s;
  const auto m = s.add_media("gone.wav", sound_test::to_stereo(sound_test::sine(440, 48000, 4800)));
  s.add_clip(s.audio, m, 0, 0, 3);
  // Removed before planning, yet the plan is still made: the missing file surfaces as an error
  // only when a block is rendered.
  std::filesystem::remove(s.dir / "gone.wav");
  auto plan = plan_export_audio(s.engine.project());
  ASSERT_TRUE(plan.has_value());
  std::vector<float> block(3200);
  auto r = render_export_audio(*plan, 0, block);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(), "export: open audio source " + (s.dir / "gone.wav").string() + ": failed to open media");

  SoundSession t;
  const auto n = t.add_media("gone.wav", sound_test::to_stereo(sound_test::sine(440, 48000, 4800)));
  const auto c = t.add_clip(t.audio, n, 0, 0, 3);
  // Noise reduction takes another path to the file, so the same missing file is reported under a
  // different step name.
  apply_ok(t.engine, Action::SetDenoise{c, true});
  std::filesystem::remove(t.dir / "gone.wav");
  auto plan2 = plan_export_audio(t.engine.project());
  auto r2 = render_export_audio(*plan2, 0, block);
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(r2.error().to_string(), "export: render denoised audio " + (t.dir / "gone.wav").string() + ": failed to open media");
}

// Index of the first frame whose left sample exceeds `level`.
int64_t onset(const std::vector<float>& stereo, float level) {
  for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
    if (std::fabs(stereo[2 * i]) > level) return static_cast<int64_t>(i);
  }
  // Stays far outside the tolerance of the onset check, so a silent mix fails there.
  return -1;
}

TEST(ExportAudioMix, StretchedClipsKeepTheirPlaceLengthAndPitch) {
  SoundSession s;
  // Silence for 0.5 s, then a tone.
  auto src = sound_test::sine(440, 48000, 4 * 48000, 0.5f);
  for (std::size_t i = 0; i < 24000; ++i) src[i] = 0.0f;
  const auto m = s.add_media("late.wav", sound_test::to_stereo(src));
  const auto c = s.add_clip(s.audio, m, 0, 0, 60);
  // Half speed with the pitch kept: the clip lasts 4 s and the tone starts at 1 s.
  apply_ok(s.engine, Action::SetClipSpeed{c, {1, 2}, false});
  ASSERT_EQ(s.clip(c).timeline.duration.value, 120);
  auto plan = plan_export_audio(s.engine.project());
  ASSERT_TRUE(retimed(plan->entries[0]));
  const auto mix = render_all(*plan, 4 * 48000);
  // The tone begins at source frame 24000, which half speed moves to 48000. The tolerance of 1200
  // frames is 25 ms.
  EXPECT_NEAR(double(onset(mix, 0.1f)), 48000.0, 1200.0);
  EXPECT_GT(sound_test::rms(mix.data() + mix.size() - 4800, 4800), 0.25) << "tail kept";
  std::vector<float> steady(sound_test::left_of(mix));
  // Guards the erase below, which would otherwise run past the end of a short mix. Dropping the
  // first 2 s leaves only steady tone for the pitch measurement, clear of the silence and the
  // onset at 1 s.
  ASSERT_GT(steady.size(), 96000u);
  steady.erase(steady.begin(), steady.begin() + 96000);
  EXPECT_NEAR(sound_test::peak_hz(steady, 48000), 440.0, 4.4);
  for (float v : mix) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);

  // Without pitch preservation the pitch follows the speed.
  apply_ok(s.engine, Action::SetClipPitch{c, false});
  auto plan2 = plan_export_audio(s.engine.project());
  // At half speed without pitch preservation the ratio is 0.5, so 440 Hz is expected to come out
  // as 220 Hz.
  EXPECT_FLOAT_EQ(plan2->entries[0].span.whole->pitch_ratio(), 0.5f);
  const auto mix2 = render_all(*plan2, 4 * 48000);
  std::vector<float> steady2(sound_test::left_of(mix2));
  ASSERT_GT(steady2.size(), 96000u);
  steady2.erase(steady2.begin(), steady2.begin() + 96000);
  EXPECT_NEAR(sound_test::peak_hz(steady2, 48000), 220.0, 2.2);
}

TEST(ExportAudioMix, ReversedAndRampedClipsRenderWholeSpans) {
  SoundSession s;
  auto src = sound_test::sine(440, 48000, 2 * 48000, 0.5f);
  for (std::size_t i = 0; i < 24000; ++i) src[i] = 0.0f;  // silent first half second
  const auto m = s.add_media("late.wav", sound_test::to_stereo(src));
  const auto c = s.add_clip(s.audio, m, 0, 0, 60);
  apply_ok(s.engine, Action::SetClipSpeed{c, {1, 1}, true});
  auto plan = plan_export_audio(s.engine.project());
  ASSERT_TRUE(retimed(plan->entries[0]));
  const auto mix = render_all(*plan, 2 * 48000);
  // Reversed, the silence comes last.
  EXPECT_GT(sound_test::rms(mix.data() + 2 * 24000, 2 * 48000), 0.25);
  // The tone ends at frame 72000 and this window starts at 76000, leaving 4000 frames for the
  // stretcher to ring out.
  EXPECT_LT(sound_test::rms(mix.data() + mix.size() - 2 * 20000, 2 * 20000), 0.02);

  SoundSession t;
  const auto n = t.add_media("tone.wav", sound_test::to_stereo(sound_test::sine(440, 48000, 3 * 48000, 0.5f)));
  const auto d = t.add_clip(t.audio, n, 0, 0, 90);
  auto ramp = vm::speed_curve_preset("ramp_up");
  ASSERT_TRUE(ramp.has_value());
  apply_ok(t.engine, Action::SetSpeedCurve{d, *ramp});
  auto plan2 = plan_export_audio(t.engine.project());
  ASSERT_TRUE(plan2->entries[0].span.whole->speed_curve.has_value());
  // The end is taken from the plan, not derived from the 90 ticks; it equals the length because
  // the clip starts at frame 0.
  const int64_t frames = plan2->entries[0].span.end;
  const auto mix2 = render_all(*plan2, frames);
  for (float v : mix2) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);
  // Sound from start to end: no latency gap at the start, and the stretcher's
  // lag does not drift while the ramp speeds up, so the tail is complete.
  EXPECT_GT(sound_test::rms(mix2.data() + 2 * 2400, 2 * 4800), 0.2);
  EXPECT_GT(sound_test::rms(mix2.data() + mix2.size() - 2 * 4800, 2 * 4800), 0.2) << "tail kept";
}

// A ramped clip too short to hold the stretcher's latency twice cannot follow
// its curve block by block; it is stretched in one pass aligned for that
// latency, so it still sounds from its first frame to its last.
TEST(ExportAudioMix, RampedClipShorterThanTwiceTheStretchLatencySoundsThroughout) {
  for (const char* preset : {"ramp_up", "ramp_down", "bullet"}) {
    SCOPED_TRACE(preset);
    SoundSession t;
    const auto n = t.add_media("tone.wav", sound_test::to_stereo(sound_test::sine(440, 48000, 48000, 0.5f)));
    // 0.5 s into the timeline, 3 ticks of 30 fps long, from 0.2 s into the tone.
    const auto d = t.add_clip(t.audio, n, 6, 15, 3);
    apply_ok(t.engine, Action::SetSpeedCurve{d, *vm::speed_curve_preset(preset)});
    auto plan = plan_export_audio(t.engine.project());
    ASSERT_TRUE(plan.has_value());
    const auto& span = plan->entries[0].span;
    ASSERT_TRUE(span.whole && span.whole->speed_curve.has_value());
    const int64_t length = span.end - span.start;
    // The stretcher's latency is smallest for a ratio of 1 and only grows with
    // the curve's steepest block, so this clip takes the short way.
    ASSERT_LT(length, 2 * vantrel_audio::stretch::TimeStretcher(2, 48000).output_latency());
    // Keeps the 1200 frame windows at the clip's start and end from overlapping, so each level is
    // measured on its own audio.
    ASSERT_GT(length, 2400);

    // The extra 4800 frames make room to check that nothing sounds past the clip's end.
    const auto mix = render_all(*plan, span.end + 4800);
    EXPECT_EQ(sound_test::rms(mix.data(), 2 * static_cast<std::size_t>(span.start)), 0.0) << "before the clip";
    EXPECT_GT(sound_test::rms(mix.data() + 2 * span.start, 2 * 1200), 0.2) << "from the clip's start";
    EXPECT_GT(sound_test::rms(mix.data() + 2 * (span.end - 1200), 2 * 1200), 0.2) << "to the clip's end";
    EXPECT_EQ(sound_test::rms(mix.data() + 2 * span.end, 2 * 4800), 0.0) << "after the clip";
    for (float v : mix) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);
  }
}

TEST(ExportAudioMix, NoiseReducedClipKeepsItsLengthAndPlace) {
  SoundSession s;
  auto src = noise(2 * 48000, 0.02f, 9);
  const auto tone = sound_test::sine(440, 48000, 2 * 48000, 0.3f);
  // Adds the tone to both channels from 1 s to 1.5 s of the source. With the clip placed at tick
  // 15, frame 24000, that is mix frames 72000 to 96000.
  for (std::size_t i = 48000; i < 72000; ++i) src[2 * i] += tone[i], src[2 * i + 1] += tone[i];
  const auto m = s.add_media("noisy.wav", src);
  const auto c = s.add_clip(s.audio, m, 0, 15, 60);
  apply_ok(s.engine, Action::SetDenoise{c, true});
  auto plan = plan_export_audio(s.engine.project());
  // Noise reduction on its own must not mark a clip as retimed.
  ASSERT_FALSE(retimed(plan->entries[0]));
  const auto mix = render_all(*plan, 3 * 48000);
  EXPECT_EQ(sound_test::rms(mix.data(), 2 * 24000), 0.0) << "before the clip";
  // Mix frames 48000 to 60000 hold noise only. Its source RMS is about 0.02 / sqrt(3) = 0.0115,
  // and the bound asks for less than half of that.
  EXPECT_LT(sound_test::rms(mix.data() + 2 * 48000, 2 * 12000), 0.02 / std::sqrt(3.0) / 2) << "noise lowered";
  // Source frames 50000 to 70000 lie inside the tone, whose RMS is about 0.21, so the bound of 0.1
  // fails if the reduction removes it along with the noise or shifts it far.
  EXPECT_GT(sound_test::rms(mix.data() + 2 * (24000 + 50000), 2 * 20000), 0.1) << "tone kept";
}

}  // namespace
}  // namespace vantrel_engine::testing
