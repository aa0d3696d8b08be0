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
//   keys or the pointer would break: a box that takes typing holds a
//   window's keys (what is typed next is aimed at it), or a mouse button is
//   held down.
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
  // A mouse button is held down.
  static bool button_held();
  // A box that takes typing (a text input or edit that is not read-only)
  // holds `window`'s keys.
  static bool box_holds_keys(const QQuickWindow* window);
  // Either of the two.
  static bool mid_action(const QQuickWindow* window);
};

}  // namespace vantrel_ui
