#pragma once
// A clip's properties: speed, sound, crop, effects, transitions, analyses.
//
// Threads: the preview worker thread (see state.hpp).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

// An edit that keeps each sound in step with its picture cuts a sound whose
// lead or tail would run onto the clip beside it (a retime, a ramp, a
// ripple, the magnet's pack, a copy put in at a cut): the window is told of
// the first clip the engine cut (`cut`, from Engine::take_cut_sounds).
// `why` words the notice from the clip, its length in seconds, its track's
// title and whether it now meets a clip beside it; without it, or where it
// gives none, the notice says the sound would have run onto that clip, where
// it meets one.
using CutReason = std::function<std::optional<std::string>(vm::ClipId, double, const std::string&, bool)>;
void tell_cut_sound(WorkerState& w, const std::vector<vm::ClipId>& cut, const CutReason& why = {});

void handle_set_clip_speed(WorkerState& w, const WorkerCommand::SetClipSpeed& c);
void handle_set_clip_pitch(WorkerState& w, const WorkerCommand::SetClipPitch& c);
void handle_set_speed_curve(WorkerState& w, const WorkerCommand::SetSpeedCurve& c);
void handle_set_speed_curve_point(WorkerState& w, const WorkerCommand::SetSpeedCurvePoint& c);
void handle_set_denoise(WorkerState& w, const WorkerCommand::SetDenoise& c);
void handle_set_clip_audio(WorkerState& w, const WorkerCommand::SetClipAudio& c);
// Seconds to ticks at num/den, rounded half away from zero; negative or NaN
// gives 0, too large gives the largest tick.
std::int64_t fade_seconds_to_ticks(float seconds, vm::Rational rate);
void handle_duck_under_voice(WorkerState& w, const WorkerCommand::DuckUnderVoice& c);
void handle_detect_beats(WorkerState& w, const WorkerCommand::DetectBeats& c);
void handle_clear_beats(WorkerState& w, const WorkerCommand::ClearBeats& c);
void handle_set_clip_crop(WorkerState& w, const WorkerCommand::SetClipCrop& c);
void handle_add_effect(WorkerState& w, const WorkerCommand::AddEffect& c);
void handle_remove_effect(WorkerState& w, const WorkerCommand::RemoveEffect& c);
void handle_set_effect_param(WorkerState& w, const WorkerCommand::SetEffectParam& c);
void handle_add_transition(WorkerState& w, const WorkerCommand::AddTransition& c);
void handle_remove_transition(WorkerState& w, const WorkerCommand::RemoveTransition& c);
void handle_set_transition_duration(WorkerState& w, const WorkerCommand::SetTransitionDuration& c);

}  // namespace vantrel_ui::preview_worker
