// Every UI callback gets its handler here, in the order of the start-up
// registration table. A feature adds one install call to install_handlers.

#include "vantrel_ui/main/shell.hpp"

#include "vantrel_ui/globals.hpp"
#include "vantrel_ui/main/posted.hpp"
#include "vantrel_ui/recent/recent.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>

#include <thread>

namespace vantrel_ui::main {

namespace {

// Turns a close event of the watched object into a call of the callback. ignore() tells Qt that
// the window stays open, and returning true keeps the event from the window's own handling. Other
// events pass on as usual. The parent given to the constructor owns the filter and deletes it.
class CloseFilter : public QObject {
 public:
  CloseFilter(std::function<void()> on_close, QObject* parent) : QObject(parent), on_close_(std::move(on_close)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
    event->ignore();
    on_close_();
    return true;
  }

 private:
  std::function<void()> on_close_;
};

}  // namespace

// The globals, dialogs, editor and window of the shell must be set up before this runs. The
// handlers capture raw pointers to the session, the states and the dialogs, which must therefore
// outlive them; the editor is shared, so each handler that uses it holds its own reference.
void install_shell_handlers(Shell& shell) {
  UiGlobals& g = shell.globals();
  Session* session = g.session();
  AppState* app = g.app_state();
  Dialogs* dialogs = shell.dialogs.get();
  std::shared_ptr<EditorCommands> editor = shell.editor;

  // The session is passed as three functions, so ProjectActions reads its state at the time of
  // asking and not as it was at start-up.
  shell.actions = std::make_unique<ProjectActions>(
      *dialogs, *editor,
      SessionView{[session] { return session->dirty(); }, [session] { return session->has_path(); },
                  [session] { return session->title().toStdString(); }});
  // The handlers below keep this raw pointer while shell.actions owns the object, so replacing or
  // resetting it would leave them dangling.
  ProjectActions* actions = shell.actions.get();

  session->new_project_handler.set([actions] { actions->project_action({ProjectRequest::New{}}); });
  session->open_project_handler.set([actions] { actions->project_action({ProjectRequest::OpenDialog{}}); });
  // The callback carries text, not a path; it is resolved against the recent list as shown when
  // the handler runs.
  session->open_recent_handler.set([actions](const QString& text) {
    actions->project_action({ProjectRequest::OpenPath{recent::resolve(posted::shown_recent_list(), text.toStdString())}});
  });
  session->save_project_handler.set([actions](bool save_as) { actions->save_project(save_as); });
  session->save_completed_handler.set([actions](bool ok) { actions->save_finished(ok); });
  session->import_media_handler.set([dialogs, editor] { import_media_dialog(*dialogs, *editor); });
  session->relink_media_handler.set(
      [dialogs, editor](const QString& media_id) { relink_media_dialog(*dialogs, *editor, media_id.toStdString()); });
  session->relink_folder_handler.set([dialogs, editor] { relink_folder_dialog(*dialogs, *editor); });

  // Closing: from the editor back to the home screen (after an autosave);
  // only a close on the home screen ends the program.
  CloseView close{[app] { return app->show_home(); }, [app] { app->set_show_home(true); }};
  // Shared by the window's own close button and the platform's close event, so both take the same
  // way; the program quits only when request_close returns true.
  auto request = [close, editor] {
    if (request_close(close, *editor)) QCoreApplication::quit();
  };
  g.window_chrome()->close_handler.set(request);
  // The platform's close request never closes the window by itself.
  shell.window->window()->installEventFilter(new CloseFilter(request, shell.window.get()));

  ExportState* exports = g.export_state();
  exports->browse_handler.set([dialogs, exports] {
    export_path_dialog(*dialogs, exports->destination().toStdString(), exports->as_weak());
  });
  exports->reveal_handler.set([dialogs, exports] { dialogs->reveal(fs::path(exports->destination().toStdString())); });

  SettingsState* settings = g.settings_state();
  // The path is copied when the handler is installed; a later change to shell.settings_path would
  // not reach it.
  settings->reveal_config_handler.set([dialogs, path = shell.settings_path] { dialogs->reveal(path); });
  settings->reveal_cache_handler.set([dialogs, path = shell.cache_dir] { dialogs->reveal(path); });
  // Walking a large cache would stall the UI, so it runs on its own thread. Nobody joins that
  // thread, so it takes a copy of the path and only a weak handle to the window, which may be gone
  // when the size is ready.
  settings->measure_cache_handler.set([folder = shell.cache_dir, window = shell.window->as_weak()] {
    std::thread([folder, window] { (void)posted::post_cache_size(window, format_size(dir_size(folder))); }).detach();
  });
  settings->save_handler.set([] {});  // the settings dialog's own handler replaces this
}

void install_handlers(Shell& shell) {
  install_shell_handlers(shell);
}

}  // namespace vantrel_ui::main
