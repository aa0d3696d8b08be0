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
//
// A slot is a command unless it is made as a query. Every command passes its
// owner's gate (`CallbackOwner::before_command`) before its handler runs,
// whoever invokes it: that is where the values typed in the inspector and not
// sent yet go out, ahead of the command. Only what the program does by itself
// (a loop's restart, a new session's resets) runs its commands past the gate
// (`AppState::run_ungated`), so that they never send what the user is still
// typing. A query (a question answered from
// what is shown, a frame or a live preview asked for, a window move, a report
// of the program's own) changes nothing the user edits and passes no gate, so
// it may run while the user types.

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
  // Releases the handler and what it holds; invocations do nothing from then on.
  virtual void clear_handler() = 0;

 protected:
  ~CallbackSlot() = default;
};

enum class CallbackKind { command, query };

// What holds callback slots: the list of them, in declaration order. The slots
// are members of the owner, so they live exactly as long as the list.
class CallbackOwner {
 public:
  // Runs before the handler of every command slot of this owner, also when
  // the slot has no handler; a command invoked from inside it passes it again.
  virtual void before_command() {}

  struct Entry {
    const char* name;
    CallbackSlot* slot;
  };
  const std::vector<Entry>& callbacks() const { return callbacks_; }
  void add_callback(const char* name, CallbackSlot* slot) { callbacks_.push_back({name, slot}); }
  // Every slot's handler released (the program's end: before what the
  // handlers reach is freed).
  void clear_handlers() {
    for (const Entry& e : callbacks_) e.slot->clear_handler();
  }

 private:
  std::vector<Entry> callbacks_;

 protected:
  ~CallbackOwner() = default;
};

template <class Sig>
class Callback;

template <class R, class... A>
class Callback<R(A...)> final : public CallbackSlot {
 public:
  using Handler = std::function<R(A...)>;

  Callback(CallbackOwner& owner, const char* name, CallbackKind kind = CallbackKind::command)
      : owner_(owner), kind_(kind) {
    owner.add_callback(name, this);
  }
  template <class D = R>
    requires(!std::is_void_v<D>)
  Callback(CallbackOwner& owner, const char* name, CallbackKind kind, D default_result)
      : owner_(owner), kind_(kind), default_(std::move(default_result)) {
    owner.add_callback(name, this);
  }
  Callback(const Callback&) = delete;
  Callback& operator=(const Callback&) = delete;
  ~Callback() = default;

  // Installs the handler, releasing the previous one.
  void set(Handler handler) { handler_ = std::move(handler); }
  void clear() { handler_ = nullptr; }
  void clear_handler() override { clear(); }
  bool installed() const override { return static_cast<bool>(handler_); }

  CallbackKind kind() const { return kind_; }

  R invoke(A... args) {
    // The gate runs first: what it sends may pass through this very slot,
    // which must still hold its handler then.
    if (kind_ == CallbackKind::command) owner_.before_command();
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
  CallbackOwner& owner_;
  CallbackKind kind_;
  Handler handler_;
  bool running_ = false;
  [[no_unique_address]] std::conditional_t<std::is_void_v<R>, std::nullptr_t, R> default_{};
};

}  // namespace vantrel_ui
