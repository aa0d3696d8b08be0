#pragma once
// bridge/handlers: the handlers of the UI globals' callbacks, one source per
// feature, the adapter that turns them into worker commands, and the session
// records the markup reads. The Qt-free rules they apply are in
// handler_rules/.
//
// The program's handlers of the UI globals' callbacks, installed once per
// feature by the shell's start-up after the preview worker has started and
// before the event loop runs. Each install function gives every handler its own
// copies of what it needs; a handler replaced later releases them.
//
// Threads: install and every handler run on the UI thread. Work that may block
// (the connection test, measuring the cache) runs on a short thread of its own
// and posts its result back through the globals' event loop; a result that
// arrives after the window is gone is dropped.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QWindow>

#include "vantrel_ai/worker.hpp"
#include "vantrel_common/channel.hpp"
#include "vantrel_common/thread.hpp"
#include "vantrel_settings/settings.hpp"
#include "vantrel_ui/audio/output.hpp"
#include "vantrel_ui/autosave/outcome.hpp"
#include "vantrel_ui/bridge/handlers/editor_commands.hpp"
#include "vantrel_ui/strips/worker.hpp"
#include "vantrel_ui/handler_rules/settings.hpp"

namespace vantrel_ui {
class UiGlobals;
}

namespace vantrel_ui::handlers {

// Shows a file or folder in the desktop's file browser; never waits.
using RevealFn = std::function<void(const std::filesystem::path&)>;

// ---------------------------------------------------------------- editing

// Timeline edits, transforms, markers, track flags, canvas, undo and redo.
// `audio` (may be empty) follows the playhead in scrub mode while stopped.
void install_editing_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands,
                              std::shared_ptr<audio::AudioOutput> audio);

// The clip inspectors' edits: speed, ramps, sound, crop, keyframes, generated content.
void install_clip_properties_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands);

// Effects, transitions and the keyframe markers of timeline clips.
void install_effect_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands);

// ---------------------------------------------------------------- projects, media, export

// Native dialogs, each started on a thread of its own; the result is the
// error text when no thread could be started. The dialogs send their own
// commands when the user confirms. (The project file's dialogs belong to the
// shell's project actions.)
struct DialogLaunchers {
  std::function<std::optional<std::string>(const std::string& destination)> export_path;
};

// Removing media from the pool.
void install_project_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands);
void install_export_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands,
                             DialogLaunchers dialogs, RevealFn reveal);

// ---------------------------------------------------------------- settings

// The connection test run on its own thread (the provider's by default).
using ConnectionTestFn = std::function<vantrel_ai::worker::ConnectionResult(
    const std::string& base_url, const std::string& model, const std::optional<std::string>& api_key,
    const std::optional<std::string>& api_key_env)>;

struct SettingsWiring {
  std::filesystem::path settings_path;
  std::filesystem::path cache_folder;  // the frame cache folder in use
  // Stops the autosave timer (off) or restarts it with the interval in seconds.
  std::function<void(bool enabled, std::uint64_t interval_secs)> start_autosave_timer;
  RevealFn reveal;
  ConnectionTestFn connection_test;  // empty: the provider's own test
  // The assistant's requests (none: no assistant runs). The assistant reads
  // the settings file at every prompt; after a failed save it is handed the
  // chosen settings to use instead, after a good one it reads the file again.
  std::optional<vantrel_common::Sender<vantrel_ai::worker::AgentRequest>> assistant;
  // Where the folder-size and connection-test jobs run, so that the program's
  // end waits for them (none: the handlers keep their own, waited for as the
  // handlers go).
  std::shared_ptr<vantrel_common::JobThreads> jobs;
};

// The dialog's fields from the settings read at start-up.
void fill_settings_dialog(UiGlobals& globals, const vantrel_settings::Settings& settings,
                          const std::filesystem::path& settings_path, const std::filesystem::path& cache_folder);
void install_settings_handlers(UiGlobals& globals, SettingsWiring wiring);

// ---------------------------------------------------------------- assistant

struct AssistantWiring {
  vantrel_common::Sender<vantrel_ai::worker::AgentRequest> requests;
  std::shared_ptr<std::atomic<bool>> stop;  // shared with the assistant's worker
};
void install_assistant_handlers(UiGlobals& globals, AssistantWiring wiring);

// ---------------------------------------------------------------- playback

// `output` is a clone of the audio output handle.
void install_playback_handlers(UiGlobals& globals, std::shared_ptr<audio::AudioOutput> output);

// ---------------------------------------------------------------- inspector queries

// The pure callbacks the inspectors ask about the selected clip that need no
// geometry: the clip lookup, the volume's keyframe situation, the duck-source
// check and the option filter.
void install_properties_query_handlers(UiGlobals& globals);

// ---------------------------------------------------------------- geometry

// The pure callbacks of the timeline (snapping, selection, ruler, timecode,
// end), the preview's gizmo and the inspectors' keyframed values; each reads
// the open project's timeline from `Session.project`.
void install_geometry_handlers(UiGlobals& globals);

// ---------------------------------------------------------------- strips

// The timeline clips' waveform and filmstrip tiles, from the UI thread's tile
// cache, which asks the strip worker (over `requests`) for what it lacks.
void install_strip_handlers(UiGlobals& globals, std::shared_ptr<strips::TileCache> cache,
                            vantrel_common::Sender<strips::StripRequest> requests);

// ---------------------------------------------------------------- window chrome

struct ChromeWiring {
  // The window the bar moves, minimises and maximises; the handlers do
  // nothing once it is gone.
  QPointer<QWindow> window;
  // Asks for the autosave of the open project; a failed send is ignored.
  std::function<void()> autosave;
  // Ends the UI event loop.
  std::function<void()> quit;
  // Asks whether to stop the running export and quit; calls its argument on yes.
  std::function<void(std::function<void()>)> confirm_stop_export;
  // Asks for the autosave and calls its argument on the UI thread once the
  // worker has handled it, with what it left of the unsaved work.
  std::function<void(std::function<void(const autosave::Outcome&)>)> autosave_then;
  // Lets the open project's unsaved work go: autosaves it and calls its
  // argument once the slot holds it, or once the user has answered for it
  // when it does not (saved it, or agreed to lose it); never when the user
  // keeps the project open. Unset: the work goes at once, as the slot is
  // trusted to hold it.
  std::function<void(std::function<void()>)> let_work_go;
};

// The close rule of the editor: send what is typed in the inspector, then,
// from the editor, autosave and go home; from the home screen, quit, after
// asking first while an export runs (the quit ends it). Both let the open
// project's unsaved work go only as `let_work_go` allows.
void request_close(UiGlobals& globals, const ChromeWiring& wiring);

// The end the system asks for (a logout, the terminal closed, Ctrl+C), from
// the editor or the home screen alike: what is typed in the inspector goes
// out, the open project's unsaved work is autosaved, and the loop quits once
// the worker has written it, or after `within` when it has not by then. The
// export a quit would ask about ends with the program without a question.
void end_on_request(UiGlobals& globals, const ChromeWiring& wiring, std::chrono::milliseconds within);

// Installs the window-control handlers and answers the platform's own close
// request (keyboard, task bar) with the same rule, keeping the window shown.
void install_chrome_handlers(UiGlobals& globals, ChromeWiring wiring);

}  // namespace vantrel_ui::handlers
