// The editor's executable: builds the main window and runs it.

#include "vantrel_ui/main_window.hpp"

#include <vantrel_common/log.hpp>

#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML module needs this reference, or the linker may leave its plugin out.
Q_IMPORT_QML_PLUGIN(VantrelPlugin)

int main(int argc, char** argv) {
  // Qt needs the application object before any window; declared first, it is also destroyed after
  // the window.
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Vantrel"));
  auto window = vantrel_ui::MainWindow::create();
  if (!window) {
    VLOG_ERROR("vantrel_ui::main", "failed to start", {"error", window.error()});
    return 1;
  }
  auto result = window.value()->run();
  if (!result) {
    VLOG_ERROR("vantrel_ui::main", "window ended with an error", {"error", result.error()});
    return 1;
  }
  return 0;
}
