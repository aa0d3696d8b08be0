#include "vantrel_audio/stretch.hpp"
#include "vantrel_decoder/audio/playback.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../../vantrel-decoder/tests/audio/sound_fixtures.hpp"

using namespace vantrel_audio::stretch;
using sound_test::rms;

namespace {

// Frame index where the left channel first exceeds `level`.
std::size_t onset(const std::vector<float>& stereo, float level) {
  for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
    if (std::fabs(stereo[2 * i]) > level) return i;
  }
  return stereo.size() / 2;
}

// Silence, then a 440 Hz tone from 0.5 s to the end (2 s at 48 kHz, stereo).
std::vector<float> late_tone() {
  auto tone = sound_test::sine(440, 48000, 96000, 0.5f);
  for (std::size_t i = 0; i < 24000; ++i) tone[i] = 0.0f;
  return sound_test::to_stereo(tone);
}

}  // namespace

TEST(CompensateLatency, SubtractsMirroredLeadAndShiftsEarlier) {
  // Frames of (left, right) = (k, 10k) for k = 1..5; latency 2.
  std::vector<float> v{1, 10, 2, 20, 3, 30, 4, 40, 5, 50};
  compensate_stretch_latency(v, 2);
  // frame 2 -= frame 1, frame 3 -= frame 0, then frames 2..4 move to 0..2;
  // the last two frames keep what they held (frame 3 already changed, frame 4).
  EXPECT_EQ(v, (std::vector<float>{1, 10, 3, 30, 5, 50, 3, 30, 5, 50}));

  for (uint64_t latency : {0u, 5u, 9u}) {
    std::vector<float> w{1, 10, 2, 20, 3, 30, 4, 40, 5, 50};
    compensate_stretch_latency(w, latency);
    EXPECT_EQ(w, (std::vector<float>{1, 10, 2, 20, 3, 30, 4, 40, 5, 50})) << latency;
  }
}

TEST(TimeStretcher, BlocksHaveExactlyTheAskedLengthAndLagByTheLatency) {
  TimeStretcher p(2, 48000);
  const int64_t lo = p.output_latency();
  ASSERT_GT(lo, 0);
  EXPECT_EQ(p.input_latency(), 0);
  auto in = late_tone();
  std::vector<float> out(in.size(), 1.0f);
  p.seek({}, 1.0);
  for (std::size_t at = 0; at < in.size(); at += 2048) {
    const std::size_t n = std::min<std::size_t>(2048, in.size() - at);
    p.process(std::span(in).subspan(at, n), std::span(out).subspan(at, n));
  }
  // The first latency frames are silence; the tone appears latency frames late.
  EXPECT_EQ(rms(out.data(), static_cast<std::size_t>(lo) * 2), 0.0);
  EXPECT_NEAR(double(onset(out, 0.1f)), 24000.0 + double(lo), 480.0);
  std::vector<float> tail(static_cast<std::size_t>(lo) * 2);
  p.flush(tail);
  EXPECT_GT(rms(tail.data(), tail.size()), 0.2);
}

TEST(TimeStretcher, AlignedStretchKeepsTimingLengthAndTail) {
  auto in = late_tone();
  struct Case {
    double ratio;
    float pitch;
    double expect_hz;
  } cases[] = {{1.0, 1.0f, 440}, {2.0, 1.0f, 440}, {0.5, 1.0f, 440}, {2.0, 0.5f, 220}, {0.5, 2.0f, 880}};
  for (const auto& c : cases) {
    const auto out_frames = static_cast<int64_t>(96000 * c.ratio);
    TimeStretcher p(2, 48000, c.ratio);
    if (c.pitch != 1.0f) p.set_transpose_factor(c.pitch);
    auto out = stretch_aligned(p, in, out_frames);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(out_frames) * 2) << c.ratio;
    // The tone starts where the input's start lands on the stretched time line.
    EXPECT_NEAR(double(onset(out, 0.1f)), 24000.0 * c.ratio, 1200.0) << c.ratio;
    // The tail is not cut: the last 50 ms are as loud as the middle.
    const std::size_t f = out.size() / 2;
    const double mid = rms(out.data() + f, 9600), end = rms(out.data() + out.size() - 4800, 4800);
    EXPECT_GT(end, 0.7 * mid) << c.ratio;
    auto left = sound_test::left_of(out);
    std::vector<float> steady(left.begin() + static_cast<long>(left.size() / 2), left.end() - 2400);
    EXPECT_NEAR(sound_test::peak_hz(steady, 48000), c.expect_hz, c.expect_hz * 0.01) << c.ratio << " " << c.pitch;
  }
}

