#include "vantrel_ui/bridge/base/user_input.hpp"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

namespace vantrel_ui {

namespace {
// Deliveries of the user's input under way on this thread.
thread_local int g_delivering = 0;

// Events the event loop itself brings: whatever runs in them is the
// program's doing, also inside a nested loop that a user's input started.
bool from_the_loop(QEvent::Type type) {
  switch (type) {
    case QEvent::Timer:
    case QEvent::MetaCall:
    case QEvent::SockAct:
    case QEvent::DeferredDelete:
      return true;
    default:
      return type >= QEvent::User && type <= QEvent::MaxUser;
  }
}
}  // namespace

UserInput::Delivery::Delivery(const QEvent* event) {
  if (!event) return;
  if (is_users(event->type())) {
    counted_ = true;
    ++g_delivering;
  } else if (from_the_loop(event->type())) {
    hides_ = true;
    saved_ = g_delivering;
    g_delivering = 0;
  }
}

UserInput::Delivery::~Delivery() {
  if (counted_) --g_delivering;
  if (hides_) g_delivering = saved_;
}

bool UserInput::delivering() { return g_delivering > 0; }

bool UserInput::is_users(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

bool UserInput::button_held() { return QGuiApplication::mouseButtons() != Qt::NoButton; }

bool UserInput::box_holds_keys(const QQuickWindow* window) {
  const QQuickItem* holder = window ? window->activeFocusItem() : nullptr;
  // A box hidden or disabled since keeps its focus, but no key reaches it.
  if (!holder || !holder->isVisible() || !holder->isEnabled()) return false;
  // A box that takes typing: a text input or edit that is not read-only.
  // Whether it has typing not sent yet tells nothing here: a text box keeps
  // its own undo after its text has gone out, and the next key is on its way
  // into an empty box as much as into a half-typed one.
  return holder->property("cursorPosition").isValid() && !holder->property("readOnly").toBool();
}

bool UserInput::mid_action(const QQuickWindow* window) { return button_held() || box_holds_keys(window); }

}  // namespace vantrel_ui
