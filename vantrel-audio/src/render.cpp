/*
 * Makes the sound of spans and mixes it into output blocks of interleaved stereo, with positions
 * counted in frames. Spans with a SpanKey are rendered in full by render_whole_span, which
 * stretches, denoises or both, and add_rendered then mixes the part that falls in a block; other
 * spans are read from an open SpanSource by add_streamed. Both routes end in add_with_gain, which
 * adds to what the block already holds, so spans can be mixed one after another. DecoderMedia
 * supplies the sources and renderings from the real decoder and turns its errors into strings.
 */
#include "vantrel_audio/render.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "vantrel_audio/denoise.hpp"
#include "vantrel_audio/stretch.hpp"
#include "vantrel_decoder/audio/playback.hpp"
#include "vantrel_models/clip.hpp"

namespace vantrel_audio {

namespace vm = vantrel_models;
namespace playback = vantrel_decoder::audio::playback;
using vantrel_common::Err;
using vantrel_common::Result;

namespace {

// The largest output/input ratio a speed curve asks of the stretcher, limited
// so that a near-standstill does not make the processor's latency absurd.
constexpr double kLargestCurveRatio = 100.0;
// The curve is followed in steps of this many output frames; within a step, input is consumed at
// one even ratio.
constexpr std::int64_t kCurveBlock = 1024;

// A retimed clip with a speed curve: decode the source span, then stretch it
// block by block so that the source is consumed as the curve says.
DecodeResult<std::vector<float>> stretch_along_curve(const SpanKey& k, std::uint32_t rate) {
  const std::int64_t S = k.source_frames;
  const std::int64_t O = std::max<std::int64_t>(k.output_frames, 0);
  if (S <= 0 || O <= 0) return std::vector<float>(2 * static_cast<std::size_t>(O), 0.0f);
  auto decoded = stretch::decode_source_span(k.path, rate, k.source_start_frame, S, k.reversed);
  if (!decoded) return decoded;

  // Where each output block's input ends, so the processor knows the largest
  // output/input ratio it will be asked for.
  std::vector<std::int64_t> ends;
  // Starts from the average ratio and rises with the slowest block. With 1000 source and 2048
  // output frames and a quarter of the source used at halfway, the ends are 250 and 1000, the
  // block ratios 4.096 and about 1.37, and the maximum 4.096.
  double max_ratio = static_cast<double>(O) / static_cast<double>(S);
  {
    std::int64_t consumed = 0;
    for (std::int64_t o = 0; o < O; o += kCurveBlock) {
      const std::int64_t o2 = std::min<std::int64_t>(o + kCurveBlock, O);
      const double progress =
          vm::speed_curve_progress(*k.speed_curve, static_cast<double>(o2) / static_cast<double>(O));
      const auto target = static_cast<std::int64_t>(std::llround(std::clamp(progress, 0.0, 1.0) * S));
      // Keeps the ends from going backwards or past S, so each block's input length below is zero
      // or more even if rounding or the curve wobbles.
      const std::int64_t end = std::clamp(target, consumed, S);
      // A block that consumes nothing has no finite ratio and is left out of the maximum.
      if (end > consumed) max_ratio = std::max(max_ratio, static_cast<double>(o2 - o) / static_cast<double>(end - consumed));
      ends.push_back(end);
      consumed = end;
    }
  }
  stretch::TimeStretcher proc(2, rate, std::min(max_ratio, kLargestCurveRatio));
  if (std::fabs(k.pitch_ratio() - 1.0f) > FLT_EPSILON) proc.set_transpose_factor(k.pitch_ratio());
  const std::int64_t Li = proc.input_latency();
  const std::int64_t Lo = proc.output_latency();
  const std::vector<float>& in = *decoded;
  // Too short to hold the latency twice: one aligned pass over the whole span,
  // so the clip neither starts late nor loses its end.
  if (O < 2 * Lo) return stretch::stretch_aligned(proc, in, O);

  // The first Li frames go in through seek to prime the processor, and the rest is moved forward
  // by the same amount with silence behind it. With S = 5000 and Li = 2000, seek gets frames 0 to
  // 1999 and input holds 2000 to 4999 followed by 2000 silent ones. If S is not above Li, input is
  // all silence. This relies on the decoded span holding S stereo frames.
  const std::int64_t pre = std::min(Li, S);
  proc.seek(std::span<const float>(in.data(), 2 * static_cast<std::size_t>(pre)),
            static_cast<double>(S) / static_cast<double>(O));
  std::vector<float> input(2 * static_cast<std::size_t>(S), 0.0f);
  if (S > Li) std::copy(in.begin() + 2 * Li, in.end(), input.begin());
  std::vector<float> out(2 * static_cast<std::size_t>(O), 0.0f);
  std::int64_t consumed = 0;
  std::size_t block = 0;
  for (std::int64_t o = 0; o < O; o += kCurveBlock, ++block) {
    const std::int64_t o2 = std::min<std::int64_t>(o + kCurveBlock, O);
    const std::int64_t end = ends[block];
    // The input part may be empty where the curve stands still; the output part is still filled.
    proc.process(std::span<const float>(input.data() + 2 * consumed, 2 * static_cast<std::size_t>(end - consumed)),
                 std::span<float>(out.data() + 2 * o, 2 * static_cast<std::size_t>(o2 - o)));
    consumed = end;
  }
  // The order matters: the delay of Lo frames is taken out first, and flush then writes the
  // processor's remaining sound over the last Lo frames. The early return for short outputs
  // ensures that O - Lo is not negative here.
  stretch::compensate_stretch_latency(out, static_cast<std::uint64_t>(Lo));
  proc.flush(std::span<float>(out.data() + 2 * (O - Lo), 2 * static_cast<std::size_t>(Lo)));
  sanitize_samples(out);
  return out;
}

// Owns its decoder source, so each opened span source keeps a read position of its own.
class DecoderSource final : public SpanSource {
 public:
  explicit DecoderSource(playback::AudioSource s) : s_(std::move(s)) {}
  std::optional<std::int64_t> position() const override { return s_.position(); }
  Result<void, std::string> seek(std::int64_t frame) override {
    if (auto r = playback::seek_audio(s_, frame); !r) return Err{r.error().to_string()};
    return {};
  }
  Result<std::size_t, std::string> read(std::span<float> buffer) override {
    auto r = playback::read_audio_samples(s_, buffer);
    if (!r) return Err{r.error().to_string()};
    return *r;
  }

