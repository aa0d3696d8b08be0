#pragma once
// Waveform peaks: absolute sample peaks of a file's sound folded to mono, one
// value in 0..1 per bucket of consecutive samples. Each call decodes the whole
// file once at its own rate; nothing is cached.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "vantrel_decoder/audio/playback.hpp"

namespace vantrel_decoder::audio {

struct DecodedPeaks {
  std::vector<float> peaks;
  uint32_t sample_rate = 0;
  uint64_t bucket_size = 0;
};

struct PeaksPerSecond {
  std::vector<float> peaks;
  double per_second = 0.0;  // the resolution achieved
};

// Exactly `buckets` peaks over the whole file.
DecodeResult<std::vector<float>> waveform_peaks(const std::filesystem::path& path, uint64_t buckets);

// About `per_second` peaks per second of sound, at most `max_count` of them.
DecodeResult<PeaksPerSecond> waveform_peaks_per_second(const std::filesystem::path& path, double per_second,
                                                       uint64_t max_count);

// The shared decode step; `bucket_rule` maps the stream's rate to a bucket size.
DecodeResult<DecodedPeaks> decode_peaks(const std::filesystem::path& path,
                                        const std::function<uint64_t(uint32_t)>& bucket_rule);

// `buckets` values, each the largest of the input values it covers (every
// bucket covers at least one; NaN is ignored).
std::vector<float> reduce_peaks(std::span<const float> values, uint64_t buckets);

}  // namespace vantrel_decoder::audio
