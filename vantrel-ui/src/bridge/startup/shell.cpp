#include "vantrel_ui/bridge/startup/shell.hpp"

#include "vantrel_ui/autosave/autosave.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/bridge/startup/posted.hpp"
#include "vantrel_ui/bridge/startup/session_dialogs.hpp"
#include "vantrel_ui/audio/output.hpp"
#include "vantrel_ui/platform/display_loss.hpp"
#include "vantrel_ui/platform/end_requests.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"
#include "vantrel_ui/thumbnails/worker.hpp"
#include "vantrel_ui/platform/folders.hpp"
#include "vantrel_ui/preview_worker/export_files.hpp"
#include "vantrel_ui/recent/recent.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/handler_rules/settings.hpp"

#include <vantrel_cache/diskcache/cache.hpp>
#include <vantrel_common/log.hpp>
#include <vantrel_common/log_output.hpp>
#include <vantrel_common/temp_file.hpp>
#include <vantrel_common/thread.hpp>
#include <vantrel_engine/generator_raster.hpp>
#include <vantrel_models/effects.hpp>

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace vantrel_ui::startup {

namespace {
constexpr std::string_view kTarget = "vantrel_ui";
}

// ---- Values ------------------------------------------------------------------

vantrel_settings::Settings read_settings(const fs::path& path, std::string* notice) {
  auto read = vantrel_settings::read(path);
  if (!read) {
    if (notice) {
      *notice = fmt::format("The settings could not be read: {}. Every setting keeps its default until the file "
                            "can be read; the file is left as it is.",
                            read.error());
    }
    return vantrel_settings::Settings{};
  }
  if (notice) *notice = handler_rules::unread_notice(path, read->unread);
  return std::move(read->settings);
}

namespace {

std::string quoted(const fs::path& p) { return "\xE2\x80\x9C" + platform::display_text(p) + "\xE2\x80\x9D"; }

// The first folder of the two that `usable` accepts (none without either),
// and, when the settings' one was refused, what to tell the user. A folder
// another copy of the program holds is no fault to tell: this run has no
// disk cache then, said in `note` for the Cache page and in the log.
std::optional<fs::path> usable_cache_folder(const std::optional<fs::path>& chosen, const fs::path& fallback,
                                            const CacheFolderCheck& usable, std::string& notice, std::string& note) {
  struct Refusal {
    std::string reason;  // empty: usable
    bool in_use = false;
  };
  // A folder named from wherever the program was started ("~" included,
  // which names no home folder here) would put the cache somewhere else at
  // every start, behind a location that reads as another folder.
  auto why_not = [&](const fs::path& p) -> Refusal {
    if (!p.is_absolute()) return {"it is not a full path"};
    using vantrel_cache::diskcache::FrameCache;
    const std::error_code ec = usable ? usable(p) : std::error_code();
    return {ec ? FrameCache::refusal_text(p, ec) : std::string(), ec && ec == FrameCache::folder_in_use_error()};
  };
  auto in_use = [&](const fs::path& p) {
    VLOG_INFO(kTarget, "frame cache folder in use by another copy of the program; this copy runs without a disk cache",
              {"folder", platform::display_text(p)});
    note = fmt::format("Another copy of the program is using the folder {}: this copy keeps no frames on disk, so "
                       "every frame is decoded afresh.",
                       quoted(p));
    return std::nullopt;
  };
  const Refusal chosen_refusal = chosen ? why_not(*chosen) : Refusal{};
  if (chosen && chosen_refusal.reason.empty()) return chosen;
  if (chosen && chosen_refusal.in_use) return in_use(*chosen);
  const Refusal fallback_refusal = why_not(fallback);
  const std::string refused =
      chosen ? fmt::format("The cache folder {} set in the settings could not be used ({})", quoted(*chosen),
                           chosen_refusal.reason)
             : std::string();
  if (fallback_refusal.reason.empty()) {
    notice = refused.empty() ? std::string()
                             : fmt::format("{}. This run keeps its frame cache in the default folder {} instead; "
                                           "the setting is left as written.",
                                           refused, quoted(fallback));
    return fallback;
  }
  if (fallback_refusal.in_use) (void)in_use(fallback);
  if (refused.empty()) {
    if (!fallback_refusal.in_use) {
      notice = fmt::format("The cache folder {} could not be used ({}). This run has no disk cache, so every frame is "
                           "decoded afresh.",
                           quoted(fallback), fallback_refusal.reason);
    }
    return std::nullopt;
  }
  notice = fmt::format("{}, nor the default folder {} ({}). This run has no disk cache, so every frame is decoded "
                       "afresh; the setting is left as written.",
                       refused, quoted(fallback), fallback_refusal.reason);
  return std::nullopt;
}

}  // namespace

StartupValues startup_values(const vantrel_settings::Settings& settings, const fs::path& default_cache_dir,
                             const CacheFolderCheck& usable, std::string* notice) {
  StartupValues v;
  std::string said;
  const auto folder = usable_cache_folder(settings.cache_dir, default_cache_dir, usable, said, v.cache_note);
  v.cache_dir = folder.value_or(settings.cache_dir.value_or(default_cache_dir));
  v.disk_cache = folder.has_value();
  if (notice) *notice = std::move(said);
  const std::uint64_t mb = std::max<std::uint64_t>(settings.cache_budget_mb, 1);
  // A budget too large to count in bytes is as good as no limit.
  v.cache_budget_bytes = mb > UINT64_MAX / 1'048'576 ? UINT64_MAX : mb * 1'048'576;
  v.cache_limit_gb = static_cast<double>(settings.cache_budget_mb) / 1024.0;
  return v;
}

vantrel_engine::EngineOptions engine_options(const StartupValues& values) {
  vantrel_engine::EngineOptions o;
  o.cache_dir = values.cache_dir;
  o.disk_cache = values.disk_cache;
  o.cache_budget_bytes = values.cache_budget_bytes;
  return o;
}

QVariantList effect_rows() {
  QVariantList rows;
  for (const auto& e : vantrel_models::effect_catalogue()) {
    rows.append(QVariantMap{{"id", QString::fromUtf8(e.id.data(), static_cast<int>(e.id.size()))},
                            {"label", QString::fromUtf8(e.name.data(), static_cast<int>(e.name.size()))}});
  }
  return rows;
}

QVariantList transition_rows() {
  QVariantList rows;
  for (const auto& t : vantrel_models::transition_catalogue()) {
    rows.append(QVariantMap{{"id", QString::fromUtf8(t.id.data(), static_cast<int>(t.id.size()))},
                            {"label", QString::fromUtf8(t.name.data(), static_cast<int>(t.name.size()))}});
  }
  return rows;
}

// ---- Assistant worker -----------------------------------------------------------

vantrel_common::Result<AgentWorkerHandle, std::string> spawn_agent_worker(
    std::shared_ptr<vantrel_ai::worker::SessionPort> session, std::shared_ptr<vantrel_ai::worker::PanelPort> panel,
    fs::path settings_path) {
  auto [tx, rx] = vantrel_common::unbounded_channel<vantrel_ai::worker::AgentRequest>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto ending = std::make_shared<std::atomic<bool>>(false);
  auto thread = std::make_shared<AgentThread>(tx, stop, ending);
  vantrel_ai::worker::WorkerConfig config{std::move(settings_path), ending};
  try {
    thread->run(vantrel_common::spawn_named(
        "vantrel-agent", [session, panel, rx = std::move(rx), stop, config]() mutable {
          vantrel_ai::worker::agent_worker(*session, *panel, std::move(rx), stop, config);
        }));
  } catch (const std::system_error& e) {
    return vantrel_common::Err{std::string(e.what())};
  }
  return AgentWorkerHandle{std::move(tx), std::move(stop), std::move(thread)};
}

void AgentThread::end() {
  // `ending` before `stop`: a request the thread takes meanwhile sees one of them.
  ending_->store(true);
  stop_->store(true);
  requests_.close(vantrel_common::Sender<vantrel_ai::worker::AgentRequest>::Queued::Discard);
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// ---- The program ------------------------------------------------------------------

StepResult program_main(ShellParts& parts) {
  Shell shell;
  parts.install_logging();
  auto fail = [&](std::string error) -> StepResult {
    parts.release(shell);
    return vantrel_common::Err{std::move(error)};
  };
  if (auto r = parts.select_backend(); !r) return fail(r.error());
  if (auto r = parts.create_window(shell); !r) return fail(r.error());
  if (auto r = parts.post_window_chrome(shell); !r) return fail(r.error());
  parts.install_window_controls(shell);
  if (auto r = parts.spawn_thumbnails(shell); !r) return fail(r.error());
  if (auto r = parts.spawn_strips(shell); !r) return fail(r.error());
  parts.start_audio(shell);
  parts.read_settings(shell);
  parts.choose_cache_folder(shell);
  if (auto r = parts.spawn_preview(shell); !r) return fail(r.error());
  if (auto r = parts.spawn_assistant(shell); !r) return fail(r.error());
  parts.install_callbacks(shell);
  if (auto r = parts.spawn_font_list(shell); !r) return fail(r.error());
  StepResult ran = parts.run(shell);
  parts.release(shell);
  return ran;
}

int exit_status(const StepResult& result, std::FILE* err) {
  if (result) return 0;
  std::fprintf(err, "Error: %s\n", result.error().c_str());
  std::fflush(err);
  return 1;
}

void release_shell(Shell& shell) {
  // No handler runs from here on, whatever the markup does as it goes; what
  // the handlers held (editor commands, senders) is let go with them.
  if (shell.window) shell.globals().clear_handlers();
  // 1. What makes work on the UI side.
  shell.autosave_timer.reset();
  shell.actions.reset();
  // 2. The assistant, while the preview worker still answers its questions.
  if (shell.agent) shell.agent->end();
  shell.agent.reset();
  // 3. The short jobs; what they post is refused now that the loop is over.
  if (shell.jobs) shell.jobs->join_all();
  // 4. The preview worker: what is queued runs, then it and its export end.
  shell.session_port.reset();
  shell.editor.reset();
  shell.commands.reset();
  if (shell.preview) {
    if (!shell.preview->end_export(std::chrono::seconds(10))) {
      VLOG_WARN(kTarget, "the export did not end in time; waiting for it to stop");
    }
    shell.preview->shutdown();
  }
  shell.preview.reset();
  // 5. The workers the preview worker fed.
  shell.strip_requests.reset();
  if (shell.strips) shell.strips->stop();
  shell.strips.reset();
  if (shell.thumbnails) shell.thumbnails->stop();
  shell.thumbnails.reset();
  // 6. The sound.
  shell.audio.reset();
  // 7. The UI thread's own objects, the window last.
  shell.cache_dir.clear();
  shell.settings_path.clear();
  shell.settings = {};
  shell.dialogs.reset();
  shell.window.reset();
}

namespace {

// How long the program may take, from the system's request to end it, before
// it ends at once: the autosave's wait and the shut-down together.
constexpr std::chrono::seconds kEndRequestDeadline{8};
// How long an end from outside the loop waits for the autosave.
constexpr std::chrono::seconds kExitAutosaveWait{5};
// How long an end from outside the loop waits for its last log lines.
constexpr std::chrono::milliseconds kEndLogWait{500};

std::atomic<Shell*> g_running_shell{nullptr};
// Whether one thread has begun keeping the work before an end from outside.
std::atomic<bool> g_end_begun{false};

// The unsaved work an end no one can be asked about lets go: said where the
// user who started the program from a terminal reads it.
void lost_at_the_end(const autosave::Outcome& outcome) {
  VLOG_ERROR(kTarget, "the program ends with unsaved work that autosave could not keep: " + outcome.failure);
}

// The work kept before an end the program did not ask for, once, whichever
// thread comes first: the toolkit's exit() on the UI thread when the display
// went away ("The X11 connection broke"), or the drawing thread that noticed
// the same break. A second caller waits until the first is done, so that
// neither ends the process while the work is written. The unsaved work is
// written as a quit would, while the worker still runs.
void keep_work_before_end() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_end_begun.store(true);
    Shell* shell = g_running_shell.exchange(nullptr);
    if (!shell || !shell->editor) return;
    VLOG_WARN(kTarget, "the program is ending from outside its own quit; the unsaved work is kept first");
    // What is typed in the inspector goes out too, when the end is on the UI
    // thread that holds it.
    if (shell->window && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
      shell->globals().app_state()->commit_typed_values();
    }
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    shell->editor->autosave_then([written](const autosave::Outcome& outcome) {
      if (!outcome.kept) lost_at_the_end(outcome);
      written->set_value();
    });
    if (done.wait_for(kExitAutosaveWait) != std::future_status::ready) {
      VLOG_WARN(kTarget, "the autosave did not finish before the end");
    }
  });
  // The process ends next without its destructors: the lines said so far
  // get out first, as far as the output takes them.
  vantrel_common::log::settle(kEndLogWait);
}

