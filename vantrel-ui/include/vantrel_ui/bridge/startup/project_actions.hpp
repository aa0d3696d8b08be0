#pragma once
// The project actions of the home screen and the File menu (new, open, open
// recent), the two-stage close, the autosave timer and the crash-recovery
// offer. All run on the UI thread.
//
// No unsaved work is lost silently: every action first sends what the user
// has typed and not sent yet, and a new or opened project that would replace
// one with unsaved changes (those just sent included) first asks "Save",
// "Discard" or "Cancel".
// The autosave before the replacement lets the worker store or drop the slot
// of the project being left, so the slot stays until the user has answered.
// Unless the user chose to discard them, changes made after the check (an
// edit sent while the save ran, or still on its way to the worker) are asked
// about before the project goes: after a save the request is checked again,
// the file the open dialog gives is checked again, and the worker replaces
// the project only while it still has no unsaved changes.
// One request is answered at a time: until it has been carried out or given
// up, another new, open or recent project (or a save) is not taken, and the
// dialogs it waits on come to the front instead.

#include "vantrel_ui/bridge/startup/dialogs.hpp"
#include "vantrel_ui/bridge/startup/editor_commands.hpp"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantrel_ui::startup {

// What the actions read of the open project (from `Session`).
struct SessionView {
  std::function<bool()> unsaved;      // Session.dirty
  std::function<bool()> has_path;     // Session.has_path
  std::function<std::string()> name;  // Session.title
  // Sends what the user typed in the inspector and has not sent yet
  // (`AppState.commit_typed_values`); true while typed values sent are not in
  // the projection that `unsaved` reads yet.
  std::function<bool()> commit_typed;
  // The autosave, and what it left of the unsaved work, told on this thread
  // once the worker has handled it; unset: the slot is trusted to hold it.
  std::function<void(std::function<void(const autosave::Outcome&)>)> autosave_then;
};

struct ProjectRequest {
  struct New {};
  struct OpenDialog {};
  struct OpenPath {
    std::filesystem::path path;
  };
  // The recovery prompt's "Restore": the slot's work replaces the open project.
  struct Restore {
    std::filesystem::path slot;
    std::optional<std::string> source;
  };
  std::variant<New, OpenDialog, OpenPath, Restore> value;
};

// What the recovery prompt's "Restore" does with the slot and its source.
using RestoreWork = std::function<void(const std::filesystem::path& slot, const std::optional<std::string>& source)>;

inline constexpr const char* kUnsavedTitle = "Save changes?";
// The question before unsaved work would be replaced.
std::string unsaved_question(const std::string& name);
// The question before a close lets go of unsaved work that autosave could
// not keep; `failure` is what the user was told of that (folder and cause).
std::string unkept_question(const std::string& name, const std::string& failure);
inline constexpr const char* kChangedTitle = "Project changed on disk";
// The question before a save replaces a project file that changed on disk;
// `elsewhere` names the file the project's path leads to now when that is
// another file than the one read there.
std::string changed_question(const std::string& name, const std::string& elsewhere = {});

class ProjectActions {
 public:
  // `autosave_folder`: where opening a project looks for work on it that an
  // ended run left unanswered; empty, nothing is offered.
  ProjectActions(Dialogs& dialogs, EditorCommands& editor, SessionView session,
                 std::filesystem::path autosave_folder = {});

