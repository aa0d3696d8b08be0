#pragma once
// What the worker posts to the window: projections, frames, statuses.
//
// Threads: the preview worker thread (see state.hpp).

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

ProjectProjection build_projection(ve::Engine& engine);
// The heard clips of the project, without those of the media at fault (drawn
// as missing).
std::vector<audio::AudioMixClip> build_audio_mix(const vm::Project& project,
                                                 const ve::media_check::MediaFaults& faults);
// Hands the audio mix to the output, then posts the projection (or owes it,
// see WorkerState::coalesce_projections).
void publish_projection(WorkerState& w);
// Posts an owed projection now.
void flush_projection(WorkerState& w);
// Renders the preview at the tick and posts it; logs a failed render.
void deliver_preview_frame(ve::Engine& engine, vm::Rational rate, UiPort& ui, std::int64_t tick);
void publish_session_error(UiPort& ui, std::string message);
void bump_session_epoch(UiPort& ui);
// The window says that the project `title` is being opened (nothing: the
// opening ended without replacing the project).
void publish_opening(UiPort& ui, std::optional<std::string> title);
// Records the path in data_dir/recent.json and posts the list.
void publish_recent_projects(WorkerState& w, const std::filesystem::path& path);
// Takes `path` out of the recent-projects list (a project that cannot be
// found) and publishes the list.
void forget_recent_project(WorkerState& w, const std::filesystem::path& path);
void notify_save_completed(UiPort& ui, bool success);
// `elsewhere`: the file the project's path leads to now, when that is
// another file than the one read or written there (a link put in its place).
void ask_replace_changed_file(UiPort& ui, std::optional<std::filesystem::path> elsewhere);
// True when a replacement asked for on the condition that the project has no
// unsaved changes (`if_saved`) must wait: the project has some by now, and
// the user is asked about them.
bool holds_unsaved_work(WorkerState& w, bool if_saved);
void publish_export_state(UiPort& ui, ExportStatus status);

}  // namespace vantrel_ui::preview_worker
