#pragma once
// Shared by the sound analysis actions: source ranges at an analysis rate and
// the mono fold of a clip's source sound.

#include <cstdint>
#include <filesystem>
#include <vector>

#include <vantrel_engine/error.hpp>
#include <vantrel_models/time.hpp>

namespace vantrel_engine::action::edit::detail {

// ticks x den x rate / num in 128 bits, truncated, saturated to 64 bits.
int64_t ticks_to_frames(int64_t ticks, vantrel_models::Rational r, uint32_t rate);

// f64 rounded half away from zero, saturating; NaN gives 0.
int64_t round_saturating(double v);

// `length` frames from `start` at `rate`, each folded to (left + right) / 2;
// fewer when the file ends first.
EngineResult<std::vector<float>> read_mono(const std::filesystem::path& path, uint32_t rate, int64_t start,
                                           int64_t length);

}  // namespace vantrel_engine::action::edit::detail
