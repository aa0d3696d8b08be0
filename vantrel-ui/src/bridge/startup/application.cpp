/*
 * Keeps a UserInput::Delivery alive around the dispatch of each event, until QApplication::notify
 * returns its result.
 */
#include "vantrel_ui/bridge/startup/application.hpp"

#include "vantrel_ui/bridge/base/user_input.hpp"

namespace vantrel_ui::startup {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  const UserInput::Delivery delivery(event);
  return QApplication::notify(receiver, event);
}

}  // namespace vantrel_ui::startup
