/*
 * Sizes, names and tracks threads. JobThreads keeps each running job in a list under one mutex:
 * start adds to it and clears out finished jobs, and join_all empties it and turns later starts
 * away.
 */
#include "vantrel_common/thread.hpp"

#include <pthread.h>
#include <sched.h>

#include <system_error>

namespace vantrel_common {
namespace {
thread_local std::string t_name;
constexpr std::size_t kOsNameLimit = 15;
}  // namespace

// The smaller of the hardware count and the affinity mask: 16 processors with 4 allowed gives 4. A
// count of 0 means unknown, and the result is at least 1.
unsigned usable_processors() {
  unsigned n = std::thread::hardware_concurrency();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const auto allowed = static_cast<unsigned>(CPU_COUNT(&set));
    if (allowed > 0 && (n == 0 || allowed < n)) n = allowed;
  }
  return n > 0 ? n : 1;
}

std::string os_thread_name(std::string_view name) {
  if (name.size() <= kOsNameLimit) return std::string(name);
  // If bytes 14 and 15 form one character, byte 15 is a continuation byte, so the cut moves to 14
  // and drops the character whole.
  std::size_t cut = kOsNameLimit;
  // Step back over UTF-8 continuation bytes so a character is never split.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
}

void set_current_thread_name(std::string_view name) {
  // Keeps the full name, as Linux refuses more than 15 bytes.
  t_name.assign(name);
  pthread_setname_np(pthread_self(), os_thread_name(name).c_str());
}

const std::string& current_thread_name() { return t_name; }

bool JobThreads::start(std::string name, std::function<void()> fn) {
  std::list<Job> finished;
  std::lock_guard lock(mutex_);
  if (joining_) return false;
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    auto next = std::next(it);
    // Splicing unlinks the node, hence next is taken first.
    if (it->done->load()) finished.splice(finished.end(), jobs_, it);
    it = next;
  }
  for (Job& job : finished) job.thread.join();  // each has returned from its job already
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread = spawn_named(std::move(name), [fn = std::move(fn), done]() mutable {
      fn();
      fn = nullptr;  // what the job holds goes before the thread counts as done
      done->store(true);
    });
    jobs_.push_back(Job{std::move(thread), std::move(done)});
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void JobThreads::join_all() {
  std::list<Job> jobs;
  {
    std::lock_guard lock(mutex_);
    // Set under the same lock as the swap, so no job can slip in unjoined. The joins run unlocked,
    // so a job calling start meanwhile gets false instead of a deadlock.
    joining_ = true;
    jobs.swap(jobs_);
  }
  for (Job& job : jobs) {
    if (job.thread.joinable()) job.thread.join();
  }
}

}  // namespace vantrel_common