 private:
  playback::AudioSource s_;
};

class DecoderMedia final : public SpanMedia {
 public:
  Result<std::unique_ptr<SpanSource>, std::string> open(const std::filesystem::path& path,
                                                        std::uint32_t rate) override {
    auto s = playback::open_audio_source(path, rate);
    if (!s) return Err{s.error().to_string()};
    return std::unique_ptr<SpanSource>(std::make_unique<DecoderSource>(std::move(s).value()));
  }

  Result<std::vector<float>, std::string> render_span(const SpanKey& k, std::uint32_t rate) override {
    auto r = render_whole_span(k, rate);
    if (!r) return Err{r.error().to_string()};
    return std::move(r).value();
  }
};

}  // namespace

std::shared_ptr<SpanMedia> decoder_media() { return std::make_shared<DecoderMedia>(); }

DecodeResult<std::vector<float>> render_whole_span(const SpanKey& k, std::uint32_t rate) {
  // An unretimed key is here for denoising alone and needs no stretcher.
  if (!k.retimed) {
    return denoise::render_denoised_span(k.path, rate, k.source_start_frame, k.source_frames, k.output_frames,
                                         k.reversed);
  }
  // stretch_along_curve dereferences the curve without a check, so it may be called only when one
  // is present.
  auto out = k.speed_curve ? stretch_along_curve(k, rate)
                           : stretch::render_stretched_span(k.path, rate, k.source_start_frame, k.source_frames,
                                                            k.output_frames, k.reversed, k.pitch_ratio());
  // Denoising runs on the stretched result, in place, and leaves its length unchanged.
  if (out && k.denoise) denoise::denoise_stereo(*out);
  return out;
}

// local is the position of the first frame counted from the span's start; volume curve and fades
// are evaluated from there. src and dst must each hold 2 * frames samples.
void add_with_gain(const Span& span, std::int64_t local, const float* src, float* dst, std::size_t frames) {
  const float* c = span.volume.constant_value();
  const std::int64_t length = span.length();
  // Unit volume without fades is a plain sum, with no gain to evaluate.
  if (c != nullptr && *c == 1.0f && span.fade_in == 0 && span.fade_out == 0) {
    for (std::size_t k = 0; k < frames * 2; ++k) dst[k] += src[k];
    return;
  }
  std::size_t i = 0;
  while (i < frames) {
    const std::int64_t t = local + static_cast<std::int64_t>(i);
    const bool in_fade_in = span.fade_in > 0 && t < span.fade_in;
    const bool in_fade_out = span.fade_out > 0 && length - t < span.fade_out;
    if (c != nullptr && !in_fade_in && !in_fade_out) {
      // A constant volume between the fades is one number for the whole
      // stretch: no gain evaluation per frame. It is the same number the gain
      // function gives there, so block boundaries do not matter.
      const std::int64_t flat_end = span.fade_out > 0 ? length - span.fade_out + 1 : length;
      // A frame fades only when fewer than fade_out frames remain: with length 100 and fade_out
      // 20, frame 80 has exactly 20 left and is still flat, hence flat_end = 81. The run also
      // stops at the end of the buffer, and the lower bound of 1 guarantees that the loop
      // advances.
      const auto n = static_cast<std::size_t>(
          std::clamp<std::int64_t>(flat_end - t, 1, static_cast<std::int64_t>(frames - i)));
      const float g = vm::clip_gain_at(t, length, span.volume, span.fade_in, span.fade_out);
      for (std::size_t k = i * 2; k < (i + n) * 2; ++k) dst[k] += src[k] * g;
      i += n;
      continue;
    }
    // Fades and keyframed volumes can change from frame to frame, so the gain is worked out for
    // each one and shared by both channels.
    const float g = vm::clip_gain_at(t, length, span.volume, span.fade_in, span.fade_out);
    dst[2 * i] += src[2 * i] * g;
    dst[2 * i + 1] += src[2 * i + 1] * g;
    ++i;
  }
}

void add_rendered(const Span& span, std::span<const float> rendered, std::int64_t block_start,
                  std::span<float> block) {
  const std::int64_t block_end = block_start + static_cast<std::int64_t>(block.size() / 2);
  const std::int64_t from = std::max(block_start, span.start);
  const std::int64_t frames = static_cast<std::int64_t>(rendered.size() / 2);
  // The rendering may start before the span and end before it. With start 1000, rendered_from 300
  // and 900 frames it covers 700 to 1600, so mixing stops at 1600 even if the span goes on, and
  // the rest gets nothing added.
  const std::int64_t to = std::min({block_end, span.end, span.start - span.rendered_from + frames});
  if (to <= from || span.rendered_from < 0) return;
  // With the same numbers, a block beginning at 1200 reads from rendered frame 300 + 200 = 500,
  // while the gain is taken at 200, the position within the span.
  add_with_gain(span, from - span.start, rendered.data() + 2 * (span.rendered_from + from - span.start),
                block.data() + 2 * (from - block_start), static_cast<std::size_t>(to - from));
}

// Returns true when the source delivered fewer frames than asked for, false when the block was
// served in full or needed nothing read. Failures name the stage, seek or read, that went wrong.
Result<bool, StreamFailure> add_streamed(const Span& span, SpanSource& source, std::vector<float>& scratch,
                                         std::int64_t block_start, std::span<float> block) {
  const std::int64_t block_end = block_start + static_cast<std::int64_t>(block.size() / 2);
  const std::int64_t from = std::max(block_start, span.start);
  const std::int64_t to = std::min(block_end, span.end);
  if (to <= from) return false;
  const std::int64_t target = span.source_start + (from - span.start);
  if (auto r = source.seek(target); !r) return Err{StreamFailure{StreamFailure::Stage::Seek, r.error()}};
  std::int64_t lead = 0;
  // The source may land after the target, for example when its sound begins later. Target 500,
  // position 620 and 1024 frames needed give a lead of 120: those frames get nothing, and the 904
  // read are mixed 120 frames further on, keeping sound and timeline aligned. An unknown position
  // counts as no lead.
  if (auto pos = source.position(); pos && *pos > target) lead = std::min(*pos - target, to - from);
  const auto want = static_cast<std::size_t>(to - from - lead);
  if (want == 0) return false;
  // The scratch buffer only grows, so a caller that passes the same one again avoids repeated
  // allocation.
  if (scratch.size() < want * 2) scratch.resize(want * 2);
  auto got = source.read(std::span(scratch).first(want * 2));
  if (!got) return Err{StreamFailure{StreamFailure::Stage::Read, got.error()}};
  const std::size_t n = std::min(*got, want);
  add_with_gain(span, from - span.start + lead, scratch.data(), block.data() + 2 * (from + lead - block_start), n);
  return n < want;
}

}  // namespace vantrel_audio
