/*
 * Checks the waveform peaks drawn for a sound file, from the plain reduction of values to buckets
 * up to whole decoded files. Expected values come from signals of known shape, from media of known
 * length and level, and, for timing, from the playback reader, which serves as the reference for
 * when a sound is heard. Failures are compared by their full error text, so a change of wording
 * breaks these tests.
 */
#include "vantrel_decoder/audio/waveform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "sound_fixtures.hpp"
#include "vantrel_decoder/audio/playback.hpp"

using namespace vantrel_decoder::audio;
using sound_test::media;

// Buckets divide the values evenly and take in each value they touch. With 2 values in 5 buckets,
// bucket 2 spans 0.8 to 1.2, touches both values and so takes the larger, 0.7.
TEST(ReducePeaks, EveryBucketCoversAtLeastOneValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> values;
    uint64_t buckets;
    std::vector<float> expect;
  } cases[] = {
      {{0.1f, 0.5f, 0.2f, 0.9f}, 2, {0.5f, 0.9f}},
      {{0.1f, 0.5f, 0.2f, 0.9f}, 1, {0.9f}},
      {{0.1f, 0.5f, 0.2f}, 2, {0.5f, 0.5f}},           // the middle value lies in both
      {{0.3f, 0.7f}, 5, {0.3f, 0.3f, 0.7f, 0.7f, 0.7f}},  // fewer values than buckets
      {{nan, 0.4f, nan}, 3, {0.0f, 0.4f, 0.0f}},
      {{}, 2, {0.0f, 0.0f}},
  };
  // The comparison is exact, and NaN never equals itself, so a NaN left in the result would fail
  // here.
  for (const auto& c : cases) EXPECT_EQ(reduce_peaks(c.values, c.buckets), c.expect) << c.buckets;
}

TEST(WaveformPeaks, FixedBucketCountOverTheWholeFile) {
  auto peaks = waveform_peaks(media("tone_mono_44100.wav"), 40);
  ASSERT_TRUE(peaks.ok()) << peaks.error().to_string();
  ASSERT_EQ(peaks->size(), 40u);
  for (float p : *peaks) EXPECT_NEAR(p, 0.125f, 0.01f);  // the generator's sine amplitude

  // More buckets than 1024-sample peaks: neighbours repeat.
  auto many = waveform_peaks(media("tone_mono_22050.wav"), 1000);
  // Two seconds at 22050 Hz are 44100 samples, about 44 peaks of 1024, so each one fills some 23
  // buckets.
  ASSERT_TRUE(many.ok());
  EXPECT_EQ(many->size(), 1000u);

  // Silence is a valid result of zeros, unlike a stream without samples, which is an error.
  auto silent = waveform_peaks(media("silent_audio.mp4"), 10);
  ASSERT_TRUE(silent.ok()) << silent.error().to_string();
  for (float p : *silent) EXPECT_EQ(p, 0.0f);
}

TEST(WaveformPeaks, Errors) {
  // The path does not exist either, so this message shows that the bucket count is checked before
  // the file is opened.
  auto zero = waveform_peaks("/nonexistent.wav", 0);
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(zero.error().to_string(), "unsupported: zero waveform buckets");
  EXPECT_EQ(waveform_peaks(media("odd_853x481.mp4"), 4).error().to_string(), "unsupported: no audio stream found");
  // NaN is in the list because it compares false with everything, so a test for r <= 0 alone would
  // let it through.
  for (double r : {0.0, -1.0, std::nan("")}) {
    auto bad = waveform_peaks_per_second(media("tone_mono_44100.wav"), r, 100);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().to_string(), "unsupported: invalid waveform resolution");
  }
  EXPECT_EQ(waveform_peaks_per_second(media("tone_mono_44100.wav"), 100, 0).error().to_string(),
            "unsupported: invalid waveform resolution");
  // A sound stream that decodes to nothing.
  sound_test::TempDir dir;
  // With no samples the writer still produces a full header and an empty data chunk, so the file
  // has an audio stream but yields nothing.
  sound_test::write_wav(dir / "empty.wav", 48000, 2, {});
  EXPECT_EQ(waveform_peaks(dir / "empty.wav", 4).error().to_string(), "unsupported: audio stream has no samples");
  EXPECT_EQ(waveform_peaks_per_second(dir / "empty.wav", 100, 10).error().to_string(),
            "unsupported: audio stream has no samples");
}

