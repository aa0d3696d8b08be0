#pragma once
// The editor commands the shell itself sends to the preview worker (project
// actions, dialogs, autosave, recovery). The preview worker's handle
// implements it by sending its `WorkerCommand`s; a send to a worker that has
// ended is dropped silently. Called on the UI thread.

#include "vantrel_ui/autosave/outcome.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vantrel_ui::startup {

class EditorCommands {
 public:
  virtual ~EditorCommands() = default;
  virtual void autosave() = 0;
  // The autosave, and then `done` once it is handled (written, nothing to
  // write, or failed), told whether the slot holds the latest work: on the
  // worker's thread, or at once on this one where no worker takes commands
  // (none then has work to keep).
  virtual void autosave_then(std::function<void(const autosave::Outcome&)> done) {
    autosave();
    if (done) done({});
  }
  // The user chose to lose the unsaved work of the open project: the slot
  // this run wrote of it goes, and no later autosave writes that work again
  // (a change made after it is new work, kept as any other).
  virtual void let_unsaved_work_go() { autosave(); }
  // The open project was closed with its unsaved work kept: the autosave
  // writes it as any other, and the project that replaces it next neither
  // removes nor writes over that slot, which is offered at the next start.
  virtual void keep_left_work() { autosave(); }
  // With `if_saved` the project is replaced only if it still has no unsaved
  // changes when the worker comes to it; else it stays, and
  // `Session.replacement_held` asks about them.
  virtual void new_session(bool if_saved) = 0;
  virtual void open(const std::filesystem::path& path, bool if_saved) = 0;
  // Without a path: save in place. With `replace_changed` the project's file
  // is replaced even though it changed on disk since it was read, as long as
  // the path still leads to the file the user was asked about: `replacing`,
  // or the project's own file when that is empty.
  virtual void save(const std::optional<std::filesystem::path>& path, bool replace_changed = false,
                    const std::filesystem::path& replacing = {}) = 0;
  virtual void restore_autosave(const std::filesystem::path& slot, const std::optional<std::string>& source) = 0;
  virtual void import_media(const std::filesystem::path& path) = 0;
  virtual void relink(const std::string& media_id, const std::filesystem::path& path) = 0;
  virtual void relink_folder(const std::filesystem::path& folder) = 0;
  // The user is back in the window: media files changed meanwhile in another
  // program are looked at again.
  virtual void check_media() {}
};

}  // namespace vantrel_ui::startup
