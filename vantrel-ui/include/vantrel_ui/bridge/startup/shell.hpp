#pragma once
// bridge/startup: the program's start and end (this header), the executable's
// entry point, the workers and ports made at start-up, the results posted to
// the UI thread, the file dialogs and the project actions. Everything here
// runs on the main thread, which becomes the UI thread, unless a function
// says it may be called from a worker.
//
// The program from start to end: start-up in a fixed order, the event loop,
// and the release of everything in a fixed order. Runs on the main thread,
// which becomes the UI thread. Log target "vantrel_ui".
//
// Start-up, each step only after the ones before it succeeded:
//   logging, UI back end, main window, window chrome (posted), window
//   controls, thumbnail worker, strip worker, audio output, settings, cache
//   folder, preview worker, assistant worker, UI callbacks and initial values
//   (with the recent list, the close handlers, the autosave timer and the
//   recovery offer), font-list thread, then the event loop.
// A failing step ends start-up with its error. Whether start-up failed or the
// loop ended, what was made is released by release_shell, in the one order it
// documents: every thread is joined before what it reads is freed.
//
// Other parts of the program plug in at two places, each a single function:
//   make_workers(WorkerFactories&)  (src/bridge/startup/workers.cpp) - how the
//     thumbnail, strip and preview workers and the audio output are made;
//   install_handlers(Shell&)        (src/bridge/startup/handlers.cpp) - every UI
//     callback's handler, in the order of the registration table; a feature
//     adds one `install_<feature>_handlers(Shell&)` call there.

#include "vantrel_ui/bridge/startup/dialogs.hpp"
#include "vantrel_ui/bridge/startup/editor_commands.hpp"
#include "vantrel_ui/bridge/startup/project_actions.hpp"
#include "vantrel_ui/bridge/base/main_window.hpp"
#include "vantrel_ui/bridge/handlers/editor_commands.hpp"
#include "vantrel_ui/strips/worker.hpp"

#include <vantrel_ai/worker.hpp>
#include <vantrel_common/channel.hpp>
#include <vantrel_common/result.hpp>
#include <vantrel_common/thread.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_settings/settings.hpp>

#include <QVariantList>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vantrel_ui::audio {
class AudioOutput;
}
namespace vantrel_ui::preview_worker {
class PreviewWorker;
}
namespace vantrel_ui::thumbnails {
class ThumbnailWorker;
}

namespace vantrel_ui::startup {

namespace fs = std::filesystem;
using StepResult = vantrel_common::Result<void, std::string>;

// ---- Values start-up derives --------------------------------------------------

// The settings file's values as far as it can be read: a line that cannot be
// read leaves what it sets at the default, every other line counts, and a
// file that cannot be read at all gives the defaults (the file is left as it
// is). `notice`, when given, gets what the user is to be told about what
// could not be read (the file and the lines), or stays empty.
vantrel_settings::Settings read_settings(const fs::path& path, std::string* notice = nullptr);

struct StartupValues {
  fs::path cache_dir;                   // the folder in use (see disk_cache)
  bool disk_cache = true;               // false: none could be used, cache_dir names the one asked for
  std::uint64_t cache_budget_bytes = 0; // max(MB, 1) x 1,048,576
  double cache_limit_gb = 0;            // MB / 1024, for the settings dialog
  std::string cache_note;               // for the Cache page: why this run has no disk cache, or empty
};
// Why a folder cannot take the frame cache; no error when it can.
using CacheFolderCheck = std::function<std::error_code(const fs::path&)>;
// The cache folder is the settings' one when it is a full path and `usable`
// accepts it, else the default, else there is no disk cache; the settings
// are never changed for it. A folder another running copy of the program
// holds is no fault: that copy keeps its cache there, and this run has no
// disk cache of its own (it would not put one elsewhere behind the user's
// back); that is logged and said on the Cache page (cache_note) only.
// `notice`, when given, gets what the user is to be told when the settings'
// folder (or the default) could not be used for another reason. Without a
// check every full path is taken as usable.
StartupValues startup_values(const vantrel_settings::Settings& settings, const fs::path& default_cache_dir,
                             const CacheFolderCheck& usable = {}, std::string* notice = nullptr);
vantrel_engine::EngineOptions engine_options(const StartupValues& values);

// {id, label} rows of the effect and transition catalogues, in their order.
QVariantList effect_rows();
QVariantList transition_rows();

// ---- The assistant worker -----------------------------------------------------

// The assistant's thread. end() stops the request running (and any taken
// later), drops what is queued, ends the channel for every sender and waits
// for the thread; the destructor does the same, so the thread never outlives
// the last handle. The session it reaches must still answer meanwhile.
class AgentThread {
 public:
  AgentThread(vantrel_common::Sender<vantrel_ai::worker::AgentRequest> requests,
              std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<std::atomic<bool>> ending)
      : requests_(std::move(requests)), stop_(std::move(stop)), ending_(std::move(ending)) {}
  ~AgentThread() { end(); }
  AgentThread(const AgentThread&) = delete;
  AgentThread& operator=(const AgentThread&) = delete;
  void run(std::thread thread) { thread_ = std::move(thread); }
  void end();

