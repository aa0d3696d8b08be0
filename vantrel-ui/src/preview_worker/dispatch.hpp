#pragma once
// The dispatcher: which commands the loop acts on, and the handler each
// runs.
//
// Conventions of every handler: ids are parsed with parse_id; refusals found
// before anything changes are logged as "<short name> ignored: <reason>" and
// change nothing; a command of more than one engine action runs in one undo
// group (rolled back at the first failure), so one command is one undo step;
// a change that went through publishes the projection, and the dispatcher
// publishes it after an edit of clips the engine refused. Ticks are read at
// the project's current frame rate (never a rate remembered earlier).
//
// Threads: the preview worker thread (see state.hpp).

#include "vantrel_ui/preview_worker/state.hpp"

namespace vantrel_ui::preview_worker {

// Whether the loop may act on a command: one made in an editor session that
// another project has replaced since is refused, logged and answered (a save
// as failed, the assistant's round trips with a refusal) and changes nothing;
// a magnet switched there still sets the flag but packs no track of a project
// it was not switched for. Commands bound to no project pass in any session:
// the autosave (of whatever is open), an export's cancel, the linkage switch
// and a look at the media files; so do commands that carry no session.
bool admit(WorkerState& w, WorkerCommand& command);
// The refusal the assistant's round trips get in a replaced session.
inline constexpr std::string_view kSessionReplaced = "the project it was made for is no longer open";
// Runs one command's handler (and the inline arms: copy, paste, magnet,
// linkage, cancel-export, snapshot, plan). Frame requests and live transform
// overrides never get here: the loop folds them into its drains.
// A command that asks for an edit of clips leaves a projection behind when
// the engine refused it.
void dispatch(WorkerState& w, WorkerCommand command);
// Engine::apply with the outcome dropped; on failure the error's text as the
// log shows it (`said`).
std::optional<std::string> apply_action(ve::Engine& engine, ve::Action action);
// An engine error as the log and the assistant read it: tracks named as
// their headers show them, against the project as it stands.
std::string said(const ve::Engine& engine, const ve::EngineError& error);

}  // namespace vantrel_ui::preview_worker
