#include "vantrel_ui/bridge/base/user_input.hpp"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

namespace vantrel_ui {

namespace {
// Deliveries of the user's input under way on this thread.
thread_local int g_delivering = 0;

// The user's last key, press, release, wheel or touch, on the clock below;
// none yet: never.
thread_local qint64 g_last_acted = -1;
const QElapsedTimer& clock() {
  static const QElapsedTimer started = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return started;
}

// A key or a press aimed at what is on screen: a pointer merely moving aims
// at nothing.
bool aims(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseMove:
    case QEvent::TabletMove:
    case QEvent::Close:
      return false;
    default:
      return true;
  }
}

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
    if (aims(event->type())) g_last_acted = clock().elapsed();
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

bool UserInput::mid_action(const QQuickWindow* window) {
  if (QGuiApplication::mouseButtons() != Qt::NoButton) return true;
  const QQuickItem* holder = window ? window->activeFocusItem() : nullptr;
  if (!holder) return false;
  const QVariant cursor = holder->property("cursorPosition");
  if (!cursor.isValid() || holder->property("readOnly").toBool()) return false;
  if (holder->property("typing_held").toBool() || holder->property("canUndo").toBool()) return true;
  // Nothing typed yet, but the first key is on its way: a click into the box
  // and the first digit, a Tab and the next value, come closer together than
  // anyone can read what opened between them.
  return g_last_acted >= 0 && clock().elapsed() - g_last_acted < pause_ms;
}

}  // namespace vantrel_ui