TEST(StretchSpans, DecodeSourceSpanPadsWhatTheFileCannotDeliver) {
  sound_test::TempDir dir;
  const auto path = dir / "tone.wav";
  auto tone = sound_test::to_stereo(sound_test::sine(440, 48000, 48000, 0.5f));
  sound_test::write_wav(path, 48000, 2, tone);

  auto mid = decode_source_span(path, 48000, 1000, 2000, false);
  ASSERT_TRUE(mid.ok()) << mid.error().to_string();
  ASSERT_EQ(mid->size(), 4000u);
  for (std::size_t i = 0; i < 4000; i += 101) EXPECT_NEAR((*mid)[i], tone[2000 + i], 1e-6f) << i;

  // Past the end: the rest is silent.
  auto end = decode_source_span(path, 48000, 47000, 2000, false);
  ASSERT_TRUE(end.ok());
  EXPECT_GT(rms(end->data(), 2000), 0.3);
  EXPECT_EQ(rms(end->data() + 2000, 2000), 0.0);

  // Reversed: frame order flips, channels stay.
  auto rev = decode_source_span(path, 48000, 1000, 2000, true);
  ASSERT_TRUE(rev.ok());
  for (std::size_t k = 0; k < 2000; k += 37) {
    EXPECT_EQ((*rev)[2 * k], (*mid)[2 * (1999 - k)]);
    EXPECT_EQ((*rev)[2 * k + 1], (*mid)[2 * (1999 - k) + 1]);
  }

  auto missing = decode_source_span(dir / "none.wav", 48000, 0, 10, false);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string(), "failed to open media");
}

TEST(StretchSpans, SpanBeforeTheFirstTimestampStartsSilent) {
  // This clip's sound starts a second after its picture; find where.
  const auto path = sound_test::media("late_tone.mp4");
  auto src = vantrel_decoder::audio::playback::open_audio_source(path, 48000);
  ASSERT_TRUE(src.ok()) << src.error().to_string();
  std::vector<float> scratch(2000);
  ASSERT_TRUE(vantrel_decoder::audio::playback::read_audio_samples(*src, scratch).ok());
  ASSERT_TRUE(src->position().has_value());
  const int64_t first_frame = *src->position() - 1000;
  ASSERT_GT(first_frame, 48000 * 9 / 10);

  auto span = decode_source_span(path, 48000, first_frame - 24000, 48000, false);
  ASSERT_TRUE(span.ok()) << span.error().to_string();
  EXPECT_EQ(rms(span->data(), 2 * 24000), 0.0);
  EXPECT_GT(rms(span->data() + 2 * 24000, 2 * 24000), 0.05);
  auto rev = decode_source_span(path, 48000, first_frame - 24000, 48000, true);
  ASSERT_TRUE(rev.ok());
  EXPECT_GT(rms(rev->data(), 2 * 24000), 0.05);
  EXPECT_EQ(rms(rev->data() + 2 * 24000, 2 * 24000), 0.0);
}

TEST(StretchSpans, RenderedStretchKeepsLengthAndPitch) {
  sound_test::TempDir dir;
  const auto path = dir / "late_tone.wav";
  sound_test::write_wav(path, 48000, 2, late_tone());
  struct Case {
    int64_t out;
    float pitch;
    double hz;
  } cases[] = {{192000, 1.0f, 440}, {48000, 1.0f, 440}, {48000, 2.0f, 880}};
  for (const auto& c : cases) {
    auto r = render_stretched_span(path, 48000, 0, 96000, c.out, false, c.pitch);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    ASSERT_EQ(r->size(), static_cast<std::size_t>(c.out) * 2);
    EXPECT_NEAR(double(onset(*r, 0.1f)), double(c.out) / 4.0, 1200.0) << c.out;
    EXPECT_GT(rms(r->data() + r->size() - 4800, 4800), 0.2) << c.out;
    auto left = sound_test::left_of(*r);
    std::vector<float> steady(left.begin() + static_cast<long>(left.size() / 2), left.end());
    EXPECT_NEAR(sound_test::peak_hz(steady, 48000), c.hz, c.hz * 0.01);
    for (float v : *r) ASSERT_LE(std::fabs(v), 1.0f);
  }
  auto none = render_stretched_span(dir / "missing.wav", 48000, 0, 0, 5, false, 1.0f);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, std::vector<float>(10, 0.0f));
}

TEST(TimeStretcher, ChangingRatiosKeepTheTotalLength) {
  // Two seconds of tone played back in two seconds: the first half of the
  // output at double length, the second at two thirds. The stretcher applies a
  // ratio to input it has held back since the previous block, so without care
  // the output falls short and the tail is lost.
  const auto in = sound_test::to_stereo(sound_test::sine(440, 48000, 96000, 0.5f));
  const int64_t out_frames = 96000;
  TimeStretcher p(2, 48000, 2.0);
  const int64_t lo = p.output_latency();
  std::vector<float> out(static_cast<std::size_t>(out_frames) * 2, 0.0f);
  p.seek({}, 0.5);
  int64_t consumed = 0;
  for (int64_t v = 0; v < out_frames; v += 1024) {
    const int64_t e = std::min<int64_t>(v + 1024, out_frames);
    // Input position reached at output e: 24000 at the midpoint, 96000 at the end.
    const int64_t x = e <= 48000 ? e / 2 : 24000 + (e - 48000) * 3 / 2;
    p.process(std::span(in).subspan(static_cast<std::size_t>(consumed) * 2, static_cast<std::size_t>(x - consumed) * 2),
              std::span(out).subspan(static_cast<std::size_t>(v) * 2, static_cast<std::size_t>(e - v) * 2));
    consumed = x;
  }
  ASSERT_EQ(consumed, 96000);
  compensate_stretch_latency(out, static_cast<uint64_t>(lo));
  p.flush(std::span(out).subspan(static_cast<std::size_t>(out_frames - lo) * 2));
  EXPECT_GT(rms(out.data() + out.size() - 2 * 4800, 2 * 4800), 0.3);
  EXPECT_GT(rms(out.data(), 2 * 4800), 0.3);
}
