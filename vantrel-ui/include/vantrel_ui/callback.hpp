#pragma once
// A callback slot of a UI global: the UI invokes it, the program installs at
// most one handler. Without a handler an invocation does nothing and yields the
// slot's default result. A handler may invoke any other callback, but must not
// replace the handler of the slot that is running: that is a programming error
// and stops the UI thread.
//
// Every slot is made with its owner and its name and enters the owner's list,
// so a check can walk every callback of a global and ask whether the program
// gave it a handler.

#include <QtGlobal>

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel_ui {

[[noreturn]] void fatal_handler_replaced();

class CallbackSlot {
 public:
  virtual bool installed() const = 0;

 protected:
  ~CallbackSlot() = default;
};

// What holds callback slots: the list of them, in declaration order. The slots
// are members of the owner, so they live exactly as long as the list.
class CallbackOwner {
 public:
  struct Entry {
    const char* name;
    const CallbackSlot* slot;
  };
  const std::vector<Entry>& callbacks() const { return callbacks_; }
  void add_callback(const char* name, const CallbackSlot* slot) { callbacks_.push_back({name, slot}); }

 private:
  std::vector<Entry> callbacks_;
};

template <class Sig>
class Callback;

template <class R, class... A>
class Callback<R(A...)> final : public CallbackSlot {
 public:
  using Handler = std::function<R(A...)>;

  Callback(CallbackOwner& owner, const char* name) { owner.add_callback(name, this); }
  template <class D = R>
    requires(!std::is_void_v<D>)
  Callback(CallbackOwner& owner, const char* name, D default_result) : default_(std::move(default_result)) {
    owner.add_callback(name, this);
  }
  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;
  ~Callback() = default;

  // Installs the handler, releasing the previous one.
  void set(Handler handler) { handler_ = std::move(handler); }
  void clear() { handler_ = nullptr; }
  bool installed() const override { return static_cast<bool>(handler_); }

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
