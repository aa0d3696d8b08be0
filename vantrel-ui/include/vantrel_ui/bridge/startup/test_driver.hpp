#pragma once
// A remote hand for end-to-end tests, started only by the command-line flag
// `--test-driver <socket>`; without the flag nothing of it exists.
//
// It connects to the local socket a test listens on and answers one JSON
// request per line with one JSON line. It finds markup items by objectName,
// sends them synthesized mouse, wheel and key events through the window (so
// the program's own handlers run), drives the toolkit's file and message
// dialogs by their buttons, and reads back properties, UI global properties
// and the mean colour of an item's pixels. It never calls a callback or
// writes a property itself.
//
// Requests ("op" and its fields; positions are item-relative fractions, "at"
// defaulting to the centre; "mods" is a list of "ctrl", "shift", "alt"):
//   item    {path, props?}                 -> {found, x, y, w, h, text, props}
//   global  {name, props}                  -> {props}
//   mouse   {kind: press|move|release|click|double, path, at? | pos?, button?, mods?}
//           ("pos" is a point in the window, for the steps of a drag)
//   wheel   {path, at?, dy, mods?}
//   key     {key: "Ctrl+Z" | "Left" ...}
//   type    {text}
//   focus   {}                             -> {active, name, class} of the focused item
//   widgets {}                             -> {widgets: [{class, title, active, text, buttons}]}
//   button  {text}                         clicks a dialog button by its text
//   file    {path, title?}                 answers the open file dialog (of that title)
//   colour  {path, rect?: [x0, y0, x1, y1], save?} -> {r, g, b}
// A path is objectNames separated by "/", each found among the visible
// descendants of the one before; "name:N" takes the N-th match, "name*"
// matches names that begin so.

#include <QObject>
#include <QString>

#include <memory>

class QLocalSocket;

namespace vantrel_ui::startup {

class TestDriver : public QObject {
  Q_OBJECT
 public:
  // Connects to `socket_name`; nothing when it cannot, with `why` said.
  static std::unique_ptr<TestDriver> start(const QString& socket_name, QString* why = nullptr);
  ~TestDriver() override;

 private:
  TestDriver() = default;
  void read_requests();

  QLocalSocket* socket_ = nullptr;
  QByteArray pending_;
  bool busy_ = false;
};

}  // namespace vantrel_ui::startup
