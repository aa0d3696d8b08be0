#include "vantrel_decoder/audio/playback.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "sound_fixtures.hpp"
#include "vantrel_common/log.hpp"

using namespace vantrel_decoder::audio::playback;
using vantrel_decoder::DecodeError;
using sound_test::media;

namespace {

std::vector<float> read_all(AudioSource& s) {
  std::vector<float> all, buf(8192);
  for (;;) {
    auto n = read_audio_samples(s, buf);
    EXPECT_TRUE(n.ok());
    if (!n.ok() || *n == 0) break;
    all.insert(all.end(), buf.begin(), buf.begin() + static_cast<long>(*n * 2));
  }
  return all;
}

AudioSource open_or_die(const std::string& path, uint32_t rate) {
  auto s = open_audio_source(path, rate);
  EXPECT_TRUE(s.ok()) << path << ": " << (s.ok() ? "" : s.error().to_string());
  return std::move(s).value();
}

// Output frame of the first sample a fresh source delivers.
int64_t first_position(const std::string& path, uint32_t rate) {
  auto s = open_or_die(path, rate);
  std::vector<float> one(2);
  EXPECT_EQ(*read_audio_samples(s, one), 1u);
  return *s.position() - 1;
}

}  // namespace

TEST(AudioSourceOpen, RefusesWhatItCannotPlay) {
  struct Case {
    std::string path;
    uint32_t rate;
    std::string text;
  } cases[] = {
      {"/nonexistent/at/all.wav", 0, "unsupported: zero output sample rate"},
      {media("no_such_file.wav"), 48000, "failed to open media"},
      {media("odd_853x481.mp4"), 48000, "unsupported: no audio stream found"},
      {media("random_bytes.mp4"), 48000, "failed to open media"},
  };
  for (const auto& c : cases) {
    auto s = open_audio_source(c.path, c.rate);
    ASSERT_FALSE(s.ok()) << c.path;
    EXPECT_EQ(s.error().to_string(), c.text) << c.path;
  }
}

TEST(AudioSourceRead, ResamplesEveryRateAndLayoutToStereoAtTheOutputRate) {
  for (const char* name : {"tone_mono_22050.wav", "tone_stereo_22050.wav", "tone_mono_44100.wav",
                           "tone_stereo_44100.wav", "tone_mono_48000.wav", "tone_stereo_48000.wav",
                           "tone_stereo_48000.flac", "tone_stereo_44100.mp3"}) {
    for (uint32_t rate : {48000u, 22050u}) {
      auto s = open_or_die(media(name), rate);
      EXPECT_FALSE(s.position().has_value());
      auto all = read_all(s);
      const double frames = double(all.size() / 2);
      // Two seconds; MP3 adds up to one frame of padding.
      EXPECT_NEAR(frames, 2.0 * rate, std::string(name).ends_with(".mp3") ? 0.03 * rate : 2.0) << name << " at " << rate;
      auto left = sound_test::left_of(all), right = sound_test::right_of(all);
      EXPECT_NEAR(sound_test::peak_hz(left, rate), 440.0, 1.0) << name << " at " << rate;
      for (std::size_t i = 0; i < left.size(); i += 1009) ASSERT_NEAR(left[i], right[i], 1e-6f) << name;
      // The position counts from the stream's first timestamp: MP3 starts after
      // its encoder delay.
      ASSERT_TRUE(s.position().has_value());
      if (!std::string(name).ends_with(".mp3")) {
        EXPECT_EQ(*s.position(), static_cast<int64_t>(frames));
      }
      std::vector<float> more(100);
      auto again = read_audio_samples(s, more);
      ASSERT_TRUE(again.ok());
      EXPECT_EQ(*again, 0u);
    }
  }
}

// Seeks (short and long, forward and back, negative, to the start and near the
// end) must give the frames a straight read from the start gives at the same
// position. The sweep makes any offset show.
void expect_same_frames_after_seeks(const std::string& path, double tolerance, std::vector<int64_t> targets,
                                    uint32_t rate = 48000) {
  auto whole_src = open_or_die(path, rate);
  const auto whole = read_all(whole_src);
  const int64_t first = first_position(path, rate);
  auto s = open_or_die(path, rate);
  for (int64_t target : targets) {
    ASSERT_TRUE(seek_audio(s, target).ok()) << path << " " << target;
    std::vector<float> got(2000);
    auto n = read_audio_samples(s, got);
    ASSERT_TRUE(n.ok());
    const int64_t at = std::max<int64_t>(target, 0) - first;
    if (at < 0) continue;  // before the stream's first frame; covered elsewhere
    const auto len = static_cast<int64_t>(whole.size() / 2);
    const auto expect_n = static_cast<std::size_t>(std::clamp<int64_t>(len - at, 0, 1000));
    ASSERT_EQ(*n, expect_n) << path << " " << target;
    double worst = 0;
    for (std::size_t i = 0; i < *n * 2; ++i) worst = std::max(worst, double(std::fabs(got[i] - whole[2 * at + i])));
    EXPECT_LT(worst, tolerance) << path << " " << target;
  }
}

