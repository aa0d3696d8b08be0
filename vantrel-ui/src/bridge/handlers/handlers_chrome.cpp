// The custom title bar's window controls and the close rule: closing from the
// editor sends what was typed, autosaves and returns home; only the home
// screen ends the program. Either lets unsaved work go only once the slot
// holds it or the user has answered for it. The end the system asks for
// keeps the unsaved work the same way before the program ends, and says in
// the log when it could not.

#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QEvent>
#include <QTimer>

#include <utility>

#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/globals/all.hpp"

#include <vantrel_common/log.hpp>

namespace vantrel_ui::handlers {

namespace {

class CloseFilter : public QObject {
 public:
  CloseFilter(QObject* parent, std::function<void()> on_close) : QObject(parent), on_close_(std::move(on_close)) {}

 protected:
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

void request_close(UiGlobals& globals, const ChromeWiring& wiring) {
  AppState* app = globals.app_state();
  // What is typed in the inspector goes out before the autosave reads the
  // project and the editor, with its fields, goes away.
  app->commit_typed_values();
  QPointer<UiGlobals> weak(&globals);
  if (!app->show_home()) {
    // A project on its way in does not bring the editor back: the user left
    // it, and the work it replaces was answered for when it was asked for.
    if (globals.session()->opening() || !wiring.let_work_go) {
      if (wiring.autosave) wiring.autosave();
      if (globals.session()->opening()) app->set_home_while_opening(true);
      app->set_show_home(true);
      return;
    }
    wiring.let_work_go([weak] {
      if (UiGlobals* g = weak.data()) g->app_state()->set_show_home(true);
    });
    return;
  }
  auto quit = [weak, end = wiring.quit, confirm = wiring.confirm_stop_export] {
    UiGlobals* g = weak.data();
    if (!g) return;
    if (g->export_state()->running() && confirm) {
      confirm(end);
      return;
    }
    if (end) end();
  };
  if (wiring.let_work_go) {
    wiring.let_work_go(std::move(quit));
  } else {
    quit();
  }
}

void end_on_request(UiGlobals& globals, const ChromeWiring& wiring, std::chrono::milliseconds within) {
  // The same order as a close: what is typed goes out before the autosave
  // reads the project.
  globals.app_state()->commit_typed_values();
  auto ended = std::make_shared<bool>(false);
  auto end = [ended, quit = wiring.quit] {
    if (std::exchange(*ended, true)) return;
    if (quit) quit();
  };
  if (!wiring.autosave_then) {
    end();
    return;
  }
  // A worker busy with a long command does not keep the program from
  // ending; the slot it writes is replaced whole or not at all.
  QTimer::singleShot(within, &globals, end);
  wiring.autosave_then([end](const autosave::Outcome& outcome) {
    // No one is asked at an end the system wants now: the log says what goes.
    if (!outcome.kept) {
      VLOG_ERROR("vantrel_ui", "ending with unsaved work that autosave could not keep: " + outcome.failure);
    }
    end();
  });
}

void install_chrome_handlers(UiGlobals& globals, ChromeWiring wiring) {
  auto shared = std::make_shared<ChromeWiring>(std::move(wiring));
  WindowChrome* chrome = globals.window_chrome();
  QPointer<UiGlobals> weak(&globals);

  chrome->drag_window_handler.set([shared] {
    if (QWindow* w = shared->window.data()) w->startSystemMove();
  });
  chrome->minimize_handler.set([shared] {
    if (QWindow* w = shared->window.data()) w->showMinimized();
  });
  chrome->set_maximized_handler.set([shared, weak](bool maximized) {
    QWindow* w = shared->window.data();
    UiGlobals* g = weak.data();
    if (!w || !g) return;
    if (maximized) {
      w->showMaximized();
    } else {
      w->showNormal();
    }
    g->window_chrome()->store_maximized(maximized);
  });
  chrome->toggle_maximize_handler.set([shared, weak] {
    QWindow* w = shared->window.data();
    UiGlobals* g = weak.data();
    if (!w || !g) return;
    // The window's own state, not the flag: it may have been maximised by
    // other means, and the flag is brought back in line here.
    const bool maximized = (w->windowStates() & Qt::WindowMaximized) != 0;
    if (maximized) {
      w->showNormal();
    } else {
      w->showMaximized();
    }
    g->window_chrome()->store_maximized(!maximized);
  });
  chrome->close_handler.set([shared, weak] {
    if (UiGlobals* g = weak.data()) request_close(*g, *shared);
  });

  if (QWindow* w = shared->window.data()) {
    // The platform's close never hides the window by itself; the close rule decides.
    auto* filter = new CloseFilter(&globals, [shared, weak] {
      if (UiGlobals* g = weak.data()) request_close(*g, *shared);
    });
    w->installEventFilter(filter);
  }
}

}  // namespace vantrel_ui::handlers
