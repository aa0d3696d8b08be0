#pragma once
// Channels between threads, bounded and unbounded, with any number of senders
// and one receiver. The channel closes when the last sender is dropped (the
// receiver then drains what is left and sees the end) or when the receiver is
// dropped (sends then fail), or when a sender closes it for every sender
// (Sender::close).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace vantrel_common {

enum class SendError { Full, Disconnected };
enum class RecvError { Empty, Timeout, Disconnected };

namespace detail {
template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap) {}
  std::mutex mutex;
  std::condition_variable not_empty;
  std::condition_variable not_full;
  std::deque<T> queue;
  const std::size_t capacity;  // 0: unbounded
  std::size_t senders = 1;
  bool receiver_alive = true;
  bool closed = false;  // Sender::close: no sender is heard from any more

  bool ended() const { return senders == 0 || closed; }

  bool full() const { return capacity != 0 && queue.size() >= capacity; }
};
}  // namespace detail

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity);

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : s_(other.s_) {
    if (s_) {
      std::lock_guard lock(s_->mutex);
      ++s_->senders;
    }
  }
  Sender(Sender&& other) noexcept : s_(std::move(other.s_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(s_, other.s_);
    return *this;
  }
  ~Sender() { release(); }

  // Blocks while a bounded channel is full. False when the receiver is gone.
  bool send(T value) {
    std::unique_lock lock(s_->mutex);
    s_->not_full.wait(lock, [&] { return !s_->receiver_alive || s_->closed || !s_->full(); });
    if (!s_->receiver_alive || s_->closed) return false;
    s_->queue.push_back(std::move(value));
    lock.unlock();
    s_->not_empty.notify_one();
    return true;
  }

  // Never blocks; the value is dropped on failure.
  std::optional<SendError> try_send(T value) {
    std::unique_lock lock(s_->mutex);
    if (!s_->receiver_alive || s_->closed) return SendError::Disconnected;
    if (s_->full()) return SendError::Full;
    s_->queue.push_back(std::move(value));
    lock.unlock();
    s_->not_empty.notify_one();
    return std::nullopt;
  }

  bool is_connected() const {
    std::lock_guard lock(s_->mutex);
    return s_->receiver_alive && !s_->closed;
  }

  // Ends the channel for every sender at once, whoever else still holds a
  // copy: sending fails from now on, and the receiver sees the end once it has
  // taken what is queued (Drain) or at once (Discard, the queue is dropped).
  // How an owner stops its thread without first finding every copy.
  enum class Queued { Drain, Discard };
  void close(Queued queued = Queued::Drain) {
    if (!s_) return;  // moved from
    std::deque<T> dropped;
    {
      std::lock_guard lock(s_->mutex);
      s_->closed = true;
      if (queued == Queued::Discard) dropped.swap(s_->queue);
    }
    s_->not_empty.notify_all();
    s_->not_full.notify_all();
    // `dropped` goes here, outside the lock: a value's destructor may send.
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t);
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
  void release() {
    if (!s_) return;
    bool last;
    {
      std::lock_guard lock(s_->mutex);
      last = --s_->senders == 0;
    }
    if (last) s_->not_empty.notify_all();
    s_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    release();
    s_ = std::move(other.s_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // Blocks for the next value; nullopt once every sender is gone and the queue is empty.
  std::optional<T> recv() {
    std::unique_lock lock(s_->mutex);
    s_->not_empty.wait(lock, [&] { return !s_->queue.empty() || s_->ended(); });
    return pop(lock);
  }

  std::variant<T, RecvError> try_recv() {
    std::unique_lock lock(s_->mutex);
    if (auto v = pop(lock)) return std::move(*v);
    return s_->ended() ? RecvError::Disconnected : RecvError::Empty;
  }

  template <class Rep, class Period>
  std::variant<T, RecvError> recv_timeout(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(s_->mutex);
    s_->not_empty.wait_for(lock, timeout, [&] { return !s_->queue.empty() || s_->ended(); });
    if (auto v = pop(lock)) return std::move(*v);
    return s_->ended() ? RecvError::Disconnected : RecvError::Timeout;
  }

  std::size_t pending() const {
    std::lock_guard lock(s_->mutex);
    return s_->queue.size();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t);
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}

  std::optional<T> pop(std::unique_lock<std::mutex>& lock) {
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    const bool bounded = s_->capacity != 0;
    lock.unlock();
    if (bounded) s_->not_full.notify_one();
    return v;
  }
  void release() {
    if (!s_) return;
    {
      std::lock_guard lock(s_->mutex);
      s_->receiver_alive = false;
      s_->queue.clear();
    }
    s_->not_full.notify_all();
    s_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto s = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(s), Receiver<T>(s)};
}

// A channel that never blocks its senders.
template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded_channel() {
  return make_channel<T>(0);
}

// A channel holding at most `capacity` (at least 1) values; send blocks while full.
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity) {
  return make_channel<T>(capacity == 0 ? 1 : capacity);
}

}  // namespace vantrel_common
