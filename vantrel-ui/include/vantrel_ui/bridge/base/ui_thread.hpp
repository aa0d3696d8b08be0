#pragma once
// Reaching the UI thread from other threads. Worker threads never touch a UI
// global directly: they hold a weak, thread-checked handle and post closures
// to the UI event loop, where the handle is upgraded. A handle upgrades only on
// the thread that created it and only while its object exists; a closure whose
// handle cannot be upgraded does nothing.

#include <vantrel_common/result.hpp>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vantrel_ui {

// The UI event loop as other threads see it. Posting fails once the loop is
// closed (the window ran its loop to the end or was destroyed); closures that
// were posted but never ran are released without running.
class UiLoop {
 public:
  // Must be called on the UI thread; `receiver` lives there.
  static std::shared_ptr<UiLoop> create(QObject* receiver);

  vantrel_common::Result<void, std::string> post(std::function<void()> fn);
  void close();
  bool closed() const;

 private:
  explicit UiLoop(QObject* receiver) : receiver_(receiver) {}
  mutable std::mutex mutex_;
  QPointer<QObject> receiver_;
  bool closed_ = false;
};

template <class T>
class WeakHandle {
 public:
  WeakHandle() = default;
  WeakHandle(T* object, std::shared_ptr<UiLoop> loop)
      : object_(object), owner_(std::this_thread::get_id()), loop_(std::move(loop)) {}

  // The object, on the creating thread while it exists; nullptr otherwise.
  T* upgrade() const {
    if (std::this_thread::get_id() != owner_) return nullptr;
    return object_.data();
  }

  // Runs `fn` on the UI thread whether or not the object still exists; for
  // work that must happen either way (UI-thread caches).
  vantrel_common::Result<void, std::string> post_raw(std::function<void()> fn) const {
    if (!loop_) return vantrel_common::Err{std::string("failed to post: no event loop")};
    return loop_->post(std::move(fn));
  }

  // The UI thread's loop has ended (the program is closing): posts are refused.
  bool loop_closed() const { return loop_ && loop_->closed(); }

  // Runs `fn` on the UI thread with the object, if it still exists then.
  vantrel_common::Result<void, std::string> post(std::function<void(T&)> fn) const {
    if (!loop_) return vantrel_common::Err{std::string("failed to post: no event loop")};
    WeakHandle copy = *this;
    return loop_->post([copy, fn = std::move(fn)]() {
      if (T* object = copy.upgrade()) fn(*object);
    });
  }

 private:
  QPointer<T> object_;
  std::thread::id owner_;
  std::shared_ptr<UiLoop> loop_;
};

}  // namespace vantrel_ui
