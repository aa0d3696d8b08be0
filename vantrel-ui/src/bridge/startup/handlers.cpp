// Every UI callback gets its handler here, in the order of the start-up
// registration table. A feature adds one install call to install_handlers.

#include "vantrel_ui/bridge/startup/shell.hpp"

#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/bridge/startup/posted.hpp"
#include "vantrel_ui/recent/recent.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QCoreApplication>
#include <QQuickWindow>

namespace vantrel_ui::startup {

namespace {

// The autosave, its outcome told on the UI thread; dropped once the window is gone.
std::function<void(std::function<void(const autosave::Outcome&)>)> autosave_on_the_ui_thread(Shell& shell) {
  return [&shell](std::function<void(const autosave::Outcome&)> done) {
    auto told = [session = shell.globals().session()->as_weak(), done = std::move(done)](
                    const autosave::Outcome& outcome) {
      (void)session.post([done, outcome](Session&) { done(outcome); });
    };
    if (shell.editor) {
      shell.editor->autosave_then(std::move(told));
    } else {
      told({});
    }
  };
}

}  // namespace

void install_shell_handlers(Shell& shell) {
  UiGlobals& g = shell.globals();
  Session* session = g.session();
  Dialogs* dialogs = shell.dialogs.get();
  std::shared_ptr<EditorCommands> editor = shell.editor;

  // The inspector's typed values go out first (the command's gate has sent
  // them already); typed values sent and not yet shown tell an action that
  // the projection is about to change.
  auto commit_typed = [app = g.app_state()] {
    app->commit_typed_values();
    return app->typed_values_in_flight();
  };
  shell.actions = std::make_unique<ProjectActions>(
      *dialogs, *editor,
      SessionView{[session] { return session->dirty(); }, [session] { return session->has_path(); },
                  [session] { return session->title().toStdString(); }, std::move(commit_typed),
                  autosave_on_the_ui_thread(shell)},
      shell.autosave_dir);
  ProjectActions* actions = shell.actions.get();

  session->new_project_handler.set([actions] { actions->project_action({ProjectRequest::New{}}); });
  session->open_project_handler.set([actions] { actions->project_action({ProjectRequest::OpenDialog{}}); });
  session->open_recent_handler.set([actions](const QString& text) {
    actions->project_action({ProjectRequest::OpenPath{recent::resolve(posted::shown_recent_list(), text.toStdString())}});
  });
  session->save_project_handler.set([actions](bool save_as) { actions->save_project(save_as); });
  session->save_completed_handler.set([actions](bool ok) { actions->save_finished(ok); });
  // A new project shows once its resets run; one the user closed while it
  // opened stays behind the home screen and offers nothing there.
  QObject::connect(session, &Session::session_epoch_changed, session, [&shell, session, app = g.app_state()] {
    if (shell.actions && !app->home_while_opening()) {
      shell.actions->project_shown(std::filesystem::path(session->path().toStdString()));
    }
  });
  session->project_file_changed_handler.set(
      [actions](const QString& elsewhere) { actions->file_changed_on_disk(elsewhere.toStdString()); });
  session->replacement_held_handler.set([actions] { actions->replacement_held(); });
  session->import_media_handler.set([dialogs, editor] { import_media_dialog(*dialogs, *editor); });
  session->relink_media_handler.set(
      [dialogs, editor](const QString& media_id) { relink_media_dialog(*dialogs, *editor, media_id.toStdString()); });
  session->relink_folder_handler.set([dialogs, editor] { relink_folder_dialog(*dialogs, *editor); });
  // Back in the window after the user was elsewhere (another program, a
  // dialog), where the project's media files may have been rendered again,
  // replaced or deleted: they are looked at again.
  if (QQuickWindow* window = shell.window ? shell.window->window() : nullptr) {
    QObject::connect(window, &QWindow::activeChanged, session, [window, editor] {
      if (window->isActive()) editor->check_media();
    });
  }
}

void install_window_controls(Shell& shell) {
  static constexpr const char* kStopTitle = "Stop the export and quit?";
  // How long the end the system asks for waits for the autosave.
  static constexpr std::chrono::seconds kEndWithin{3};
  // One question at a time; it goes when the export ends, since there is
  // nothing left to stop.
  auto asking = std::make_shared<bool>(false);
  ExportState* exports = shell.globals().export_state();
  QObject::connect(exports, &ExportState::running_changed, exports, [&shell, exports, asking] {
    if (!exports->running() && *asking && shell.dialogs) shell.dialogs->close_message(kStopTitle);
  });
  // The close rule needs the editor, which is made later: it is looked up
  // when the user closes.
  handlers::ChromeWiring wiring{
       shell.window->window(),
       [&shell] {
         if (shell.editor) shell.editor->autosave();
       },
       [] { QCoreApplication::quit(); },
       [&shell, asking](std::function<void()> quit) {
         if (!shell.dialogs) return;
         if (*asking) {
           shell.dialogs->raise();
           return;
         }
         *asking = true;
         // The export ends with the program (the preview worker cancels it
         // and waits for its unfinished file to be removed).
         shell.dialogs->message({Level::Warning, kStopTitle,
                                 "An export is still running. Quitting stops it, and its unfinished file is removed.",
                                 {"Quit", "Keep exporting"},
                                 Dismiss::LastButton},
                                [asking, quit = std::move(quit)](std::optional<int> answer) {
                                  *asking = false;
                                  if (answer == 0 && quit) quit();
                                });
       },
       autosave_on_the_ui_thread(shell),
       {}};
  // The close asks about unsaved work the slot does not hold; the project
  // actions, made later, ask it.
  wiring.let_work_go = [&shell](std::function<void()> go) {
    if (shell.actions) {
      shell.actions->let_work_go(std::move(go));
    } else if (go) {
      go();
    }
  };
  shell.end_requested = [&shell, wiring] {
    handlers::end_on_request(shell.globals(), wiring, kEndWithin);
  };
  handlers::install_chrome_handlers(shell.globals(), std::move(wiring));
}

void install_handlers(Shell& shell) {
  UiGlobals& g = shell.globals();
  Dialogs* dialogs = shell.dialogs.get();
  auto reveal = [dialogs](const fs::path& path) { dialogs->reveal(path); };
  auto output = std::static_pointer_cast<audio::AudioOutput>(shell.audio);

  if (const auto& commands = shell.commands) {
    handlers::install_editing_handlers(g, commands, output);
    handlers::install_clip_properties_handlers(g, commands);
    handlers::install_effect_handlers(g, commands);
    handlers::install_project_handlers(g, commands);
    handlers::DialogLaunchers launchers;
    launchers.export_path = [dialogs, exports = g.export_state()->as_weak()](
                                const std::string& destination) -> std::optional<std::string> {
      export_path_dialog(*dialogs, destination, exports);
      return std::nullopt;
    };
    handlers::install_export_handlers(g, commands, std::move(launchers), reveal);
  }
  if (shell.strip_requests) handlers::install_strip_handlers(g, shell.strip_tiles, *shell.strip_requests);
  if (output) handlers::install_playback_handlers(g, output);
  handlers::install_properties_query_handlers(g);
  handlers::install_geometry_handlers(g);

  handlers::SettingsWiring settings;
  settings.settings_path = shell.settings_path;
  settings.cache_folder = shell.cache_dir;
  settings.start_autosave_timer = [timer = shell.autosave_timer.get()](bool enabled, std::uint64_t secs) {
    if (timer) timer->start(enabled, secs);
  };
  settings.reveal = reveal;
  if (shell.agent) settings.assistant = shell.agent->requests;
  settings.jobs = shell.jobs;
  handlers::fill_settings_dialog(g, shell.settings, shell.settings_path, shell.cache_dir);
  g.settings_state()->set_cache_note(QString::fromStdString(shell.values.cache_note));
  handlers::install_settings_handlers(g, std::move(settings));
  // What start-up could not do as the settings say is no failure of the
  // program: it is said as a notice.
  if (!shell.passing_notices.empty()) {
    std::string said;
    for (const auto& notice : shell.passing_notices) said += (said.empty() ? "" : "\n\n") + notice;
    g.session()->set_notice_message(QString::fromStdString(said));
  }

  if (shell.agent) handlers::install_assistant_handlers(g, {shell.agent->requests, shell.agent->stop});

  // Last: the project actions ask about unsaved changes before replacing the project.
  install_shell_handlers(shell);
}

}  // namespace vantrel_ui::startup
