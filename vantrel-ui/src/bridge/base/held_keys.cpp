#include "vantrel_ui/bridge/base/held_keys.hpp"

#include "vantrel_ui/globals/app.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QTimer>

namespace vantrel_ui {

HeldKeys::HeldKeys(QQuickWindow* window, AppState* app, QObject* parent)
    : QObject(parent), window_(window), watched_(window), app_(app) {
  if (!window || !app) return;
  window->installEventFilter(this);
  // After the version's own handlers: the boxes show what it holds before
  // the first key held reaches them.
  QObject::connect(app, &AppState::keys_go, this, [this] { post_hand_on(); });
}

void HeldKeys::post_hand_on() {
  if (hand_on_posted_ || held_.empty()) return;
  hand_on_posted_ = true;
  QTimer::singleShot(0, this, [this] {
    hand_on_posted_ = false;
    hand_on();
  });
}

HeldKeys::~HeldKeys() {
  if (window_) window_->removeEventFilter(this);
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (watched != watched_ || (type != QEvent::KeyPress && type != QEvent::KeyRelease) || event == handing_on_) {
    return QObject::eventFilter(watched, event);
  }
  // Keys pressed while others wait go after them, in order.
  if (!app_ || (!app_->keys_wait() && held_.empty())) return QObject::eventFilter(watched, event);
  held_.emplace_back(static_cast<QKeyEvent*>(event->clone()));
  if (!app_->keys_wait()) post_hand_on();
  return true;
}

void HeldKeys::hand_on() {
  // A key handed on may itself send an undo: the keys after it wait again.
  while (!held_.empty() && window_ && app_ && !app_->keys_wait()) {
    // A question that a key handed on opened takes all input: the desktop
    // would have given the window none of the keys after it.
    if (QWindow* modal = QGuiApplication::modalWindow(); modal && modal != window_) {
      held_.clear();
      return;
    }
    std::unique_ptr<QKeyEvent> key = std::move(held_.front());
    held_.pop_front();
    handing_on_ = key.get();
    QCoreApplication::sendEvent(window_, key.get());
    handing_on_ = nullptr;
  }
  if (!window_ || !app_) held_.clear();
}

}  // namespace vantrel_ui
