/*
 * Tracks whether the user has been idle for quiet_ms. Input, scrolling and a change of playback
 * call busy, which restarts a timer; when it runs out, settle decides whether quiet_ may become
 * true.
 */
#include "vantrel_ui/globals/activity.hpp"

#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QEvent>
#include <QGuiApplication>

namespace vantrel_ui {

UserActivity::UserActivity(UiGlobals* g) : GlobalBase(g) {
  timer_.setSingleShot(true);
  timer_.setInterval(quiet_ms);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { settle(); });
  // The copy made to read defaults from watches nothing.
  if (!g) return;
  // A filter on the application object sees the events of all its objects in the main thread, so
  // no item has to report input itself.
  if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
  auto* view = g->timeline_interaction();
  auto* state = g->timeline_state();
  QObject::connect(view, &TimelineInteraction::scroll_x_changed, this, [this] { busy(); });
  QObject::connect(view, &TimelineInteraction::scroll_y_changed, this, [this] { busy(); });
  QObject::connect(state, &TimelineState::playing_changed, this, [this] { busy(); });
  timer_.start();
}

bool UserActivity::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      busy();
      break;
    default: break;
  }
  // The base returns false, so events are watched but not swallowed.
  return QObject::eventFilter(watched, event);
}

void UserActivity::busy() {
  // Restarts the countdown even when already busy; the signal follows only on a real change.
  timer_.start();
  if (!quiet_) return;
  quiet_ = false;
  emit quiet_changed();
}

void UserActivity::settle() {
  auto* g = globals();
  // A button still held (a pointer that rests mid-drag) or playback keeps it busy.
  if (QGuiApplication::mouseButtons() != Qt::NoButton || (g && g->timeline_state()->playing())) {
    // The timer is single-shot, so without this restart nothing would check again.
    timer_.start();
    return;
  }
  if (quiet_) return;
  quiet_ = true;
  emit quiet_changed();
}

}  // namespace vantrel_ui
