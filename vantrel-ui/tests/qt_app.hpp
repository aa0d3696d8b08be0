#pragma once
// One application object for a test binary, the program's own (so that the
// test's keys and clicks are the user's, as in the program), on the offscreen
// platform unless the environment names another.

#include "vantrel_ui/bridge/startup/application.hpp"

#include <QGuiApplication>

namespace vantrel_ui::testing {

inline QGuiApplication& app() {
  static QGuiApplication* instance = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "vantrel-ui-tests";
    static char* argv[] = {name, nullptr};
    return new startup::Application(argc, argv);
  }();
  return *instance;
}

}  // namespace vantrel_ui::testing