TEST(WaveformPeaks, PerSecondUsesWholeSampleBuckets) {
  struct Case {
    const char* name;
    uint64_t bucket;
    double rate;
  } cases[] = {{"tone_mono_44100.wav", 441, 44100.0}, {"tone_mono_22050.wav", 221, 22050.0},
               {"tone_stereo_48000.wav", 480, 48000.0}};
  for (const auto& c : cases) {
    auto r = waveform_peaks_per_second(media(c.name), 100.0, 2000000);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    // A bucket is a whole number of samples, so the true rate can differ from the 100 asked for:
    // 22050 / 100 = 220.5 becomes 221, which gives about 99.77 peaks per second.
    EXPECT_DOUBLE_EQ(r->per_second, c.rate / double(c.bucket)) << c.name;
    const auto samples = static_cast<uint64_t>(2 * c.rate);
    // The division rounds up because a last, partly filled bucket still counts: 44100 samples in
    // buckets of 221 make 200 peaks.
    EXPECT_EQ(r->peaks.size(), (samples + c.bucket - 1) / c.bucket) << c.name;
  }
  // Above the cap: exactly the cap, and the rate shrinks by the same factor.
  auto capped = waveform_peaks_per_second(media("tone_mono_44100.wav"), 100.0, 50);
  ASSERT_TRUE(capped.ok());
  EXPECT_EQ(capped->peaks.size(), 50u);
  // Uncapped, 88200 samples in buckets of 441 make 200 peaks; 50 peaks at 25 per second still span
  // the same two seconds.
  EXPECT_DOUBLE_EQ(capped->per_second, 100.0 * 50.0 / 200.0);
}

TEST(WaveformPeaks, PeaksFollowTheSoundAndAreLimitedToOne) {
  sound_test::TempDir dir;
  // Half a second of silence, a -1.5 overshoot, then a quiet tone from 0.75 s.
  std::vector<float> x(48000, 0.0f);
  auto tone = sound_test::sine(200, 48000, 12000, 0.25f);
  std::copy(tone.begin(), tone.end(), x.begin() + 36000);
  // Sample 30000 lies at 0.625 s, inside bucket 6, which covers samples 28800 to 33599 at ten
  // peaks per second.
  x[30000] = -1.5f;
  sound_test::write_wav(dir / "shape.wav", 48000, 1, x);
  auto r = waveform_peaks_per_second(dir / "shape.wav", 10.0, 1000);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  ASSERT_EQ(r->peaks.size(), 10u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r->peaks[i], 0.0f) << i;
  EXPECT_EQ(r->peaks[6], 1.0f);
  // The tone starts partway through bucket 7, so bucket 8 is the first to lie wholly inside it.
  EXPECT_NEAR(r->peaks[8], 0.25f, 0.01f);
}

// The waveform lies where the sound plays: in files whose sound starts after
// their picture, or after a camera's or a DVD's late start, the first loud
// peak is drawn at the time the program plays the first loud sample.
TEST(WaveformPeaks, SoundStartingLateIsDrawnWhereItPlays) {
  for (const char* file : {"late_tone.mp4", "flash_click_late_sound.mp4", "flash_click_late.mts", "flash_click_late.mpg",
                           "click_lame.mp3", "tone_stereo_48000.wav"}) {
    SCOPED_TRACE(file);
    auto source = vantrel_decoder::audio::playback::open_audio_source(media(file), 48000);
    ASSERT_TRUE(source.ok()) << source.error().to_string();
    std::vector<float> block(9600);
    // A negative time means that no loud sample has been found yet; it ends both loops once set.
    double played = -1;
    while (played < 0) {
      auto n = vantrel_decoder::audio::playback::read_audio_samples(*source, block);
      ASSERT_TRUE(n.ok());
      ASSERT_GT(*n, 0u) << "no loud sample plays";
      // Where the block lies in the media, as the program places it.
      ASSERT_TRUE(source->position().has_value());
      // The position after a read is the end of the block, so its start lies n frames earlier:
      // 52800 after reading 4800 frames means the block began at 48000, or 1 s.
      const std::int64_t at = *source->position() - static_cast<std::int64_t>(*n);
      for (std::size_t i = 0; i < *n && played < 0; ++i) {
        if (std::fabs(block[2 * i]) > 0.05f || std::fabs(block[2 * i + 1]) > 0.05f) played = double(at + i) / 48000;
      }
    }
    auto peaks = waveform_peaks_per_second(media(file), 100, 2'000'000);
    ASSERT_TRUE(peaks.ok()) << peaks.error().to_string();
    // The threshold is the same 0.05 as for the played samples, so both searches look for the same
    // onset.
    const auto loud = std::find_if(peaks->peaks.begin(), peaks->peaks.end(), [](float p) { return p > 0.05f; });
    ASSERT_NE(loud, peaks->peaks.end());
    const double drawn = static_cast<double>(loud - peaks->peaks.begin()) / peaks->per_second;
    // A peak's index gives the start of its bucket, up to one bucket before the loud sample
    // itself; the tolerance allows that and half a bucket more, about 15 ms here.
    EXPECT_NEAR(drawn, played, 1.5 / peaks->per_second) << "played at " << played << " s, drawn at " << drawn << " s";
  }
}
