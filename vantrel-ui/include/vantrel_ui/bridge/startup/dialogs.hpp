#pragma once
// Native dialogs and the file browser, behind a small interface: the program
// asks, the platform answers later on the UI thread, and the event loop keeps
// running meanwhile. The dialog tasks below start one dialog each and, on a
// choice, send editor commands or write a UI property; a cancel does nothing.
// The shell's dialogs are bound to the project the window shows as they open
// (session_dialogs.hpp): a choice made for a project another one has
// replaced comes to them as a cancel.

#include "vantrel_ui/bridge/startup/editor_commands.hpp"
#include "vantrel_ui/bridge/base/ui_thread.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel_ui {
class ExportState;
}

namespace vantrel_ui::startup {

namespace fs = std::filesystem;

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
  bool operator==(const FileFilter&) const = default;
};

struct FileDialogSpec {
  enum class Kind { OpenFile, SaveFile, PickFolder };
  Kind kind = Kind::OpenFile;
  std::vector<FileFilter> filters;  // in this order
  std::optional<fs::path> start_folder;
  std::optional<std::string> file_name;
  bool operator==(const FileDialogSpec&) const = default;
};

enum class Level { Info, Warning };

// What Escape and closing the box's window give.
enum class Dismiss {
  LastButton,  // the last button's answer: it is the harmless way out ("Cancel", "Keep")
  NoAnswer,    // no answer: every button does something only a click (or its key) should do
};

// Why a question opens, which decides how it meets a box the user types in.
//
// - OnCommand: it answers a command of the user's own, so it opens at once,
//   whatever box holds the keys, and takes them, once the typing in that box
//   has been sent (the command is about the project with that value in it).
//   The user asked and waits for it. These are:
//     "Save changes?" before New, Open, Recent, Restore and at a close
//       (ProjectActions::ask, ask_before_leaving);
//     "Project changed on disk" at a save (ProjectActions::file_changed_on_disk);
//     "Replace existing file?" after the save dialog (save_project_dialog);
//     "Stop the export and quit?" at a quit during an export (the close rule).
// - ByItself: the program offers or says something nobody asked for just
//   then. Opened outside the user's own key or click while a box holds the
//   keys (or a button is held down), it shows at once without taking the
//   keys (`aside`): every key goes on to the box, Enter and Escape too. It
//   takes them when the user clicks it, or once no box holds them. These are:
//     "Restore unsaved work?" and "Discard unreadable autosave?" (the offers
//       of work an ended run left, offer_recovery, offer_project_recovery).
// The window's own layers follow the same two rules (MainContent.qml, by the
// dialog stack).
enum class Opens { OnCommand, ByItself };

struct MessageSpec {
  Level level = Level::Warning;
  std::string title;
  std::string text;
  std::vector<std::string> buttons;  // the first accepts
  Dismiss dismiss = Dismiss::LastButton;
  Opens opens = Opens::OnCommand;
  // Shown without the keys and without blocking the window behind, until
  // `Dialogs::take_keys` (or a click on it) makes it a box like the others.
  bool aside = false;
  bool operator==(const MessageSpec&) const = default;
};

class Dialogs {
 public:
  // Tells the dialogs opened apart: each gets its own, never 0.
  using Ask = std::uint64_t;

  virtual ~Dialogs() = default;
  // `done` runs once on the UI thread with the chosen path, or nothing on a cancel.
  virtual Ask file(const FileDialogSpec& spec, std::function<void(std::optional<fs::path>)> done) = 0;
  // An open dialog in which the user may choose several files (selected, or
  // typed as quoted names): `done` runs once with every file chosen, in the
  // dialog's order, or nothing on a cancel. `spec.kind` is OpenFile.
  virtual Ask several_files(const FileDialogSpec& spec, std::function<void(std::optional<std::vector<fs::path>>)> done) = 0;
  // `done` runs once with the index of the chosen button, or nothing when the
  // dialog was closed without one.
  virtual Ask message(const MessageSpec& spec, std::function<void(std::optional<int>)> done) = 0;
  // Closes the open message boxes of `title` without an answer: their `done`
  // runs with nothing.
  virtual void close_message(const std::string& title) { (void)title; }
  // Closes the dialog `ask` without an answer while it is open: its `done`
  // runs with nothing.
  virtual void close(Ask ask) { (void)ask; }
  // Brings the dialogs that wait for an answer to the front, the newest on
  // top, so that the user sees what stands in the way of a request.
  virtual void raise() {}
  // A message opened `aside` takes the keys and blocks the window as the
  // others do; nothing for any other dialog.
  virtual void take_keys(Ask ask) { (void)ask; }
  // Shows the file selected in the file browser (or its folder).
  virtual void reveal(const fs::path& path) = 0;
};

// What makes two file dialogs the same kind for the folder they open in:
// what they choose (a file to open, a file to save, a folder) and their
// filters' names, so the media import and relink dialogs share a place and
// the project and export dialogs each keep their own.
std::string dialog_kind(const FileDialogSpec& spec);

// The filters of the media dialogs: "Media", "Video", "Audio", "Images".
const std::vector<FileFilter>& media_filters();
const FileFilter& project_filter();

// The save dialog's answer with the project extension: the typed name keeps
// every dot and gets ".vantrel" added (Trip v1.2 becomes Trip v1.2.vantrel,
// film.mp4 film.mp4.vantrel); film.VANTREL becomes film.vantrel; a name
// without a stem becomes Untitled.vantrel.
fs::path with_project_extension(const fs::path& chosen);
// The export dialog's answer with ".mp4" added unless it ends so in any case
// (holiday becomes holiday.mp4, CLIP.MP4 stays); no name: untitled.mp4.
fs::path with_export_extension(const fs::path& chosen);

// The open-project dialog: `answered` is told the file the user chose, or
// nothing when the dialog was cancelled.
void choose_project_file(Dialogs& dialogs, std::function<void(const std::optional<fs::path>& file)> answered);
// When the name the extension makes is not the one the dialog answered and a
// file has it, a question asks before that file is replaced. `after` is told
// whether a save was sent.
void save_project_dialog(Dialogs& dialogs, EditorCommands& editor, const std::string& project_name,
                         std::function<void(bool chosen)> after = {});
void import_media_dialog(Dialogs& dialogs, EditorCommands& editor);
void export_path_dialog(Dialogs& dialogs, const std::string& destination, WeakHandle<ExportState> export_state);
void relink_media_dialog(Dialogs& dialogs, EditorCommands& editor, const std::string& media_id);
void relink_folder_dialog(Dialogs& dialogs, EditorCommands& editor);

// The platform's dialogs: the toolkit's file and message dialogs, opened
// without blocking the event loop, a message box taking all input until it
// is answered; the file browser through its D-Bus
// interface, else the folder opened with xdg-open (started directly, no shell).
std::unique_ptr<Dialogs> platform_dialogs();

}  // namespace vantrel_ui::startup
