#pragma once
// Beat estimation from mono sound: a spectral-flux onset envelope, then one
// steady tempo (60 to 200 beats per minute, weighted towards 120) and its
// phase, both refined through the onsets so that each beat lies on one.

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel_audio::beats {

// One onset strength per 1024-sample frame, frames every 512 samples.
std::vector<float> onset_envelope(std::span<const float> samples, uint32_t sample_rate);

// Beat times in seconds from the first sample, ascending; empty when the input
// is silent, too short or has no periodicity.
std::vector<double> estimate_beats(std::span<const float> samples, uint32_t sample_rate);

}  // namespace vantrel_audio::beats
