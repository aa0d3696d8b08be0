#include "vantrel_ui/inspector/audio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel_ui::inspector;
using vantrel_ui::timeline::ClipRow;
using vantrel_ui::timeline::KeyframeRow;

namespace {
KeyframeRow key(std::int32_t tick, float gain, std::int32_t easing = 0) {
  KeyframeRow r;
  r.tick = tick;
  r.x = gain;
  r.easing = easing;
  return r;
}
ClipRow clip_at(std::int32_t start, std::int32_t duration, float volume = 1.0f) {
  ClipRow c;
  c.start = start;
  c.duration = duration;
  c.volume = volume;
  return c;
}
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(AudioVolumeState, ConstantVolumeHasNoKeyframeSituation) {
  const VolumeState s = volume_state(clip_at(100, 50, 0.4f), 120);
  EXPECT_EQ(s, (VolumeState{0.4f, 0, -1, -1, false, false}));
}

// Keys at 100 (gain 0), 120 (gain 1, ease out) and 140 (gain 0.5) on a clip
// spanning ticks 100..149: the value follows the playhead, the keyframe fields
// compare the playhead as given, the value uses it clamped into the clip.
TEST(AudioVolumeState, KeyframedVolumeAtThePlayhead) {
  ClipRow c = clip_at(100, 50);
  c.volume_keys = {key(100, 0.0f), key(120, 1.0f, 2), key(140, 0.5f)};
  struct Case {
    std::int64_t tick;
    VolumeState state;
  } cases[] = {
      {110, {0.5f, 0, 120, 100, true, false}},
      {120, {1.0f, 2, 140, 100, true, true}},
      // Ease out from 120: 1 - 0.5 * (1 - 0.95^2).
      {121, {0.95125f, 0, 140, 120, true, false}},
      {100, {0.0f, 0, 120, -1, true, true}},
      {149, {0.5f, 0, -1, 140, true, false}},
      // Outside the clip: the value of the nearest tick inside, no keyframe at the tick.
      {90, {0.0f, 0, 100, -1, true, false}},
      {150, {0.5f, 0, -1, 140, true, false}},
      // A tick beyond 32 bits neither wraps nor matches a keyframe.
      {(std::int64_t{1} << 32) + 120, {0.5f, 0, -1, 140, true, false}},
  };
  for (const auto& k : cases) {
    const VolumeState s = volume_state(c, k.tick);
    EXPECT_NEAR(s.value, k.state.value, 1e-6) << k.tick;
    EXPECT_EQ(s.easing, k.state.easing) << k.tick;
    EXPECT_EQ(s.next_tick, k.state.next_tick) << k.tick;
    EXPECT_EQ(s.prev_tick, k.state.prev_tick) << k.tick;
    EXPECT_EQ(s.has_keyframes, k.state.has_keyframes) << k.tick;
    EXPECT_EQ(s.at_tick, k.state.at_tick) << k.tick;
  }
}

TEST(AudioVolumeState, RowsAreReadInListOrder) {
  // The last smaller tick and the first larger tick in list order win, as the
  // record lists them (the program lists them sorted).
  ClipRow c = clip_at(0, 100);
  c.volume_keys = {key(10, 1.0f), key(50, 1.0f), key(30, 1.0f), key(80, 1.0f), key(60, 1.0f)};
  const VolumeState s = volume_state(c, 40);
  EXPECT_EQ(s.prev_tick, 30);
  EXPECT_EQ(s.next_tick, 50);
}

TEST(AudioEditChecks, GainIsLimitedToTheControlAndBadValuesAreRefused) {
  struct Case {
    const char* what;
    std::optional<double> gain;
    double fade_in, fade_out;
    std::optional<AudioEdit> out;
  } cases[] = {
      {"plain", 0.37, 1.5, 0.8, AudioEdit{0.37f, 1.5f, 0.8f}},
      {"fades only", std::nullopt, 2, 0, AudioEdit{std::nullopt, 2.0f, 0.0f}},
      {"above 200 %", 3.0, 0, 0, AudioEdit{2.0f, 0.0f, 0.0f}},
      {"below 0 %", -0.5, 0, 0, AudioEdit{0.0f, 0.0f, 0.0f}},
      {"negative fades", 1.0, -1, -0.1, AudioEdit{1.0f, 0.0f, 0.0f}},
      {"huge fade stays finite", 1.0, 1e300, 0, AudioEdit{1.0f, std::numeric_limits<float>::max(), 0.0f}},
      {"NaN gain", kNaN, 0, 0, std::nullopt},
      {"infinite gain", kInf, 0, 0, std::nullopt},
      {"NaN fade in", std::nullopt, kNaN, 0, std::nullopt},
      {"infinite fade out", 1.0, 0, -kInf, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(checked_audio_edit(c.gain, c.fade_in, c.fade_out), c.out) << c.what;
}