// Whether the window's loop runs: an exit() then is not the program's own.
std::atomic<bool> g_in_loop{false};

// An exit() from inside the loop keeps the work, then ends the process at
// once with the status the toolkit gives a lost display: the exit handlers
// and static destructors exit() runs next would free what the worker, sound
// and drawing threads, still running, are using, and end the program in a
// crash instead. (The handlers registered after this one have run by now;
// the toolkit's notice below comes before any of them.)
extern "C" void autosave_before_exit() {
  const bool from_inside_the_loop = g_in_loop.load();
  keep_work_before_end();
  if (from_inside_the_loop) std::_Exit(1);
}

QtMessageHandler g_toolkit_messages = nullptr;

void toolkit_line(QtMsgType type, const char* category, const std::string& text) {
  constexpr std::string_view kToolkit = "qt";
  const std::string_view from = category ? category : "default";
  switch (type) {
    case QtDebugMsg: VLOG_DEBUG(kToolkit, text, {"category", from}); break;
    case QtInfoMsg: VLOG_INFO(kToolkit, text, {"category", from}); break;
    case QtWarningMsg: VLOG_WARN(kToolkit, text, {"category", from}); break;
    default: VLOG_ERROR(kToolkit, text, {"category", from}); break;
  }
}

// The toolkit's messages go into the log; its notice of a lost display, which
// comes on the UI thread just before its exit(), keeps the work and ends the
// process there, before exit() frees anything the drawing thread uses.
void on_toolkit_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Said through the log, which never waits on the output (the toolkit's own
  // writer would hold the window on an output nobody reads); a fatal one is
  // the toolkit's to end the program with.
  if (type == QtFatalMsg) {
    vantrel_common::log::settle(kEndLogWait);
    if (g_toolkit_messages != nullptr) g_toolkit_messages(type, context, message);
  } else {
    toolkit_line(type, context.category, message.toStdString());
  }
  if (type == QtWarningMsg && g_in_loop.load() && QCoreApplication::instance() &&
      QThread::currentThread() == QCoreApplication::instance()->thread() &&
      platform::is_display_lost_notice(message.toStdString())) {
    keep_work_before_end();
    std::_Exit(1);
  }
}

