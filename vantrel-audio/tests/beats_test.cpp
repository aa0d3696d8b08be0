#include "vantrel_audio/beats.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "../../vantrel-decoder/tests/audio/sound_fixtures.hpp"

using namespace vantrel_audio::beats;
using sound_test::click_track;

TEST(OnsetEnvelope, CountsFramesEvery512Samples) {
  struct Case {
    std::size_t samples;
    uint32_t rate;
    std::size_t frames;
  } cases[] = {{1023, 22050, 0}, {1024, 22050, 1}, {1535, 22050, 1}, {1536, 22050, 2}, {22050, 0, 0}, {22050, 22050, 42}};
  for (const auto& c : cases) {
    std::vector<float> x(c.samples, 0.1f);
    EXPECT_EQ(onset_envelope(x, c.rate).size(), c.frames) << c.samples << " samples at " << c.rate;
  }
}

TEST(OnsetEnvelope, FirstFrameIsItsTotalMagnitudeAndSteadyToneAddsNothing) {
  auto tone = sound_test::sine(1000, 22050, 22050);
  auto env = onset_envelope(tone, 22050);
  ASSERT_GT(env.size(), 10u);
  EXPECT_GT(env[0], 10.0f);
  // A stationary tone's magnitudes hardly change after the first frame.
  for (std::size_t i = 2; i < env.size(); ++i) EXPECT_LT(env[i], env[0] * 0.05f) << i;
}

TEST(EstimateBeats, DegenerateInputGivesNoBeats) {
  EXPECT_TRUE(estimate_beats(std::vector<float>(1023, 0.5f), 22050).empty());
  EXPECT_TRUE(estimate_beats(std::vector<float>(22050 * 5, 0.5f), 0).empty());
  EXPECT_TRUE(estimate_beats(std::vector<float>(22050 * 5, 0.0f), 22050).empty());
  // 8 envelope values pass the length test but not the lag range (max lag ~43).
  EXPECT_TRUE(estimate_beats(click_track(120, 22050, (1024 + 7 * 512) / 22050.0 + 0.001), 22050).empty());
}

TEST(EstimateBeats, FindsClickTracksAtTheirTempo) {
  // The tempo grid is a quarter of an envelope frame (about 6 ms at 22050 Hz),
  // so the period is found to within 2 % and the beats stay near the clicks
  // over a few bars.
  for (double bpm : {90.0, 120.0, 174.0}) {
    const double first = 0.13;
    const double period = 60.0 / bpm;
    auto beats = estimate_beats(click_track(bpm, 22050, 8.0, first), 22050);
    ASSERT_GE(beats.size(), static_cast<std::size_t>(8.0 / period) - 1) << bpm;
    const double spacing = (beats.back() - beats.front()) / static_cast<double>(beats.size() - 1);
    EXPECT_NEAR(spacing, period, 0.02 * period) << bpm;
    for (double t : beats) {
      const double k = std::round((t - first) / period);
      EXPECT_NEAR(t, first + k * period, 0.3 * period) << bpm << " bpm, beat at " << t;
    }
    EXPECT_LT(beats.front(), period) << bpm;
    for (std::size_t i = 1; i < beats.size(); ++i) EXPECT_GT(beats[i], beats[i - 1]);
  }
}

TEST(EstimateBeats, ExactlyOneTwentyIsAboutHalfASecondApart) {
  auto beats = estimate_beats(click_track(120, 22050, 10.0), 22050);
  ASSERT_GT(beats.size(), 5u);
  for (std::size_t i = 1; i < beats.size(); ++i) EXPECT_NEAR(beats[i] - beats[i - 1], 0.5, 0.012);
  EXPECT_LT(beats.front(), 0.5);
}

TEST(EstimateBeats, IsSafeOnManyThreadsAtOnce) {
  auto clicks = click_track(120, 22050, 4.0);
  const auto expected = estimate_beats(clicks, 22050);
  std::vector<std::thread> threads;
  std::vector<std::vector<double>> results(6);
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = estimate_beats(clicks, 22050); });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, expected);
}
