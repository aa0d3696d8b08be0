#pragma once
// A callback slot of a UI global: the UI invokes it, the program installs at
// most one handler. Without a handler an invocation does nothing and yields the
// slot's default result. A handler may invoke any other callback, but must not
// replace the handler of the slot that is running: that is a programming error
// and stops the UI thread.

#include <QtGlobal>

#include <functional>
#include <type_traits>
#include <utility>

namespace vantrel_ui {

[[noreturn]] void fatal_handler_replaced();

template <class Sig>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
 public:
  using Handler = std::function<R(A...)>;

  Callback() = default;
  template <class D = R>
    requires(!std::is_void_v<D>)
  explicit Callback(D default_result) : default_(std::move(default_result)) {}
  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;

  // Installs the handler, releasing the previous one.
  void set(Handler handler) { handler_ = std::move(handler); }
  void clear() { handler_ = nullptr; }
  bool installed() const { return static_cast<bool>(handler_); }

  R invoke(A... args) {
    // The handler is taken out for the call, so that a handler installed while
    // it runs can be detected, and put back afterwards.
    Handler taken = std::move(handler_);
    handler_ = nullptr;
    if (!taken) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return default_;
      }
    }
    struct Restore {
      Callback* self;
      Handler* taken;
      bool was_running;
      ~Restore() {
        self->running_ = was_running;
        if (self->handler_) {
          self->handler_ = nullptr;
          fatal_handler_replaced();
        }
        self->handler_ = std::move(*taken);
      }
    } restore{this, &taken, running_};
    running_ = true;
    return taken(std::forward<A>(args)...);
  }

 private:
  Handler handler_;
  bool running_ = false;
  [[no_unique_address]] std::conditional_t<std::is_void_v<R>, std::nullptr_t, R> default_{};
};

}  // namespace vantrel_ui
