#pragma once
// One QGuiApplication for a test binary, on the offscreen platform unless the
// environment names another.

#include <QGuiApplication>

namespace vantrel_ui::testing {

inline QGuiApplication& app() {
  static QGuiApplication* instance = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vantrel-ui-tests";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  return *instance;
}

}  // namespace vantrel_ui::testing
