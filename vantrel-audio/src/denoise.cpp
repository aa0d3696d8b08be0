/*
 * Removes steady background noise from interleaved stereo audio with the Speex preprocessor.
 * render_denoised_span decodes a source span and passes it to denoise_stereo, which scales it to
 * 16-bit range, runs the two channels one after the other through NoiseSuppressor and writes the
 * result over its input. The Speex state learns the noise from one call to the next, so blocks
 * must be fed in order and a suppressor must not be shared between channels.
 */
#include "vantrel_audio/denoise.hpp"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "vantrel_audio/samples.hpp"
#include "vantrel_audio/stretch.hpp"

namespace vantrel_audio::denoise {
namespace {
constexpr int kRate = 48000;
constexpr float kScale = 32768.0f;
}  // namespace

struct NoiseSuppressor::State {
  // Owned: created in the constructor and destroyed in the destructor.
  SpeexPreprocessState* st = nullptr;
  std::array<spx_int16_t, kSuppressorFrame> pcm{};
};

NoiseSuppressor::NoiseSuppressor() : state_(std::make_unique<State>()) {
  state_->st = speex_preprocess_state_init(static_cast<int>(kSuppressorFrame), kRate);
  int on = 1, off = 0;
  int suppress_db = -30;
  speex_preprocess_ctl(state_->st, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(state_->st, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppress_db);
  speex_preprocess_ctl(state_->st, SPEEX_PREPROCESS_SET_AGC, &off);
  speex_preprocess_ctl(state_->st, SPEEX_PREPROCESS_SET_VAD, &off);
  speex_preprocess_ctl(state_->st, SPEEX_PREPROCESS_SET_DEREVERB, &off);
}

NoiseSuppressor::~NoiseSuppressor() {
  if (state_ && state_->st) speex_preprocess_state_destroy(state_->st);
}

// Expects samples in 16-bit units, not in -1..1. Clamping comes before the cast because converting
// an out-of-range float to an integer is undefined; NaN and infinities become 0. Speex overwrites
// pcm in place, so the second loop reads its output from the same buffer.
void NoiseSuppressor::process(std::span<const float, kSuppressorFrame> in, std::span<float, kSuppressorFrame> out) {
  for (std::size_t i = 0; i < kSuppressorFrame; ++i) {
    const float v = std::isfinite(in[i]) ? std::clamp(std::nearbyint(in[i]), -32768.0f, 32767.0f) : 0.0f;
    state_->pcm[i] = static_cast<spx_int16_t>(v);
  }
  speex_preprocess_run(state_->st, state_->pcm.data());
  for (std::size_t i = 0; i < kSuppressorFrame; ++i) out[i] = static_cast<float>(state_->pcm[i]);
}

void denoise_stereo(std::vector<float>& samples) {
  if (samples.size() < 2) return;
  const std::size_t frames = samples.size() / 2;
  // The suppressor works on 16-bit integers, which would clip a source louder
  // than full scale before the clip's volume is applied: such a span goes
  // through scaled down to full scale and comes back at its own level.
  float peak = 0.0f;
  for (std::size_t i = 0; i < frames * 2; ++i) {
    if (std::isfinite(samples[i])) peak = std::max(peak, std::fabs(samples[i]));
  }
  // A peak of 2.0 gives an in_scale of 16384 and an out_scale of 2/32768, while quiet audio (peak
  // 0.5) keeps a headroom of 1 and is not boosted.
  const float headroom = peak > 1.0f ? peak : 1.0f;
  const float in_scale = kScale / headroom, out_scale = headroom / kScale;
  // Rounded up: one frame more than kSuppressorFrame makes 2 blocks and 3 rounds, and result then
  // holds 2 full blocks, enough for the copy back to index every frame.
  const std::size_t blocks = (frames + kSuppressorFrame - 1) / kSuppressorFrame;
  std::vector<float> channel(frames);
  std::vector<float> result;
  std::array<float, kSuppressorFrame> in{}, out{};
  for (std::size_t ch = 0; ch < 2; ++ch) {
    for (std::size_t i = 0; i < frames; ++i) channel[i] = samples[2 * i + ch];
    NoiseSuppressor suppressor;
    result.clear();
    result.reserve(blocks * kSuppressorFrame);
    // One extra silent round pushes the last block out of the suppressor's delay;
    // the first round's output is that delay and is dropped.
    for (std::size_t u = 0; u <= blocks; ++u) {
      for (std::size_t i = 0; i < kSuppressorFrame; ++i) {
        const std::size_t at = u * kSuppressorFrame + i;
        in[i] = (u < blocks && at < frames) ? channel[at] * in_scale : 0.0f;
      }
      suppressor.process(in, out);
      if (u >= 1) {
        for (float v : out) result.push_back(v * out_scale);
      }
    }
    for (std::size_t i = 0; i < frames; ++i) samples[2 * i + ch] = sanitize_sample(result[i]);
  }
}

DecodeResult<std::vector<float>> render_denoised_span(const std::filesystem::path& path, uint32_t sample_rate,
                                                      int64_t start, int64_t source_count, int64_t output_count,
                                                      bool reverse) {
  const auto out_frames = static_cast<std::size_t>(std::max<int64_t>(output_count, 0));
  if (output_count < 1 || source_count < 1) return std::vector<float>(out_frames * 2, 0.0f);
  auto span = stretch::decode_source_span(path, sample_rate, start, source_count, reverse);
  if (!span) return vantrel_common::Err{std::move(span).error()};
  std::vector<float> buf = std::move(span).value();
  denoise_stereo(buf);
  // Decoding may yield another length; callers get exactly output_count stereo frames, cut or
  // padded with silence.
  buf.resize(out_frames * 2, 0.0f);
  return buf;
}

}  // namespace vantrel_audio::denoise
