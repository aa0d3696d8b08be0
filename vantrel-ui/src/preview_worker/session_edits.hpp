#pragma once
// History, the assistant's plans, canvas, markers and track switches.
//
// Threads: the preview worker thread (see state.hpp).

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

void handle_history_step(WorkerState& w, bool redo);
PlanReplayResult handle_apply_agent_plan(WorkerState& w, std::vector<ReplayStep> steps);
// Undoes the last applied plan's step while it is the newest undo entry;
// otherwise refuses with the reason and changes nothing.
ReplayResult handle_undo_agent_plan(WorkerState& w);
// Whether the last applied plan can still be undone (it may need later edits
// undone first): its step is in the open project's undo history.
bool agent_plan_undoable(const WorkerState& w);
void handle_set_canvas(WorkerState& w, const WorkerCommand::SetCanvas& c);
void handle_add_marker(WorkerState& w, const WorkerCommand::AddMarker& c);
void handle_remove_marker(WorkerState& w, const WorkerCommand::RemoveMarker& c);
void handle_set_track_flag(WorkerState& w, const WorkerCommand::SetTrackFlag& c);

}  // namespace vantrel_ui::preview_worker