 private:
  vantrel_common::Sender<vantrel_ai::worker::AgentRequest> requests_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<std::atomic<bool>> ending_;
  std::thread thread_;
};

struct AgentWorkerHandle {
  vantrel_common::Sender<vantrel_ai::worker::AgentRequest> requests;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<AgentThread> thread = nullptr;  // none: nothing to end (a test's queue)
  void end() const {
    if (thread) thread->end();
  }
};
// Starts the thread "vantrel-agent"; it reports through `panel` and reaches
// the session through `session`, and ends at end() or as the last handle
// goes.
vantrel_common::Result<AgentWorkerHandle, std::string> spawn_agent_worker(
    std::shared_ptr<vantrel_ai::worker::SessionPort> session, std::shared_ptr<vantrel_ai::worker::PanelPort> panel,
    fs::path settings_path);

// ---- What start-up holds ------------------------------------------------------

struct Shell {
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<Dialogs> dialogs;
  vantrel_settings::Settings settings;
  fs::path settings_path;
  fs::path cache_dir;
  fs::path autosave_dir;
  StartupValues values;
  // What start-up has to tell the user (a settings file that could not be
  // read in full, a cache folder that could not be used), said once the
  // window's callbacks are in place.
  std::vector<std::string> passing_notices;

  // The workers' handles, kept alive until the release steps (see
  // make_workers and release_shell).
  std::shared_ptr<thumbnails::ThumbnailWorker> thumbnails;
  std::shared_ptr<strips::StripWorker> strips;
  std::shared_ptr<audio::AudioOutput> audio;
  std::shared_ptr<preview_worker::PreviewWorker> preview;
  // The short background jobs the handlers start (the font list, a folder's
  // size, a connection test): waited for before what they post to goes.
  std::shared_ptr<vantrel_common::JobThreads> jobs = std::make_shared<vantrel_common::JobThreads>();
  // The preview worker's commands as the shell sends them, and its session
  // as the assistant reaches it.
  std::shared_ptr<EditorCommands> editor;
  // Every editor command the UI callbacks send; none without a preview worker.
  std::shared_ptr<handlers::EditorCommands> commands;
  // The UI thread's strip tiles, and the strip worker's requests when it runs.
  std::shared_ptr<strips::TileCache> strip_tiles = std::make_shared<strips::TileCache>();
  std::optional<vantrel_common::Sender<strips::StripRequest>> strip_requests;
  std::shared_ptr<vantrel_ai::worker::SessionPort> session_port;
  std::optional<AgentWorkerHandle> agent;

  std::unique_ptr<ProjectActions> actions;
  std::unique_ptr<AutosaveTimer> autosave_timer;
  // The end the system asks for (handlers::end_on_request), wired with the
  // window's controls; none before.
  std::function<void()> end_requested;
  std::vector<fs::path> recent;  // as read at start-up and pushed since

  UiGlobals& globals() const { return window->globals(); }
};

// How the worker threads and the audio output are made; filled by
// make_workers. A factory left empty is skipped.
struct WorkerFactories {
  std::function<StepResult(Shell&)> thumbnails;
  std::function<StepResult(Shell&)> strips;
  std::function<void(Shell&)> audio;
  // Blocks until the worker's engine exists; sets shell.preview, shell.editor
  // and shell.session_port.
  std::function<StepResult(Shell&, const vantrel_engine::EngineOptions&)> preview;
};
void make_workers(WorkerFactories& factories);

// The window's controls and its close rule, installed as soon as the window
// exists (the close rule looks the editor up when the user closes).
void install_window_controls(Shell& shell);
// Gives every other UI callback its handler.
void install_handlers(Shell& shell);
// The shell's own handlers: window controls and close, project actions,
// save, import, relink, export browse and reveal, settings reveals.
void install_shell_handlers(Shell& shell);

// ---- The steps ----------------------------------------------------------------

// The steps of start-up and the release, as a seam for tests.
class ShellParts {
 public:
  virtual ~ShellParts() = default;
  virtual void install_logging() = 0;
  virtual StepResult select_backend() = 0;
  virtual StepResult create_window(Shell& shell) = 0;
  virtual StepResult post_window_chrome(Shell& shell) = 0;
  virtual void install_window_controls(Shell& shell) = 0;
  virtual StepResult spawn_thumbnails(Shell& shell) = 0;
  virtual StepResult spawn_strips(Shell& shell) = 0;
  virtual void start_audio(Shell& shell) = 0;
  virtual void read_settings(Shell& shell) = 0;
  virtual void choose_cache_folder(Shell& shell) = 0;
  virtual StepResult spawn_preview(Shell& shell) = 0;
  virtual StepResult spawn_assistant(Shell& shell) = 0;
  virtual void install_callbacks(Shell& shell) = 0;
  virtual StepResult spawn_font_list(Shell& shell) = 0;
  virtual StepResult run(Shell& shell) = 0;
  // Releases what the shell holds, in the fixed order (a missing part is skipped).
  virtual void release(Shell& shell) = 0;
};

StepResult program_main(ShellParts& parts);

// The program's end, in this one order, each step only after the one before
// it has finished; a part the shell does not hold is skipped. It runs on the
// UI thread once the event loop has ended (posting to it is refused from
// then on), or after a failed start-up step.
//   1. The UI's own makers of work: the autosave timer, the project actions.
//   2. The assistant: its request is stopped, its thread joined. It asks the
//      preview worker for its answers, so it goes first.
//   3. The background jobs (font list, folder size, connection test): joined.
//   4. The preview worker: a running export cancelled, every sender ended,
//      what is queued (the close flow's last autosave) run, its thread and
//      the export's joined; the engine, its caches and their writer threads
//      go with it.
//   5. The strip and thumbnail workers: their queues dropped, their threads
//      joined (the preview worker was the one that fed them).
//   6. The audio output: the device stopped, the mixer thread joined.
//   7. The settings, the dialogs, and last the window with its globals, the
//      handlers and every closure still posted to it (dropped unrun).
// No thread of the program runs past this.
void release_shell(Shell& shell);
// The real program's parts.
std::unique_ptr<ShellParts> application_parts();

// 0 after success; otherwise "Error: <text>" and a line break on `err`, and 1.
int exit_status(const StepResult& result, std::FILE* err);

}  // namespace vantrel_ui::startup
