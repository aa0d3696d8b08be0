#pragma once
// What the user is doing at this moment, for what opens by itself (a notice
// of the program's own, a question a worker's result asks) rather than at the
// user's key or click:
// - whether the user's own input (a key, a press or release, a wheel, a
//   touch, a window's close) is being delivered now: what opens inside that
//   delivery, the user opened. The application counts each delivery
//   (`Delivery`, opened by its `notify`); what the event loop runs in the
//   meantime (a timer, a posted result, a nested loop's events) is not the
//   user's, even inside it;
// - whether the user is in the middle of something that a dialog taking the
//   keys or the pointer would break: typing not sent yet in the box that
//   holds a window's keys, or a key or press of the user's less than
//   `pause_ms` ago while such a box holds them (the first key is on its way
//   before anyone could read what opened), or a mouse button held down.
// UI thread only.

#include <QEvent>

class QQuickWindow;

namespace vantrel_ui {

class UserInput {
 public:
  // Open while `event` is delivered; counts only the user's input.
  class Delivery {
   public:
    explicit Delivery(const QEvent* event);
    ~Delivery();
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

   private:
    int saved_ = 0;
    bool counted_ = false;
    bool hides_ = false;
  };

  // A user's input is being delivered now.
  static bool delivering();
  // Events of the user's own doing.
  static bool is_users(QEvent::Type type);
  // The user types in the box that holds `window`'s keys and has not sent
  // it (a text input or edit that is not read-only and whose typing its own
  // undo could take back, or a box that says it holds typing with
  // `typing_held`), or pressed a key or a button less than `pause_ms` ago
  // while such a box holds the keys, or holds a mouse button down.
  static bool mid_action(const QQuickWindow* window);
  // How long the user pauses before what opened by itself shows.
  static constexpr int pause_ms = 1000;
};

}  // namespace vantrel_ui
