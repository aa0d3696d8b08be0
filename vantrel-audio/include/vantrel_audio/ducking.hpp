#pragma once
// Ducking: the loudness of a voice's speech band in 10 ms windows, a gain curve
// that follows it with separate attack and release, and a simplification of that
// curve to the few points that become volume keyframes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel_audio::ducking {

struct DuckParams {
  float threshold = 0.0f;  // linear RMS above which the voice counts as speaking
  float amount = 0.0f;     // 0 leaves the music alone, 1 ducks it to silence
  float attack = 0.0f;     // seconds for the gain to fall
  float release = 0.0f;    // seconds for the gain to recover
};

struct CurvePoint {
  std::size_t index = 0;
  float value = 0.0f;
  bool operator==(const CurvePoint&) const = default;
};

// RMS of the 300 to 3400 Hz band per 10 ms window (the last window may be shorter).
std::vector<float> speech_band_envelope(std::span<const float> samples, uint32_t sample_rate);

// One gain per level, starting from unity.
std::vector<float> duck_envelope(std::span<const float> levels, const DuckParams& params);

// The points of the gain curve needed to stay within tolerance of it, ascending.
std::vector<CurvePoint> simplify_curve(std::span<const float> gains, float tolerance);

}  // namespace vantrel_audio::ducking
