#pragma once
// Ducking: music clips get volume keyframes that lower them wherever the
// voice clips speak, on a grid of 10 ms windows over the timeline.

#include <cstdint>
#include <vector>

#include <vantrel_audio/ducking.hpp>
#include <vantrel_engine/action.hpp>

namespace vantrel_engine::action::edit {

// The 10 ms window of a timeline tick at `rate`, rounded half away from zero;
// saturates beyond 64 bits, NaN gives 0.
int64_t duck_window(int64_t ticks, vm::Rational rate);

// The id is the first music clip (named as updated even when nothing changed);
// the inverse restores every changed clip.
EngineResult<Created<vm::ClipId>> duck_action(EditContext& ctx, const std::vector<vm::ClipId>& voice,
                                              const std::vector<vm::ClipId>& music,
                                              const vantrel_audio::ducking::DuckParams& params);

}  // namespace vantrel_engine::action::edit
