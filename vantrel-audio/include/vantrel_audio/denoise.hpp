#pragma once
// Noise reduction of stereo sound: each channel runs through its own noise
// suppressor in 480-sample frames, with the suppressor's one-frame delay removed
// so the cleaned sound stays aligned with its input.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "vantrel_audio/samples.hpp"

namespace vantrel_audio::denoise {

inline constexpr std::size_t kSuppressorFrame = 480;

// One noise suppressor state: frames of exactly 480 samples on the scale of
// 16-bit integers, designed for 48 kHz. Its output lags its input by one frame.
class NoiseSuppressor {
 public:
  NoiseSuppressor();
  ~NoiseSuppressor();
  NoiseSuppressor(const NoiseSuppressor&) = delete;
  NoiseSuppressor& operator=(const NoiseSuppressor&) = delete;

  void process(std::span<const float, kSuppressorFrame> in, std::span<float, kSuppressorFrame> out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Cleans an interleaved stereo buffer in place. A trailing odd sample is left alone.
void denoise_stereo(std::vector<float>& samples);

// The source span of source_count frames (reversed if asked), cleaned, then cut
// or padded with silence to output_count frames.
DecodeResult<std::vector<float>> render_denoised_span(const std::filesystem::path& path, uint32_t sample_rate,
                                                      int64_t start, int64_t source_count, int64_t output_count,
                                                      bool reverse);

}  // namespace vantrel_audio::denoise