TEST(AudioSourceSeek, ReadsTheSameFramesFromAnyPosition) {
  // Lossy codecs decode the frames after a seek from a cold start, hence the
  // looser tolerance; an offset of even one frame of the sweep exceeds it.
  // Short and long moves, forward and back, negative, to the start, near and
  // past the end.
  const std::vector<int64_t> targets{12345, 12345 + 48000, 0,     120000, 70000, 5000,
                                     -20,   500,           47999, 150000, 191000, 250000};
  expect_same_frames_after_seeks(media("sweep_stereo_48000.wav"), 1e-6, targets);
  expect_same_frames_after_seeks(media("sweep_stereo_48000.m4a"), 0.03, targets);
  expect_same_frames_after_seeks(media("h264_aac_720p.mp4"), 0.03, targets);
  expect_same_frames_after_seeks(media("tone_stereo_48000.flac"), 1e-6, targets);
}

TEST(AudioSourceSeek, SeekToTheCurrentPositionChangesNothing) {
  auto s = open_or_die(media("tone_stereo_48000.wav"), 48000);
  std::vector<float> a(200), b(200);
  ASSERT_TRUE(seek_audio(s, 1000).ok());
  ASSERT_TRUE(read_audio_samples(s, a).ok());
  ASSERT_EQ(s.position(), 1100);
  ASSERT_TRUE(seek_audio(s, 1100).ok());
  ASSERT_TRUE(read_audio_samples(s, b).ok());
  EXPECT_EQ(s.position(), 1200);
  auto ref = open_or_die(media("tone_stereo_48000.wav"), 48000);
  auto whole = read_all(ref);
  for (std::size_t i = 0; i < 200; ++i) EXPECT_NEAR(b[i], whole[2200 + i], 1e-6f);
}

TEST(AudioSourceRead, OddBufferLeavesItsLastSampleAlone) {
  auto s = open_or_die(media("tone_stereo_48000.wav"), 48000);
  std::vector<float> buf(7, 42.0f);
  auto n = read_audio_samples(s, buf);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 3u);
  EXPECT_EQ(buf[6], 42.0f);
}

// A source louder than full scale keeps its level, so that a clip's volume can
// bring it back unclipped; only what is not a number becomes silence.
TEST(AudioSourceRead, OutOfRangeSamplesKeepTheirHeadroom) {
  sound_test::TempDir dir;
  std::vector<float> x{0.5f, 1.5f, -3.0f, 0.25f, std::nanf(""), -0.5f};
  sound_test::write_wav(dir / "loud.wav", 48000, 2, x);
  auto s = open_or_die((dir / "loud.wav").string(), 48000);
  auto all = read_all(s);
  ASSERT_EQ(all.size(), 6u);
  const float expect[] = {0.5f, 1.5f, -3.0f, 0.25f, 0.0f, -0.5f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(all[i], expect[i], 1e-6f) << i;
}

TEST(AudioSourceSeek, Mp3SeeksThroughItsByteIndexBuiltOnce) {
  // MP3 positions count from the stream's timestamps, which start after the
  // encoder delay; byte seeks must land on the same frames as a straight read.
  const std::string path = media("sweep_stereo_44100.mp3");
  // At the file's own rate the frames match exactly; at 48 kHz the resampler
  // restarts at a fraction of a frame, which the sweep's top end magnifies.
  const std::vector<int64_t> targets{120000, 0, 5000, 150000, 60000, 3000, 12000, 170000};
  expect_same_frames_after_seeks(path, 1e-3, targets, 44100);
  expect_same_frames_after_seeks(path, 0.05, targets, 48000);
  vantrel_common::log::Capture capture;
  auto s = open_or_die(path, 48000);
  for (int64_t target : {int64_t{150000}, int64_t{60000}, int64_t{150000 + 30000}}) {
    ASSERT_TRUE(seek_audio(s, target).ok());
    EXPECT_EQ(s.position(), target);
    std::vector<float> got(2000);
    EXPECT_EQ(*read_audio_samples(s, got), 1000u);
  }
  std::size_t builds = 0;
  for (const auto& line : capture.lines()) builds += line.find("built mp3 seek index") != std::string::npos;
  EXPECT_EQ(builds, 1u);

  auto not_mp3 = vantrel_decoder::audio::mp3_index::build_mp3_index(media("tone_stereo_44100.wav"));
  ASSERT_FALSE(not_mp3.ok());
  EXPECT_EQ(not_mp3.error().to_string(), "unsupported: stream is not MP3");
  auto index = vantrel_decoder::audio::mp3_index::build_mp3_index(media("tone_stereo_44100.mp3"));
  ASSERT_TRUE(index.ok());
  ASSERT_GT(index->size(), 50u);
  for (std::size_t i = 1; i < index->size(); ++i) ASSERT_LT((*index)[i - 1].pts, (*index)[i].pts);
}
