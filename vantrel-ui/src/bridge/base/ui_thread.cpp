/*
 * Hands functions over to the thread of a receiver object, through a shared loop that can be
 * closed. One mutex covers both the closed flag and the queueing, so once close() has returned, no
 * later post() queues anything. A function queued before that is not withdrawn.
 */
#include "vantrel_ui/bridge/base/ui_thread.hpp"

#include "vantrel_ui/globals/callback.hpp"

#include <QMetaObject>

namespace vantrel_ui {

void fatal_handler_replaced() { qFatal("Callback Handler set while called"); }

std::shared_ptr<UiLoop> UiLoop::create(QObject* receiver) {
  return std::shared_ptr<UiLoop>(new UiLoop(receiver));
}

vantrel_common::Result<void, std::string> UiLoop::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  // The receiver may also die without close() being called, and work is refused then too.
  if (closed_ || receiver_.isNull()) {
    return vantrel_common::Err{std::string("failed to post to the UI thread: the event loop is gone")};
  }
  // Queued onto the receiver's thread; dropped unrun if the receiver dies first.
  const bool queued = QMetaObject::invokeMethod(receiver_.data(), std::move(fn), Qt::QueuedConnection);
  if (!queued) {
    return vantrel_common::Err{std::string("failed to post to the UI thread: the event loop refused it")};
  }
  return {};
}

void UiLoop::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

bool UiLoop::closed() const {
  std::lock_guard lock(mutex_);
  return closed_ || receiver_.isNull();
}

}  // namespace vantrel_ui
