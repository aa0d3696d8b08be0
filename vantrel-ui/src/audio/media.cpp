/*
 * Gives the mixer its audio in two forms: sources read a block at a time, and whole spans rendered
 * into memory. Streaming wraps a decoder source, while rendering takes one of three routes:
 * denoise alone, an even stretch, or a stretch that follows a speed curve. Samples are interleaved
 * stereo, so a frame count is doubled wherever it becomes an offset or a size. Decoder errors
 * leave here as strings, or as an empty optional from a read.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "vantrel_decoder/audio/denoise.hpp"
#include "vantrel_decoder/audio/playback.hpp"
#include "vantrel_decoder/audio/stretch.hpp"
#include "vantrel_models/clip.hpp"
#include "vantrel_ui/audio/mix.hpp"

namespace vantrel_ui::audio {

using vantrel_common::Err;
using vantrel_common::Result;
namespace playback = vantrel_decoder::audio::playback;
namespace stretch = vantrel_decoder::audio::stretch;
namespace denoise = vantrel_decoder::audio::denoise;

namespace {

class DecoderSource final : public MixSource {
 public:
  explicit DecoderSource(playback::AudioSource s) : s_(std::move(s)) {}
  std::optional<std::int64_t> position() const override { return s_.position(); }
  bool seek(std::int64_t frame) override { return static_cast<bool>(playback::seek_audio(s_, frame)); }
  std::optional<std::size_t> read(std::span<float> buffer) override {
    auto r = playback::read_audio_samples(s_, buffer);
    if (!r) return std::nullopt;
    return *r;
  }

 private:
  playback::AudioSource s_;
};

// A retimed clip with a speed curve: decode the source span, then stretch it
// block by block so that the source is consumed as the curve says.
Result<std::vector<float>, std::string> stretch_along_curve(const SpanKey& k, std::uint32_t rate) {
  const std::int64_t S = k.source_frames;
  const std::int64_t O = std::max<std::int64_t>(k.output_frames, 0);
  // An empty source still yields O frames of silence, so the result keeps the length the clip has
  // on the timeline.
  if (S <= 0 || O <= 0) return std::vector<float>(2 * static_cast<std::size_t>(O), 0.0f);
  auto decoded = stretch::decode_source_span(k.path, rate, k.source_start_frame, S, k.reversed);
  if (!decoded) return Err{decoded.error().to_string()};

  // Where each output block's input ends, so the processor knows the largest
  // output/input ratio it will be asked for.
  std::vector<std::int64_t> ends;
  // Starts from the mean ratio and is raised by slower blocks. With O 4096 and S 2048 the mean is
  // 2; a block of 1024 output frames that consumes 256 source frames raises it to 4.
  double max_ratio = static_cast<double>(O) / static_cast<double>(S);
  {
    std::int64_t consumed = 0;
    for (std::int64_t o = 0; o < O; o += 1024) {
      const std::int64_t o2 = std::min<std::int64_t>(o + 1024, O);
      const double progress = vantrel_models::speed_curve_progress(*k.speed_curve, static_cast<double>(o2) / O);
      const auto target = static_cast<std::int64_t>(std::llround(std::clamp(progress, 0.0, 1.0) * S));
      // Clamping to what is already consumed keeps the ends from running backwards, so the input
      // size taken from them below is never negative.
      const std::int64_t end = std::clamp(target, consumed, S);
      // A block that consumes no input has no finite ratio and is left out of the maximum.
      if (end > consumed) max_ratio = std::max(max_ratio, static_cast<double>(o2 - o) / (end - consumed));
      ends.push_back(end);
      consumed = end;
    }
  }
  stretch::TimeStretcher proc(2, rate, std::min(max_ratio, 100.0));
  if (std::fabs(k.pitch_ratio() - 1.0f) > FLT_EPSILON) proc.set_transpose_factor(k.pitch_ratio());
  const std::int64_t Li = proc.input_latency();
  const std::int64_t Lo = proc.output_latency();
  const std::vector<float>& in = *decoded;
  // Beyond this point O is at least 2 * Lo, which keeps the tail offset O - Lo used for the flush
  // inside the buffer.
  if (O < 2 * Lo) return stretch::stretch_aligned(proc, in, O);

  const std::int64_t pre = std::min(Li, S);
  // The first Li source frames go in through the seek, so the input buffer starts at frame Li and
  // ends in silence. With S 10 and Li 3, the seek takes frames 0 to 2 and the buffer holds frames
  // 3 to 9, then three silent ones. If S is at most Li, the seek takes the whole source.
  proc.seek(std::span<const float>(in.data(), 2 * static_cast<std::size_t>(pre)), static_cast<double>(S) / O);
  std::vector<float> input(2 * static_cast<std::size_t>(S), 0.0f);
  if (S > Li) std::copy(in.begin() + 2 * Li, in.end(), input.begin());
  std::vector<float> out(2 * static_cast<std::size_t>(O), 0.0f);
  std::int64_t consumed = 0;
  std::size_t block = 0;
  for (std::int64_t o = 0; o < O; o += 1024, ++block) {
    const std::int64_t o2 = std::min<std::int64_t>(o + 1024, O);
    const std::int64_t end = ends[block];
    proc.process(std::span<const float>(input.data() + 2 * consumed, 2 * static_cast<std::size_t>(end - consumed)),
                 std::span<float>(out.data() + 2 * o, 2 * static_cast<std::size_t>(o2 - o)));
    consumed = end;
  }
  stretch::compensate_stretch_latency(out, static_cast<std::uint64_t>(Lo));
  // The flush writes over the last Lo frames, so it must follow the latency compensation, which
  // would otherwise work on the flushed tail too.
  proc.flush(std::span<float>(out.data() + 2 * (O - Lo), 2 * static_cast<std::size_t>(Lo)));
  return out;
}

class DecoderMedia final : public MixerMedia {
 public:
  Result<std::unique_ptr<MixSource>, std::string> open(const std::filesystem::path& path,
                                                       std::uint32_t rate) override {
    auto s = playback::open_audio_source(path, rate);
    if (!s) return Err{s.error().to_string()};
    return std::unique_ptr<MixSource>(std::make_unique<DecoderSource>(std::move(s).value()));
  }

  Result<std::vector<float>, std::string> render_span(const SpanKey& k, std::uint32_t rate) override {
    // A span at its own speed takes the denoising route without a look at k.denoise.
    if (!k.retimed) {
      auto r = denoise::render_denoised_span(k.path, rate, k.source_start_frame, k.source_frames, k.output_frames,
                                             k.reversed);
      if (!r) return Err{r.error().to_string()};
      return std::move(r).value();
    }
    Result<std::vector<float>, std::string> out = std::vector<float>{};
    if (k.speed_curve) {
      out = stretch_along_curve(k, rate);
    } else {
      auto r = stretch::render_stretched_span(k.path, rate, k.source_start_frame, k.source_frames, k.output_frames,
                                              k.reversed, k.pitch_ratio());
      if (!r) return Err{r.error().to_string()};
      out = std::move(r).value();
    }
    // Retimed audio is denoised after the stretch, in place, and a failed stretch passes through
    // with its error.
    if (out && k.denoise) denoise::denoise_stereo(*out);
    return out;
  }
};

}  // namespace

std::shared_ptr<MixerMedia> decoder_media() { return std::make_shared<DecoderMedia>(); }

}  // namespace vantrel_ui::audio
