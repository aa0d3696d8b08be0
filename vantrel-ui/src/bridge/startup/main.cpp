// The editor's executable: the program's start-up, event loop and shut-down
// (vantrel_ui::main::program_main); exits with 0, or with 1 after writing the
// error to the standard error stream.

#include "vantrel_ui/bridge/startup/shell.hpp"

#include <QApplication>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

int main(int argc, char** argv) {
  // The widget application hosts the toolkit's file and message dialogs
  // beside the markup.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantrel"));
  auto parts = vantrel_ui::main::application_parts();
  return vantrel_ui::main::exit_status(vantrel_ui::main::program_main(*parts), stderr);
}
