#include <vantrel_engine/action/edit/duck.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

#include "sound_support.hpp"

namespace vantrel_engine::testing {
namespace {

vm::RationalTime t30(int64_t v) { return {v, {30, 1}}; }

// A 1 kHz "voice" (inside the speech band) speaking from `from` to `to` seconds.
std::vector<float> voice(double seconds, double from, double to, float amp = 0.3f) {
  auto v = sound_test::sine(1000, 48000, static_cast<std::size_t>(seconds * 48000), amp);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double t = double(i) / 48000;
    if (t < from || t >= to) v[i] = 0.0f;
  }
  return sound_test::to_stereo(v);
}

TEST(DetectBeats, StoresBeatsAsSourceTicksFromTheMediaStart) {
  SoundSession s;
  // Clicks at 120 bpm from 10.13 s: the clip's source starts at 10 s (tick 300).
  auto clicks = sound_test::click_track(120, 48000, 20.0, 0.13);
  const auto m = s.add_media("clicks.wav", sound_test::to_stereo(clicks));
  const auto c = s.add_clip(s.audio, m, 300, 0, 240);
  auto out = apply_ok(s.engine, Action::DetectBeats{c});
  EXPECT_EQ(out.as<ActionOutcome::Edited>().change.as<TimelineChange::Updated>().clip, c);
  const auto beats = s.clip(c).beats;
  ASSERT_GE(beats.size(), 14u);
  EXPECT_GE(beats.front(), 300);
  EXPECT_LT(beats.front(), 300 + 15);
  for (std::size_t i = 1; i < beats.size(); ++i) EXPECT_NEAR(double(beats[i] - beats[i - 1]), 15.0, 1.0);
  for (int64_t b : beats) {
    const double sec = double(b) / 30.0 - 10.13;
    EXPECT_NEAR(sec - 0.5 * std::round(sec / 0.5), 0.0, 0.15) << b;
  }
  ASSERT_TRUE(s.engine.undo());
  EXPECT_TRUE(s.clip(c).beats.empty());
}

// Cuts snap to the stored beats: each click of a steady track has one within
// a frame at 24 fps, the click at the very start too.
TEST(DetectBeats, EveryClickOfASteadyTrackHasABeatWithinAFrame) {
  struct Case {
    double bpm, first;
  };
  for (const Case& c : {Case{120, 0.2}, Case{100, 0.0}, Case{174, 0.05}}) {
    SCOPED_TRACE(::testing::Message() << c.bpm << " bpm from " << c.first << " s");
    SoundSession s;
    const auto m = s.add_media("clicks.wav", sound_test::to_stereo(sound_test::click_track(c.bpm, 48000, 10.2, c.first)));
    const auto clip = s.add_clip(s.audio, m, 0, 0, 306);
    apply_ok(s.engine, Action::DetectBeats{clip});
    std::vector<double> beats;
    for (int64_t b : s.clip(clip).beats) beats.push_back(double(b) / 30.0);
    ASSERT_FALSE(beats.empty());
    for (double t = c.first; t < 10.15; t += 60.0 / c.bpm) {
      double nearest = 1e9;
      for (double b : beats) nearest = std::min(nearest, std::abs(b - t));
      EXPECT_LT(nearest, 1.0 / 24.0) << "click at " << t;
    }
  }
}

TEST(DetectBeats, SilenceClearsEarlierBeats) {
  SoundSession s;
  const auto m = s.add_media("silence.wav", std::vector<float>(10 * 48000 * 2, 0.0f));
  const auto c = s.add_clip(s.audio, m, 0, 0, 300);
  vm::Project with_beats = s.engine.project();
  ASSERT_TRUE(with_beats.set_clip_beats(c, {30, 60, 90}).ok());
  s.engine.replace_project(std::move(with_beats));
  ASSERT_EQ(s.clip(c).beats.size(), 3u);
  apply_ok(s.engine, Action::DetectBeats{c});
  EXPECT_TRUE(s.clip(c).beats.empty());
  ASSERT_TRUE(s.engine.undo());
  EXPECT_EQ(s.clip(c).beats, (std::vector<int64_t>{30, 60, 90}));
}

TEST(DetectBeats, RefusesClipsWithoutSound) {
  SoundSession s;
  const auto m = s.add_media("mute.wav", voice(2, 0, 2), false);
  const auto c = s.add_clip(s.audio, m, 0, 0, 30);
  const auto title = apply_ok(s.engine, Action::AddGenerated{text_generator("Hi"), s.text, {t30(0), t30(30)}})
                         .as<ActionOutcome::Edited>()
                         .change.as<TimelineChange::Created>()
                         .clip;
  EXPECT_EQ(apply_error(s.engine, Action::DetectBeats{title}),
            "invalid parameter: beat detection requires a media clip");
  EXPECT_EQ(apply_error(s.engine, Action::DetectBeats{c}), "invalid parameter: clip media has no audio to analyze");
  EXPECT_EQ(apply_error(s.engine, Action::DetectBeats{vm::ClipId{987654}}), "unknown clip: ClipId#987654");

  const auto gone = s.add_media("gone.wav", voice(2, 0, 2));
  const auto g = s.add_clip(s.audio, gone, 0, 40, 30);
  std::filesystem::remove(s.dir / "gone.wav");
  const auto revision = s.engine.revision();
  EXPECT_EQ(apply_error(s.engine, Action::DetectBeats{g}), "failed to open media");
  EXPECT_EQ(s.engine.revision(), revision);
}

// Volume keyframes of a clip as (clip-local tick, value).
std::vector<std::pair<int64_t, float>> keys_of(const vm::Clip& c) {
  std::vector<std::pair<int64_t, float>> out;
  if (const auto* k = c.volume.keyframes()) {
    for (const auto& kf : *k) out.emplace_back(kf.t, kf.v);
  }
  return out;
}

TEST(Duck, LowersMusicWhileTheVoiceSpeaks) {
  SoundSession s;
  const auto v = s.add_media("voice.wav", voice(4, 1.0, 2.0));
  const auto m = s.add_media("music.wav", sound_test::to_stereo(sound_test::sine(200, 48000, 4 * 48000, 0.2f)));
  const auto vc = s.add_clip(s.audio, v, 0, 0, 120);
  const auto track2 = s.add_track(vm::TrackKind::Audio, "Music");
  const auto mc = s.add_clip(track2, m, 0, 0, 120);
  apply_ok(s.engine, Action::SetClipAudio{mc, 0.5f, t30(0), t30(0)});

  auto out = apply_ok(s.engine, Action::Duck{{vc}, {mc}, 0.025f, 0.66f, 0.0f, 0.0f});
  EXPECT_EQ(out.as<ActionOutcome::Edited>().change.as<TimelineChange::Updated>().clip, mc);
  const auto keys = keys_of(s.clip(mc));
  ASSERT_GE(keys.size(), 3u) << s.clip(mc).volume.value_at(0);
  // The voice speaks from 1 s to 2 s (ticks 30 to 60). With no attack or
  // release the gain steps, and the keyframes where it is ducked hold
  // 0.5 x 0.34; those before and after the speech hold 0.5.
  bool ducked = false;
  for (auto [tick, value] : keys) {
    if (tick < 29 || tick > 61) {
      EXPECT_NEAR(value, 0.5f, 0.01f) << tick;
    }
    if (std::fabs(value - 0.17f) < 0.01f) ducked = true;
  }
  EXPECT_TRUE(ducked);
  EXPECT_EQ(keys.front().first, 0);
  EXPECT_EQ(keys.back().first, 120);
  // The voice clip itself is untouched; undo restores the music.
  EXPECT_TRUE(s.clip(vc).volume.is_constant());
  ASSERT_TRUE(s.engine.undo());
  ASSERT_TRUE(s.clip(mc).volume.is_constant());
  EXPECT_EQ(*s.clip(mc).volume.constant_value(), 0.5f);
}

TEST(Duck, AttackAndReleaseShapeTheDip) {
  SoundSession s;
  const auto v = s.add_media("voice.wav", voice(4, 1.0, 2.0));
  const auto m = s.add_media("music.wav", sound_test::to_stereo(sound_test::sine(200, 48000, 4 * 48000, 0.2f)));
  const auto vc = s.add_clip(s.audio, v, 0, 0, 120);
  const auto track2 = s.add_track(vm::TrackKind::Audio, "Music");
  const auto mc = s.add_clip(track2, m, 0, 0, 120);
  apply_ok(s.engine, Action::Duck{{vc}, {mc}, 0.025f, 1.0f, 0.08f, 0.32f});
  const auto& vol = s.clip(mc).volume;
  // 80 ms after the voice starts the gain has fallen by 1 - 1/e; 320 ms after
  // it stops it has recovered the same share.
  EXPECT_NEAR(vol.value_at(30 + 2.4), std::exp(-1.0f), 0.08f);
  EXPECT_LT(vol.value_at(58), 0.05f);
  EXPECT_NEAR(vol.value_at(60 + 9.6), 1.0f - std::exp(-1.0f), 0.08f);
  EXPECT_GT(vol.value_at(110), 0.95f);
}

TEST(Duck, ErrorsAndCasesThatChangeNothing) {
  SoundSession s;
  const auto v = s.add_media("voice.wav", voice(4, 1.0, 2.0));
  const auto quiet = s.add_media("quiet.wav", voice(4, 0, 0), false);
  const auto empty = s.add_media("empty.wav", {}, true, 200);
  const auto m = s.add_media("music.wav", sound_test::to_stereo(sound_test::sine(200, 48000, 8 * 48000, 0.2f)));
  const auto vc = s.add_clip(s.audio, v, 0, 0, 120);
  const auto track2 = s.add_track(vm::TrackKind::Audio, "Music");
  const auto mc = s.add_clip(track2, m, 0, 0, 120);
  const auto late = s.add_clip(track2, m, 0, 150, 90);

  EXPECT_EQ(apply_error(s.engine, Action::Duck{{}, {}, 0.025f, 0.66f, 0.08f, 0.32f}),
            "invalid parameter: ducking needs at least one music clip");
  EXPECT_EQ(apply_error(s.engine, Action::Duck{{}, {mc}, 0.025f, 0.66f, 0.08f, 0.32f}),
            "invalid parameter: ducking needs at least one voice clip");
  EXPECT_EQ(apply_error(s.engine, Action::Duck{{vm::ClipId{424242}}, {mc}, 0.025f, 0.66f, 0.08f, 0.32f}),
            "unknown clip: ClipId#424242");

  const vm::Project before = s.engine.project();
  // A voice without sound, and a voice whose file holds no samples at all:
  // the music keeps unity gain.
  const auto track3 = s.add_track(vm::TrackKind::Audio, "Voices");
  const auto qc = s.add_clip(track3, quiet, 0, 0, 60);
  const auto ec = s.add_clip(track3, empty, 0, 60, 60);
  const vm::Project with_voices = s.engine.project();
  apply_ok(s.engine, Action::Duck{{qc, ec}, {mc}, 0.025f, 0.66f, 0.08f, 0.32f});
  EXPECT_EQ(s.engine.project().timeline, with_voices.timeline);
  // Music away from the voice is left alone.
  apply_ok(s.engine, Action::Duck{{vc}, {late}, 0.025f, 0.66f, 0.08f, 0.32f});
  EXPECT_TRUE(s.clip(late).volume.is_constant());
  (void)before;
}

TEST(Duck, TheLaterPointOnATickReplacesTheEarlier) {
  SoundSession s;
  // The voice starts at 1.0 s exactly: windows 99 (full gain) and 100 (ducked)
  // both land on tick 30, and the step ends inside the same frame.
  const auto v = s.add_media("voice.wav", voice(4, 1.0, 2.0));
  const auto m = s.add_media("music.wav", sound_test::to_stereo(sound_test::sine(200, 48000, 4 * 48000, 0.2f)));
  const auto vc = s.add_clip(s.audio, v, 0, 0, 120);
  const auto t2 = s.add_track(vm::TrackKind::Audio, "Music");
  const auto mc = s.add_clip(t2, m, 0, 0, 120);
  apply_ok(s.engine, Action::Duck{{vc}, {mc}, 0.025f, 1.0f, 0.0f, 0.0f});
  const auto keys = keys_of(s.clip(mc));
  ASSERT_FALSE(keys.empty());
  for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1].first, keys[i].first) << i;
  // Tick 30 holds the ducked value of window 100, not the full gain of window
  // 99, and nothing was pushed on to tick 31.
  std::optional<float> at30;
  for (auto [tick, value] : keys) {
    if (tick == 30) at30 = value;
    EXPECT_NE(tick, 31);
    EXPECT_NE(tick, 61);
  }
  ASSERT_TRUE(at30.has_value());
  EXPECT_LT(*at30, 0.05f);
  // Where the voice stops, windows 199 (ducked) and 200 (full) share tick 60.
  const auto at60 = std::find_if(keys.begin(), keys.end(), [](const auto& k) { return k.first == 60; });
  ASSERT_NE(at60, keys.end());
  EXPECT_NEAR(at60->second, 1.0f, 0.01f);
}

