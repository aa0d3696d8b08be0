#pragma once
// The public window handle: builds the main window with its UI globals, runs
// its event loop, and hands out weak handles through which other threads post
// closures to the UI thread.

#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/bridge/base/ui_thread.hpp"

#include <vantrel_common/result.hpp>

#include <QObject>

#include <memory>
#include <string>

class QQmlApplicationEngine;
class QQuickWindow;

namespace vantrel_ui {

class MainWindow : public QObject {
  Q_OBJECT
 public:
  // Needs a QGuiApplication; without one the UI back end error is returned.
  static vantrel_common::Result<std::unique_ptr<MainWindow>, std::string> create();
  ~MainWindow() override;

  // Shows the window, runs the event loop until it is asked to quit, hides the
  // window. Posting through the window's handles fails from then on.
  vantrel_common::Result<void, std::string> run();

  QQuickWindow* window() const { return window_; }
  QQmlApplicationEngine& engine() const { return *engine_; }
  UiGlobals& globals() const { return *globals_; }
  WeakHandle<MainWindow> as_weak();

  // The platform window's own controls on this system: a window without the
  // platform's frame, whose title bar the program draws.
  void apply_window_chrome();

 private:
  MainWindow() = default;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  UiGlobals* globals_ = nullptr;
  QQuickWindow* window_ = nullptr;
  std::shared_ptr<UiLoop> loop_;
};

}  // namespace vantrel_ui
