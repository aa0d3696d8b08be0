#pragma once
// Named threads. The operating system keeps at most 15 bytes of a thread's name
// on Linux; the full name is kept for the log and for current_thread_name().

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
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

// The processors this process may run on: fewer than the machine has under a
// container's or `taskset`'s limit; at least 1.
unsigned usable_processors();

// Starts a thread that names itself before running `fn`.
template <class Fn>
std::thread spawn_named(std::string name, Fn&& fn) {
  return std::thread([name = std::move(name), fn = std::forward<Fn>(fn)]() mutable {
    set_current_thread_name(name);
    fn();
  });
}

// Threads of short background jobs (a folder's size, a connection test, the
// font list) that their owner waits for before what they use is freed: no
// job is left running into the program's end. Any thread may start a job;
// join_all and the destructor wait for every job still running, and no job
// starts once join_all has begun. Finished jobs' threads are joined as the
// next one starts.
class JobThreads {
 public:
  JobThreads() = default;
  ~JobThreads() { join_all(); }
  JobThreads(const JobThreads&) = delete;
  JobThreads& operator=(const JobThreads&) = delete;

  // Runs `fn` on a thread named `name`; false (and `fn` never runs) when no
  // thread could be started or the jobs are being joined.
  bool start(std::string name, std::function<void()> fn);
  // Waits for every job; later starts are refused.
  void join_all();

 private:
  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::list<Job> jobs_;
  bool joining_ = false;
};

}  // namespace vantrel_common
