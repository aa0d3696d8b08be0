#pragma once
// Named threads. The operating system keeps at most 15 bytes of a thread's name
// on Linux; the full name is kept for the log and for current_thread_name().

#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace vantrel_common {

// The name truncated to what the operating system keeps (15 bytes, never
// cutting a UTF-8 sequence in half).
std::string os_thread_name(std::string_view name);

// Names the calling thread.
void set_current_thread_name(std::string_view name);

// The full name given to the calling thread, or "" when it has none.
const std::string& current_thread_name();

// Starts a thread that names itself before running `fn`.
template <class Fn>
std::thread spawn_named(std::string name, Fn&& fn) {
  return std::thread([name = std::move(name), fn = std::forward<Fn>(fn)]() mutable {
    set_current_thread_name(name);
    fn();
  });
}

}  // namespace vantrel_common
