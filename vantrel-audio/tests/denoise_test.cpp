#include "vantrel_audio/denoise.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <random>

#include "../../vantrel-decoder/tests/audio/sound_fixtures.hpp"

using namespace vantrel_audio::denoise;
using sound_test::rms;

namespace {

// One second of white noise, then two seconds of 440 Hz tone bursts in the same
// noise, 250 ms on and 250 ms off, like syllables.
std::vector<float> noisy_tone(std::vector<float>* clean = nullptr) {
  const std::size_t frames = 3 * 48000;
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 0.03f);
  auto tone = sound_test::sine(440, 48000, frames, 0.3f);
  for (std::size_t i = 0; i < frames; ++i) {
    if (i < 48000 || (i / 12000) % 2 == 1) tone[i] = 0.0f;
  }
  if (clean) *clean = tone;
  std::vector<float> x(frames);
  for (std::size_t i = 0; i < frames; ++i) x[i] = tone[i] + noise(rng);
  return sound_test::to_stereo(x);
}

}  // namespace

// Power of the 440 Hz component and of everything else over [from, from + n).
std::pair<double, double> tone_and_noise(const std::vector<float>& x, std::size_t from, std::size_t n) {
  double c = 0, s = 0;
  for (std::size_t i = from; i < from + n; ++i) {
    const double ph = 2 * std::numbers::pi * 440.0 * double(i) / 48000.0;
    c += x[i] * std::cos(ph);
    s += x[i] * std::sin(ph);
  }
  c *= 2.0 / double(n);
  s *= 2.0 / double(n);
  double noise = 0;
  for (std::size_t i = from; i < from + n; ++i) {
    const double ph = 2 * std::numbers::pi * 440.0 * double(i) / 48000.0;
    const double r = x[i] - c * std::cos(ph) - s * std::sin(ph);
    noise += r * r;
  }
  return {(c * c + s * s) / 2.0, noise / double(n)};
}

TEST(Denoise, LowersTheNoiseFloorOfANoisyTone) {
  auto x = noisy_tone();
  auto y = x;
  denoise_stereo(y);
  ASSERT_EQ(y.size(), x.size());
  auto xl = sound_test::left_of(x), yl = sound_test::left_of(y), yr = sound_test::right_of(y);
  // Noise alone, once the suppressor has learnt it (0.5 to 1 s): at least 10 dB lower.
  const double noise_in = rms(xl.data() + 24000, 24000), noise_out = rms(yl.data() + 24000, 24000);
  EXPECT_LT(noise_out, noise_in / 3.16) << noise_in << " -> " << noise_out;
  // Within the bursts the ratio of tone to noise improves.
  for (std::size_t from : {48000u + 1200u, 96000u + 1200u, 120000u + 1200u}) {
    auto [t_in, n_in] = tone_and_noise(xl, from, 9600);
    auto [t_out, n_out] = tone_and_noise(yl, from, 9600);
    EXPECT_GT(t_out, 0.25 * t_in) << "tone kept at " << from;
    const double gain_db = 10 * std::log10((t_out / n_out) / (t_in / n_in));
    EXPECT_GT(gain_db, 6.0) << "at " << from << ": tone " << t_in << " -> " << t_out << ", noise " << n_in << " -> " << n_out;
  }
  // Both channels get the same treatment.
  for (std::size_t i = 0; i < yl.size(); i += 997) EXPECT_NEAR(yl[i], yr[i], 1e-6f);
}

TEST(Denoise, OutputStaysAlignedWithItsInput) {
  std::vector<float> clean;
  auto x = noisy_tone(&clean);
  denoise_stereo(x);
  auto y = sound_test::left_of(x);
  // The cleaned tone correlates best with the clean tone at lag 0, not one
  // suppressor frame (480 samples) late.
  auto corr = [&](long lag) {
    double s = 0;
    for (std::size_t i = 96000; i < 108000; ++i) s += double(y[i]) * clean[static_cast<std::size_t>(long(i) - lag)];
    return s;
  };
  const double at0 = corr(0);
  EXPECT_GT(at0, 0.0);
  for (long lag : {-480L, -55L, 54L, 480L}) EXPECT_GT(at0, corr(lag)) << lag;
}

TEST(Denoise, OddAndShortBuffers) {
  std::vector<float> none;
  denoise_stereo(none);
  EXPECT_TRUE(none.empty());
  std::vector<float> one{0.25f};
  denoise_stereo(one);
  EXPECT_EQ(one[0], 0.25f);
  // Three samples: one frame per channel, the third sample is left alone.
  std::vector<float> three{0.1f, -0.1f, 0.7f};
  denoise_stereo(three);
  EXPECT_EQ(three[2], 0.7f);
  EXPECT_TRUE(std::isfinite(three[0]) && std::isfinite(three[1]));
  // Lengths that are not a multiple of the suppressor frame keep their length.
  for (std::size_t frames : {479u, 480u, 481u, 1000u}) {
    auto v = sound_test::to_stereo(sound_test::sine(300, 48000, frames));
    denoise_stereo(v);
    EXPECT_EQ(v.size(), frames * 2);
  }
}

TEST(Denoise, NonFiniteSamplesBecomeSilenceAndLoudOnesKeepTheirLevel) {
  auto x = sound_test::to_stereo(sound_test::sine(440, 48000, 4800, 0.5f));
  x[100] = std::numeric_limits<float>::quiet_NaN();
  x[201] = std::numeric_limits<float>::infinity();
  x[3000] = 7.0f;
  denoise_stereo(x);
  for (float v : x) {
    ASSERT_TRUE(std::isfinite(v));
    ASSERT_LE(std::fabs(v), 7.0f);
  }

  // A span louder than full scale is not clipped on its way through: it is
  // cleaned as its full-scale version would be, at its own level.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> d(-0.05f, 0.05f);
  auto quiet = sound_test::to_stereo(sound_test::sine(440, 48000, 9600, 0.9f));
  for (float& v : quiet) v += d(rng);
  quiet[7] = 1.0f;  // full scale exactly
  auto loud = quiet;
  for (float& v : loud) v *= 1.5f;
  denoise_stereo(quiet);
  denoise_stereo(loud);
  double worst = 0.0;
  float peak = 0.0f;
  for (std::size_t i = 0; i < loud.size(); ++i) {
    worst = std::max(worst, static_cast<double>(std::fabs(loud[i] - 1.5f * quiet[i])));
    peak = std::max(peak, std::fabs(loud[i]));
  }
  EXPECT_LT(worst, 2e-4);
  EXPECT_GT(peak, 1.0f);
}

TEST(Denoise, RenderedSpanIsCutOrPaddedToTheOutputCount) {
  sound_test::TempDir dir;
  const auto path = dir / "noisy.wav";
  sound_test::write_wav(path, 48000, 2, noisy_tone());
  for (int64_t out : {0L, 1000L, 48000L, 96000L}) {
    auto r = render_denoised_span(path, 48000, 48000, 48000, out, false);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->size(), static_cast<std::size_t>(out * 2));
    if (out == 96000) {
      EXPECT_GT(rms(r->data() + 40000, 40000), 0.05);
      EXPECT_EQ(rms(r->data() + 96000 + 2, 96000 - 2), 0.0);  // padding is silence
    }
  }
  // No file access when there is nothing to render.
  auto empty = render_denoised_span(dir / "missing.wav", 48000, 0, 0, 10, false);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->size(), 20u);
  auto missing = render_denoised_span(dir / "missing.wav", 48000, 0, 10, 10, false);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string(), "failed to open media");
}
