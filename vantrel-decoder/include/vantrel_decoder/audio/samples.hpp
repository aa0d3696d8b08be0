#pragma once
// Every stage of the sound path hands on finite samples: a NaN or an infinity
// from a broken decoder or an unstable filter becomes silence instead of
// spreading through the mix. Values beyond -1..1 are kept, so that a loud source
// turned down by its clip's volume is not clipped before that gain; only the
// finished mix is limited, where it leaves for the device or the encoder.

#include <cmath>
#include <span>

namespace vantrel_decoder::audio {

inline float sanitize_sample(float x) { return std::isfinite(x) ? x : 0.0f; }

inline void sanitize_samples(std::span<float> samples) {
  for (float& x : samples) x = sanitize_sample(x);
}

}  // namespace vantrel_decoder::audio
