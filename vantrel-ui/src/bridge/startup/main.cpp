// The editor's executable: the program's start-up, event loop and shut-down
// (vantrel_ui::startup::program_main); exits with 0, or with 1 after writing the
// error to the standard error stream.

#include "vantrel_ui/bridge/startup/application.hpp"
#include "vantrel_ui/bridge/startup/shell.hpp"
#include "vantrel_ui/bridge/startup/test_driver.hpp"
#include "vantrel_ui/platform/end_requests.hpp"

#include <QApplication>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

#include <vantrel_compositor/software_gl.hpp>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

int main(int argc, char** argv) {
  // Before anything opens a file: a standard descriptor the program was
  // started without would be the next file's number.
  vantrel_ui::platform::open_closed_standard_streams();
  // Before anything writes a line: output into a pipe that closes must not
  // end the program.
  vantrel_ui::platform::ignore_broken_pipes();
  vantrel_compositor::gpu::share_processors_with_software_gl();
  // The widget application hosts the toolkit's file and message dialogs
  // beside the markup, and tells what the user's own input opens.
  vantrel_ui::startup::Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantrel"));
  // End-to-end tests drive the program through a local socket, and only
  // when started with this flag.
  std::unique_ptr<vantrel_ui::startup::TestDriver> driver;
  const QStringList args = QApplication::arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--test-driver")); at >= 0 && at + 1 < args.size()) {
    QString why;
    driver = vantrel_ui::startup::TestDriver::start(args[at + 1], &why);
    if (!driver) {
      std::fprintf(stderr, "Error: the test driver could not connect: %s\n", why.toLocal8Bit().constData());
      return 1;
    }
  }
  auto parts = vantrel_ui::startup::application_parts();
  return vantrel_ui::startup::exit_status(vantrel_ui::startup::program_main(*parts), stderr);
}
