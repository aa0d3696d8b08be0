#pragma once
// Refusals and notices the window is told of, in the user's words.
//
// Threads: the preview worker thread (see state.hpp).

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

// The user's command being handled was done but gave nothing to show ("No
// beats were found in the clip's sound"), or did more than it names: the
// window is told so, as of a refusal, once the command ends, when the
// command is the user's. Each notice of one command is said, in turn.
void tell(WorkerState& w, std::string notice);
// An edit that gave clips another length shortened transitions of them to
// fit (`before`: the transitions before the edit): the window is told the
// new length of each.
void tell_fitted_transitions(WorkerState& w, const vm::TrackTransitions& before);
// An edit took away a transition while both its clips stay in the project
// (a clip put into its cut, one of its clips moved away): the window is
// told so. One that went on to a copy of one of its clips is not lost.
void tell_lost_transitions(WorkerState& w, const vm::TrackTransitions& before);
// The command being handled is refused for `reason`, in the user's words
// ("the clip is no longer in the project"): for a refusal its handler finds
// itself, before the engine is asked. The dispatcher tells the window of it
// once the command ends, when the command is the user's.
void refuse(WorkerState& w, std::string reason);
// The reason of a command made for a clip gone since (deleted by an earlier
// command), as the user reads it.
inline constexpr std::string_view kClipGone = "the clip is no longer in the project";
// The reason of a move that left every clip where it was: under the magnet
// the main lane closed up behind the clips moved along it, in their order.
inline constexpr std::string_view kClosedUpAsBefore =
    "the magnet closes up the main track, which leaves everything where it was";
inline constexpr std::string_view kAlreadyThere = "everything is already there";
// An engine refusal of `command` in the user's words, against the project as
// it stands (a refused edit leaves it as it was): "its sound is on the locked
// track A1".
std::string refusal_reason(const ve::EngineError& error, const WorkerCommand& command, const vm::Project& project);
// What the window says of the user's `command` refused for `reason`:
// "Couldn't delete: " and the reason. None for a command that is no edit the
// window tells of (frames, previews, files, the assistant's round trips).
std::optional<std::string> refusal_notice(const WorkerCommand& command, const vm::Project& project,
                                          const std::string& reason);

}  // namespace vantrel_ui::preview_worker
