/*
 * Checks the steps that turn a voice recording into a volume curve for ducking other audio:
 * per-window speech levels, then a gain per level, then a short list of curve points. Most tests
 * feed one step hand-made input with known answers, while the last runs the gain step into the
 * simplifier. Levels and gains share an index, one per 10 ms window, which is how times in seconds
 * become the window counts used below.
 */
#include "vantrel_audio/ducking.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../../vantrel-decoder/tests/audio/sound_fixtures.hpp"

using namespace vantrel_audio::ducking;

// A window is rate / 100 samples: 160 at 16 kHz, so 16080 samples give 100 full windows and one of
// 80. An empty input or a zero rate gives no windows.
TEST(SpeechBand, WindowsOf10MsWithAShorterLastOne) {
  EXPECT_TRUE(speech_band_envelope({}, 16000).empty());
  EXPECT_TRUE(speech_band_envelope(std::vector<float>(100, 0.1f), 0).empty());
  EXPECT_EQ(speech_band_envelope(std::vector<float>(16080, 0.0f), 16000).size(), 101u);
  EXPECT_EQ(speech_band_envelope(std::vector<float>(441, 0.0f), 44100).size(), 1u);
  EXPECT_EQ(speech_band_envelope(std::vector<float>(442, 0.0f), 44100).size(), 2u);
}

TEST(SpeechBand, PassesVoiceFrequenciesAndRejectsTheRest) {
  auto level = [](double hz) {
    auto tone = sound_test::sine(hz, 16000, 16000, 0.5f);
    auto lv = speech_band_envelope(tone, 16000);
    // The middle window, away from the filter's start-up at the beginning of the tone.
    return lv[lv.size() / 2];
  };
  const float in_band = level(1000);
  // Levels are RMS, so a sine of amplitude 0.5 reads about 0.354.
  EXPECT_NEAR(in_band, 0.5f / std::sqrt(2.0f), 0.03f);
  EXPECT_LT(level(50), in_band * 0.1f);
  EXPECT_LT(level(7000), in_band * 0.3f);
}

// Both bad samples fall in the first of ten windows; the later windows would show it if they
// lingered in the filter's state.
TEST(SpeechBand, SilenceAndNonFiniteSamplesGiveFiniteLevels) {
  std::vector<float> x(1600, 0.0f);
  x[10] = std::numeric_limits<float>::quiet_NaN();
  x[20] = std::numeric_limits<float>::infinity();
  for (float v : speech_band_envelope(x, 16000)) EXPECT_EQ(v, 0.0f);
}

