/*
 * Checks how rendered stereo sound is mixed into output blocks and how the mix is then limited.
 * Spans are built with a volume and fades, and add_rendered adds their samples into zeroed
 * buffers, which are compared exactly, without tolerance, with the expected values. Positions
 * count frames, while the buffers interleave left and right, so frame f sits at 2 * f and 2 * f +
 * 1.
 */
#include "vantrel_audio/render.hpp"

#include <gtest/gtest.h>

#include <random>

#include "vantrel_models/clip.hpp"

namespace {

namespace vm = vantrel_models;
using vantrel_audio::Span;

Span span_of(std::int64_t start, std::int64_t end, vm::ScalarParam volume, std::int64_t fade_in,
             std::int64_t fade_out) {
  Span s;
  s.start = start;
  s.end = end;
  s.volume = std::move(volume);
  s.fade_in = fade_in;
  s.fade_out = fade_out;
  return s;
}

// However the frames are split into blocks, each gets the gain of its own
// clip-local frame: the playback mixer (1024-frame blocks) and the export (one
// video frame per block) must mix the same samples.
TEST(SpanGain, EveryFrameGetsItsOwnGainWhateverTheBlocks) {
  const std::int64_t length = 5000;
  std::mt19937 rng(3);
  // The range goes past full scale, so a clamp inside add_rendered would show up as a mismatch in
  // the unity case.
  std::uniform_real_distribution<float> d(-1.5f, 1.5f);
  std::vector<float> src(2 * length);
  for (float& x : src) x = d(rng);

  struct Case {
    const char* name;
    Span span;
  };
  const auto keyed = vm::ScalarParam::keyframed(
      {{0, 1.0f, vm::Easing::ease_in()}, {2500, 0.1f, vm::Easing::linear()}, {4999, 0.9f, vm::Easing::linear()}});
  const Case cases[] = {
      {"unity", span_of(0, length, vm::ScalarParam::constant(1.0f), 0, 0)},
      {"constant with fades", span_of(0, length, vm::ScalarParam::constant(0.5f), 700, 1300)},
      {"constant, fade out only", span_of(0, length, vm::ScalarParam::constant(1.0f), 0, 1)},
      {"keyframes with fades", span_of(0, length, keyed, 300, 400)},
  };
  for (const auto& c : cases) {
    std::vector<float> reference(2 * length, 0.0f);
    for (std::int64_t f = 0; f < length; ++f) {
      const float g = vm::clip_gain_at(f, length, c.span.volume, c.span.fade_in, c.span.fade_out);
      reference[2 * f] = src[2 * f] * g;
      reference[2 * f + 1] = src[2 * f + 1] * g;
    }
    // Sizes that don't divide 5000 leave a short last block: 7 ends with 2 frames, 1024 with 904.
    for (std::int64_t block : {1, 7, 1024, 1600, 5000}) {
      std::vector<float> out(2 * length, 0.0f);
      for (std::int64_t b = 0; b < length; b += block) {
        const std::int64_t n = std::min(block, length - b);
        vantrel_audio::add_rendered(c.span, src, b,
                                    std::span(out).subspan(static_cast<std::size_t>(2 * b), static_cast<std::size_t>(2 * n)));
      }
      ASSERT_EQ(out, reference) << c.name << ", blocks of " << block;
    }
  }
}

// The block covers frames 0 to 255 and the span 100 to 299, so frames 150 to 255 lie inside the
// span but have no sound left to add.
TEST(SpanGain, RenderingShorterThanTheSpanEndsInSilence) {
  const Span s = span_of(100, 300, vm::ScalarParam::constant(1.0f), 0, 0);
  const std::vector<float> rendered(2 * 50, 0.25f);  // only 50 of the span's 200 frames
  std::vector<float> block(2 * 256, 0.0f);
  vantrel_audio::add_rendered(s, rendered, 0, block);
  for (std::size_t f = 0; f < 256; ++f) {
    const float want = (f >= 100 && f < 150) ? 0.25f : 0.0f;
    ASSERT_EQ(block[2 * f], want) << f;
  }
}

TEST(SampleLimits, OnlyTheFinishedMixIsClampedAndNothingIsNotANumber) {
  std::vector<float> v = {1.5f, -2.0f, NAN, INFINITY, -INFINITY, 0.25f};
  // Both calls work in place, so each gets its own copy of the input. A NaN left in either would
  // fail the comparison, as NaN never equals itself.
  auto source = v;
  vantrel_audio::sanitize_samples(source);  // what every stage does
  EXPECT_EQ(source, (std::vector<float>{1.5f, -2.0f, 0.0f, 0.0f, 0.0f, 0.25f}));
  vantrel_audio::finish_block(v);  // where sound leaves the mix
  EXPECT_EQ(v, (std::vector<float>{1.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.25f}));
}

}  // namespace