  // `PreviewWorker::project_action`, asking first when the open project has
  // unsaved changes.
  void project_action(ProjectRequest request);
  // A save attempt ended (`Session.save_completed`): a request waiting for
  // its save is checked again after a success and dropped after a failure.
  void save_finished(bool ok);
  // The `Session.replacement_held` handler: the worker kept the project,
  // which changed after the last request was checked; the question is asked.
  void replacement_held();
  // The `Session.save_project` handler: in place when the project has a file
  // and `save_as` is clear, else through the save dialog (none while a
  // request is being answered).
  void save_project(bool save_as);
  // The window shows a new project, from the file `path` (empty without
  // one): the work an ended run left on a project opened here is offered now
  // that the project shows, so that its restore belongs to that project. An
  // open that came to nothing offers nothing.
  void project_shown(const std::filesystem::path& path);
  // The close and the quit (`ChromeWiring::let_work_go`): what is typed goes
  // out, the project is autosaved, and `go` runs once the slot holds the
  // unsaved work. When it does not (the autosave failed), "Save", "Discard"
  // or "Cancel" first: `go` runs after a save that succeeded (the save
  // dialog's when the project has no file) or after "Discard"; never after
  // "Cancel", a failed save or a cancelled dialog. Work the user agreed to
  // lose is not asked about again, here or by a new or opened project,
  // until another project shows. Once `go` has run, the project is left: a
  // new or opened project replaces it without a question, and the work its
  // slot holds stays there for the next start.
  void let_work_go(std::function<void()> go);
  // The `Session.project_file_changed` handler: a save found the project's
  // file changed on disk and left it. "Replace" saves over it; "Cancel" ends
  // the save as failed (a request waiting for it is dropped). `elsewhere`:
  // the file the path leads to now when it is another one (else empty).
  void file_changed_on_disk(const std::string& elsewhere = {});

 private:
  // `if_saved`: the request was checked with no unsaved changes (or after
  // they were saved), so whatever changed since is asked about; clear: the
  // user chose to discard them.
  // `keep_left`: the project being replaced was left at a close, its slot
  // kept for the next start rather than removed.
  void carry_out(const ProjectRequest& request, bool if_saved, bool keep_left = false);
  void ask(ProjectRequest request);
  void ask_before_leaving(const std::string& failure, std::function<void()> go);
  void opened(const std::filesystem::path& project);
  bool commit_typed();

  Dialogs& dialogs_;
  EditorCommands& editor_;
  SessionView session_;
  std::filesystem::path autosave_folder_;
  std::optional<ProjectRequest> waiting_for_save_;
  // The last replacement sent on the condition that nothing changed; the one
  // the worker holds back when it says so.
  std::optional<ProjectRequest> sent_if_saved_;
  std::optional<std::filesystem::path> offer_when_shown_;
  // What a close waits for: the save its "Save" asked for.
  std::function<void()> leave_after_save_;
  // The user chose "Discard" at a close: the open project's unsaved work
  // goes without a further question.
  bool let_go_ = false;
  // A close went through: the window is on the home screen, and the project
  // behind it is no longer the user's open project, whatever it holds.
  bool left_ = false;
  // Told to the answers that come after the actions may be gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // A request is being answered: its question, the open dialog, or the save
  // its "Save" asked for (dialog or run) is not through yet. Another request
  // meanwhile is ignored, so that there is one question at a time and no
  // answer acts on a project it was not given for.
  bool answering_ = false;
  bool asking_replace_ = false;
};

// The repeating autosave: every max(interval, 5) whole seconds while enabled.
class AutosaveTimer {
 public:
  explicit AutosaveTimer(EditorCommands& editor);
  void start(bool enabled, std::uint64_t interval_secs);
  bool running() const { return timer_.isActive(); }
  std::chrono::milliseconds interval() const { return std::chrono::milliseconds(timer_.interval()); }

 private:
  EditorCommands& editor_;
  QTimer timer_;
};
std::chrono::seconds autosave_interval(std::uint64_t interval_secs);

// The recovery offer, once, 300 ms after start: the newest slot left behind
// by an earlier run, with a prompt that says whether that run crashed or
// quit with unsaved work. A slot that cannot be read is offered for
// discarding only.
// `restore` carries out a "Restore" (the project actions, which ask first
// about the open project's unsaved work); unset, the editor restores at once.
void offer_recovery(Dialogs& dialogs, EditorCommands& editor, const std::filesystem::path& autosave_folder,
                    RestoreWork restore = {});
// The same prompt when `project` is opened, for the newest slot of that
// project an ended run left (one whose offer was not answered). Restore or
// Discard makes the project's slot this run's again; no answer leaves it, and
// this run autosaves beside it.
void offer_project_recovery(Dialogs& dialogs, EditorCommands& editor, const std::filesystem::path& autosave_folder,
                            const std::filesystem::path& project, RestoreWork restore = {});

}  // namespace vantrel_ui::startup