TEST(DuckEnvelope, FollowsTheVoiceWithAttackAndRelease) {
  struct Case {
    const char* name;
    DuckParams p;
    std::vector<float> levels;
    std::vector<float> gains;
  } cases[] = {
      {"instant duck and recovery", {0.1f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.5f, 0.1f, 0.0f}, {1, 0, 0, 1, 1}},
      {"level equal to threshold does not duck", {0.1f, 1.0f, 0.0f, 0.0f}, {0.1f, 0.1f}, {1, 1}},
      {"negative amount never ducks", {0.1f, -0.5f, 0.0f, 0.0f}, {0.5f, 0.5f}, {1, 1}},
      {"partial amount", {0.1f, 0.66f, 0.0f, 0.0f}, {0.5f}, {0.34f}},
      {"amount above one ducks to silence", {0.1f, 2.0f, 0.0f, 0.0f}, {0.5f}, {0.0f}},
      {"silence stays at unity", {0.0f, 1.0f, 0.08f, 0.32f}, {0, 0, 0}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    auto g = duck_envelope(c.levels, c.p);
    // A size mismatch must end the test here, since the loop below indexes both vectors by g's
    // size.
    ASSERT_EQ(g.size(), c.gains.size()) << c.name;
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_NEAR(g[i], c.gains[i], 1e-6f) << c.name << " at " << i;
  }
  EXPECT_TRUE(duck_envelope({}, {0.1f, 1.0f, 0.1f, 0.1f}).empty());
}

TEST(DuckEnvelope, AttackAndReleaseAreOnePoleTimeConstants) {
  // attack 0.1 s = 10 windows: after 10 windows the gain has moved 1 - 1/e of the way.
  const DuckParams p{0.1f, 1.0f, 0.1f, 0.5f};
  std::vector<float> levels(100, 0.5f);
  levels.resize(200, 0.0f);
  auto g = duck_envelope(levels, p);
  // The gain already moves in the first loud window, so index 9 holds ten steps: exp(-10/10),
  // about 0.368.
  EXPECT_NEAR(g[9], std::exp(-1.0f), 1e-4f);
  EXPECT_LT(g[99], 0.001f);
  // release 0.5 s = 50 windows.
  EXPECT_NEAR(g[149], 1.0f - (1.0f - g[99]) * std::exp(-1.0f), 1e-3f);
  for (std::size_t i = 1; i < 100; ++i) EXPECT_LE(g[i], g[i - 1]);
  for (std::size_t i = 101; i < 200; ++i) EXPECT_GE(g[i], g[i - 1]);
}

TEST(SimplifyCurve, KeepsOnlyThePointsNeeded) {
  EXPECT_TRUE(simplify_curve({}, 0.02f).empty());
  EXPECT_EQ(simplify_curve(std::vector<float>{0.5f}, 0.02f), (std::vector<CurvePoint>{{0, 0.5f}}));
  EXPECT_EQ(simplify_curve(std::vector<float>{0.5f, 0.7f}, 0.02f),
            (std::vector<CurvePoint>{{0, 0.5f}, {1, 0.7f}}));
  EXPECT_EQ(simplify_curve(std::vector<float>(50, 0.8f), 0.02f),
            (std::vector<CurvePoint>{{0, 0.8f}, {49, 0.8f}}));
  // A V shape keeps its corner; a straight ramp does not need its middle.
  EXPECT_EQ(simplify_curve(std::vector<float>{1, 0.5f, 0, 0.5f, 1}, 0.02f),
            (std::vector<CurvePoint>{{0, 1}, {2, 0}, {4, 1}}));
  EXPECT_EQ(simplify_curve(std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}, 0.0f),
            (std::vector<CurvePoint>{{0, 0}, {4, 1}}));
  // Ties go to the first index; a NaN tolerance counts as 0.
  EXPECT_EQ(simplify_curve(std::vector<float>{0, 1, 1, 0}, std::numeric_limits<float>::quiet_NaN()),
            (std::vector<CurvePoint>{{0, 0}, {1, 1}, {2, 1}, {3, 0}}));
}

TEST(SimplifyCurve, StaysWithinToleranceOfADuckedCurve) {
  std::vector<float> levels(300, 0.0f);
  for (std::size_t i = 50; i < 150; ++i) levels[i] = 0.5f;
  for (std::size_t i = 200; i < 220; ++i) levels[i] = 0.5f;
  // Attack is 8 windows and release 32. The 50 quiet windows before the second burst let the gain
  // climb only to about 0.86, so that duck starts from a partial recovery.
  auto gains = duck_envelope(levels, {0.025f, 0.66f, 0.08f, 0.32f});
  auto pts = simplify_curve(gains, 0.02f);
  ASSERT_GE(pts.size(), 3u);
  EXPECT_LT(pts.size(), 40u);
  for (std::size_t k = 1; k < pts.size(); ++k) {
    for (std::size_t i = pts[k - 1].index; i <= pts[k].index; ++i) {
      // Point indices must strictly increase, or this divides by zero.
      const float f = float(i - pts[k - 1].index) / float(pts[k].index - pts[k - 1].index);
      const float chord = pts[k - 1].value + f * (pts[k].value - pts[k - 1].value);
      EXPECT_LE(std::fabs(gains[i] - chord), 0.02f + 1e-6f) << i;
    }
  }
}