TEST(Duck, OverlappingVoicesDuckByTheLouder) {
  SoundSession s;
  const auto soft = s.add_media("soft.wav", voice(4, 0.5, 3.0, 0.01f));  // below the threshold
  const auto loud = s.add_media("loud.wav", voice(4, 1.0, 2.0, 0.3f));
  const auto m = s.add_media("music.wav", sound_test::to_stereo(sound_test::sine(200, 48000, 4 * 48000, 0.2f)));
  const auto a = s.add_clip(s.audio, soft, 0, 0, 120);
  const auto t2 = s.add_track(vm::TrackKind::Audio, "V2");
  const auto b = s.add_clip(t2, loud, 0, 0, 120);
  const auto t3 = s.add_track(vm::TrackKind::Audio, "Music");
  const auto mc = s.add_clip(t3, m, 0, 0, 120);
  apply_ok(s.engine, Action::Duck{{a, b}, {mc}, 0.025f, 1.0f, 0.02f, 0.02f});
  // Keyframes are checked rather than values between them: the soft voice
  // alone puts none below full gain, the loud one takes the music to silence.
  for (auto [tick, value] : keys_of(s.clip(mc))) {
    if (tick < 30 || tick > 62) {
      EXPECT_NEAR(value, 1.0f, 0.03f) << tick;
    }
    if (tick >= 34 && tick <= 59) {
      EXPECT_NEAR(value, 0.0f, 0.03f) << tick;
    }
  }
}

TEST(Duck, WindowsRoundHalfAwayFromZero) {
  EXPECT_EQ(action::edit::duck_window(0, {30, 1}), 0);
  EXPECT_EQ(action::edit::duck_window(3, {30, 1}), 10);
  EXPECT_EQ(action::edit::duck_window(1, {24000, 1001}), 4);  // 4.17
  EXPECT_EQ(action::edit::duck_window(1, {200, 1}), 1);       // 0.5 rounds up
  EXPECT_EQ(action::edit::duck_window(-1, {200, 1}), -1);
}

}  // namespace
}  // namespace vantrel_engine::testing