// The display's loss as another thread (the drawing thread) noticed it. The
// UI thread, unless it is waiting for that thread, notices too and keeps the
// work through its exit; the commands it sends are its own, so this thread
// only waits for that. Only when the UI thread has not begun within a while
// (it is waiting for this thread, and so touches nothing) are they sent from
// here.
void keep_work_off_the_ui_thread() {
  constexpr auto kUiThreadGrace = std::chrono::seconds(4);
  const auto until = std::chrono::steady_clock::now() + kUiThreadGrace;
  while (!g_end_begun.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  keep_work_before_end();
}

// `shell` while the window's loop runs, none once it has returned.
void keep_work_at_exit(Shell* shell) {
  static const bool registered = std::atexit(autosave_before_exit) == 0;
  if (registered) g_running_shell.store(shell);
  g_in_loop.store(shell != nullptr);
}

// Commands that go nowhere: the shell without a preview worker.
class NoEditor final : public EditorCommands {
 public:
  void autosave() override {}
  void new_session(bool) override { warn(); }
  void open(const fs::path&, bool) override { warn(); }
  void save(const std::optional<fs::path>&, bool, const fs::path&) override { warn(); }
  void restore_autosave(const fs::path&, const std::optional<std::string>&) override { warn(); }
  void import_media(const fs::path&) override { warn(); }
  void relink(const std::string&, const fs::path&) override { warn(); }
  void relink_folder(const fs::path&) override { warn(); }

 private:
  static void warn() { VLOG_WARN(kTarget, "no editor worker: the command is dropped"); }
};

class NoSession final : public vantrel_ai::worker::SessionPort {
 public:
  std::optional<vantrel_ai::worker::SessionCopy> snapshot_project(vantrel_ai::worker::EditorSession) override {
    return std::nullopt;
  }
  std::optional<vantrel_ai::worker::PlanAnswer> apply_agent_plan(std::vector<vantrel_ai::validate::AppliedCommand>,
                                                                 vantrel_ai::worker::EditorSession) override {
    return std::nullopt;
  }
};

class ApplicationParts final : public ShellParts {
 public:
  ApplicationParts() { make_workers(factories_); }

  void install_logging() override { vantrel_common::log::install(vantrel_common::log::options_from_environment()); }

  // The toolkit draws through its GPU abstraction with that abstraction's own
  // default selection (its environment variables are honoured).
  StepResult select_backend() override { return {}; }

  StepResult create_window(Shell& shell) override {
    auto window = MainWindow::create();
    if (!window) return vantrel_common::Err{window.error()};
    shell.window = std::move(window).value();
    AppState* app = shell.globals().app_state();
    app->set_root_window_flag(false);
    app->set_native_window_buttons(false);
    // Every dialog is bound to the project the window shows as it opens.
    shell.dialogs = session_dialogs(platform_dialogs(), shell.globals(), shell.window->window());
    return {};
  }

  StepResult post_window_chrome(Shell& shell) override {
    if (auto r = posted::post_window_chrome(shell.window->as_weak()); !r) {
      return vantrel_common::Err{"failed to apply window chrome: " + r.error()};
    }
    return {};
  }

  void install_window_controls(Shell& shell) override { startup::install_window_controls(shell); }

  StepResult spawn_thumbnails(Shell& shell) override {
    return factories_.thumbnails ? factories_.thumbnails(shell) : StepResult{};
  }
  StepResult spawn_strips(Shell& shell) override { return factories_.strips ? factories_.strips(shell) : StepResult{}; }
  void start_audio(Shell& shell) override {
    if (factories_.audio) factories_.audio(shell);
  }

  void read_settings(Shell& shell) override {
    shell.settings_path = vantrel_settings::config_path();
    // Half-written copies left by a save that was cut short.
    vantrel_settings::remove_stale_temporaries(shell.settings_path);
    std::string notice;
    shell.settings = startup::read_settings(shell.settings_path, &notice);
    if (!notice.empty()) shell.passing_notices.push_back(std::move(notice));
  }

  void choose_cache_folder(Shell& shell) override {
    std::string notice;
    shell.values = startup_values(shell.settings, platform::app_cache_dir(),
                                  vantrel_cache::diskcache::FrameCache::prepare_folder, &notice);
    if (!notice.empty()) shell.passing_notices.push_back(std::move(notice));
    shell.cache_dir = shell.values.cache_dir;
    shell.autosave_dir = autosave::autosave_dir();
  }

  StepResult spawn_preview(Shell& shell) override {
    if (factories_.preview) {
      if (auto r = factories_.preview(shell, engine_options(shell.values)); !r) return r;
    }
    if (!shell.editor) shell.editor = std::make_shared<NoEditor>();
    if (!shell.session_port) shell.session_port = std::make_shared<NoSession>();
    return {};
  }

  StepResult spawn_assistant(Shell& shell) override {
    AssistantState* assistant = shell.globals().assistant_state();
    assistant->messages()->sync({});
    auto panel = std::make_shared<posted::AssistantPanel>(assistant->as_weak());
    auto handle = spawn_agent_worker(shell.session_port, panel, shell.settings_path);
    if (!handle) return vantrel_common::Err{handle.error()};
    shell.agent = std::move(handle).value();
    return {};
  }

  void install_callbacks(Shell& shell) override {
    UiGlobals& g = shell.globals();
    // This run's marker: a slot left by a run whose marker stayed was left by a crash.
    autosave::mark_session_running(shell.autosave_dir);
    // What exports of killed runs left half-written beside their destinations,
    // and what any killed run was writing in the program's own folders.
    const fs::path data = platform::app_data_dir();
    preview_worker::remove_dead_export_files(data);
    for (const fs::path& folder : {data, data / "exports", shell.autosave_dir}) {
      vantrel_common::temp_file::remove_stale(folder);
    }
    shell.recent = recent::load_recent(recent::recent_path());
    if (auto why = recent::unreadable(recent::recent_path())) {
      shell.passing_notices.push_back("The list of recent projects couldn't be read: " + *why + ".");
    }
    posted::apply_recent_projects(*g.session(), shell.recent);

    shell.autosave_timer = std::make_unique<AutosaveTimer>(*shell.editor);
    shell.autosave_timer->start(shell.settings.autosave_enabled, shell.settings.autosave_interval_secs);
    QTimer::singleShot(300, shell.window.get(), [&shell, dialogs = shell.dialogs.get(), editor = shell.editor,
                                                 folder = shell.autosave_dir] {
      // A restore replaces the open project: its unsaved work is asked about first.
      offer_recovery(*dialogs, *editor, folder,
                     [&shell](const fs::path& slot, const std::optional<std::string>& source) {
                       if (shell.actions) {
                         shell.actions->project_action({ProjectRequest::Restore{slot, source}});
                       } else if (shell.editor) {
                         shell.editor->restore_autosave(slot, source);
                       }
                     });
    });

    g.export_state()->set_destination(QString::fromStdString(platform::default_export_path()));
    g.effects_state()->effects()->sync(effect_rows());
    g.effects_state()->transitions()->sync(transition_rows());

    install_handlers(shell);
  }

  StepResult spawn_font_list(Shell& shell) override {
    const bool started = shell.jobs->start("vantrel-fonts", [window = shell.window->as_weak()] {
      (void)posted::post_font_families(window, vantrel_engine::generator_raster::font_families());
    });
    if (!started) return vantrel_common::Err{std::string("failed to spawn thread")};
    return {};
  }

  StepResult run(Shell& shell) override {
    // The ends the system asks for take the way of a quit with unsaved work.
    std::unique_ptr<QSocketNotifier> requests;
    if (const int fd = platform::catch_end_requests(kEndRequestDeadline); fd >= 0) {
      requests = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
      QObject::connect(requests.get(), &QSocketNotifier::activated, [&shell] {
        const auto why = platform::take_end_request();
        if (!why) return;
        VLOG_INFO(kTarget, "asked to end by the system; the unsaved work is kept first", {"signal", *why});
        if (shell.end_requested) {
          shell.end_requested();
        } else {
          QCoreApplication::quit();
        }
      });
    }
    // A lost display ends the program only once the unsaved work is written,
    // whichever thread notices first.
    platform::end_on_display_loss(keep_work_off_the_ui_thread);
    static const QtMessageHandler previous = qInstallMessageHandler(on_toolkit_message);
    g_toolkit_messages = previous;
    keep_work_at_exit(&shell);
    auto ran = shell.window->run();
    keep_work_at_exit(nullptr);
    ran_to_the_end_ = ran.ok();
    return ran;
  }

  void release(Shell& shell) override {
    // What the factories handed each other between the steps: the shell is
    // then the only owner of every worker, and release_shell frees each at
    // its step.
    factories_ = {};
    const fs::path autosave_dir = shell.autosave_dir;
    release_shell(shell);
    // The shut-down is clean only once every worker has ended, the last
    // autosave written.
    if (ran_to_the_end_) autosave::mark_session_ended(autosave_dir);
  }

 private:
  WorkerFactories factories_;
  bool ran_to_the_end_ = false;
};

}  // namespace

std::unique_ptr<ShellParts> application_parts() { return std::make_unique<ApplicationParts>(); }

}  // namespace vantrel_ui::startup
