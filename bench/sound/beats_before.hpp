#pragma once
// The beat estimation this build replaced (beats_before.cpp).

#include <cstdint>
#include <span>
#include <vector>

namespace beats_before {

std::vector<float> onset_envelope(std::span<const float> samples, uint32_t sample_rate);
std::vector<double> estimate_beats(std::span<const float> samples, uint32_t sample_rate);

}  // namespace beats_before
