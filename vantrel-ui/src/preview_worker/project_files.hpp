#pragma once
// Project files, media, relinking and autosave.
//
// Threads: the preview worker thread (see state.hpp).

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

void announce_media(WorkerState& w, vm::MediaId media);
// The open project is replaced (and at start): a new editor session begins,
// the clipboard is emptied, a fresh media epoch begins, and the media caches of the UI and the strip
// worker are dropped, since the next project's media ids can name other files.
void forget_session(WorkerState& w);
void handle_import(WorkerState& w, const WorkerCommand::Import& c);
void handle_open(WorkerState& w, const WorkerCommand::Open& c);
void handle_save(WorkerState& w, const WorkerCommand::Save& c);
void handle_new_session(WorkerState& w, const WorkerCommand::NewSession& c);
void handle_relink(WorkerState& w, const WorkerCommand::Relink& c);
// A relink (of one file or by folder) accepts a file only when it is the same
// kind of media as the missing one: the same streams (picture, video, audio).
// Its length may differ (relink_refusal asks that every clip still lies in
// it). Returns why `found` does not stand in for `missing`, or nothing when
// it does.
std::optional<std::string> relink_mismatch(const vm::MediaSource& missing, const vm::MediaSource& found);
// Why the file at `path` cannot stand in for the media's file, in the words
// both ways of relinking use ("Locate…" and "Locate folder"): it cannot be
// read, it lacks what the media's clips take from it, it is another kind
// of media (relink_mismatch), or it ends before what the clips read
// of it. Nothing when it can.
std::optional<std::string> relink_refusal(const vm::Project& project, vm::MediaId media,
                                          const std::filesystem::path& path);
// Looks at the media files again (Engine::check_media); the pictures the
// media workers made of a file that is another one now, or that the project
// no longer draws from, are dropped and asked for again only from a file it
// draws from; the preview is owed a frame (WorkerState::picture_changed).
// True when what is missing changed, or a media took its file's new length.
bool look_at_media_files(WorkerState& w);
// look_at_media_files, and the projection published when what is missing changed.
void handle_check_media(WorkerState& w);
void handle_relink_folder(WorkerState& w, const WorkerCommand::RelinkFolder& c);
void handle_delete_media(WorkerState& w, const WorkerCommand::DeleteMedia& c);
void handle_autosave(WorkerState& w);
void handle_restore_autosave(WorkerState& w, const WorkerCommand::RestoreAutosave& c);
// The user chose to lose the open project's unsaved work: the autosave that
// follows removes its slot, and none writes this revision again.
void let_unsaved_work_go(WorkerState& w);
// `WorkerCommand::Autosave` with `keep_left`, after the autosave: the work it
// holds in the slot is kept for the next start when the project is replaced.
void keep_left_work(WorkerState& w);
// What the last autosave left of the open project's unsaved work, read just
// after handle_autosave: kept when there is none, or when that autosave
// wrote it or found it written.
autosave::Outcome autosave_outcome(const WorkerState& w);

}  // namespace vantrel_ui::preview_worker
