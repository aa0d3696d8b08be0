#pragma once
// Every stage of the sound path hands on finite samples within -1..1: a NaN
// from a broken decoder or an unstable filter becomes silence instead of
// spreading through the mix, and overshoots are limited.

#include <cmath>
#include <span>

namespace vantrel_decoder::audio {

inline float sanitize_sample(float x) {
  if (std::isnan(x)) return 0.0f;
  return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
}

inline void sanitize_samples(std::span<float> samples) {
  for (float& x : samples) x = sanitize_sample(x);
}

}  // namespace vantrel_decoder::audio
