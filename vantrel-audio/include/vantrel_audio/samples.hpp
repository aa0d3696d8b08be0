#pragma once
// Sample conventions of the sound path: interleaved stereo f32 buffers that
// stay finite at every stage and keep their headroom until the finished mix is
// limited to -1..1 on its way to the device or the encoder.

#include <span>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/audio/samples.hpp"
#include "vantrel_decoder/error.hpp"

namespace vantrel_audio {

template <class T>
using DecodeResult = vantrel_common::Result<T, vantrel_decoder::DecodeError>;

using vantrel_decoder::audio::sanitize_sample;
using vantrel_decoder::audio::sanitize_samples;

// Where sound leaves the mix: NaN becomes silence (a NaN would pass a clamp
// unchanged), everything else is clamped to -1..1.
inline void limit_samples(std::span<float> samples) {
  for (float& x : samples) {
    if (x != x) x = 0.0f;
    x = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
  }
}

}  // namespace vantrel_audio
