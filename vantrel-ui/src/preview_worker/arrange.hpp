#pragma once
// Moving, trimming and deleting clips.
//
// Threads: the preview worker thread (see state.hpp).

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

// The clip and every clip of its link group, tracks in order, clips by start.
std::vector<vm::ClipId> linked_targets(const ve::Engine& engine, vm::ClipId clip);
void handle_move_clip(WorkerState& w, const WorkerCommand::MoveClip& c);
void handle_move_clip_group(WorkerState& w, const WorkerCommand::MoveClipGroup& c);
void handle_trim_clip(WorkerState& w, const WorkerCommand::TrimClip& c);
void handle_delete_clips(WorkerState& w, const WorkerCommand::DeleteClips& c);

}  // namespace vantrel_ui::preview_worker
