#pragma once
// The editor's application object: the widget application (it hosts the
// toolkit's file and message dialogs beside the markup) that counts each
// delivery of the user's own input (`UserInput`), so that what opens inside
// it is known to be the user's doing. UI thread only.

#include <QApplication>

namespace vantrel_ui::startup {

class Application final : public QApplication {
 public:
  Application(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vantrel_ui::startup
