#include "vantrel_compositor/software_gl.hpp"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace vantrel_compositor::gpu {

namespace {
constexpr const char* kThreadsVariable = "LP_NUM_THREADS";

// The processors this process may run on: fewer than the machine has under a
// container's or `taskset`'s limit.
unsigned usable_processors() {
  unsigned n = std::thread::hardware_concurrency();
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const auto allowed = static_cast<unsigned>(CPU_COUNT(&set));
    if (allowed > 0 && (n == 0 || allowed < n)) n = allowed;
  }
  return n;
}
}  // namespace

std::optional<unsigned> software_gl_threads(unsigned processors) {
  if (processors < 3) return std::nullopt;
  return processors - std::max(1u, processors / 4);
}

void share_processors_with_software_gl() {
  if (std::getenv(kThreadsVariable)) return;
  const auto threads = software_gl_threads(usable_processors());
  if (!threads) return;
  // Before any other thread of the program runs, so nothing reads the
  // environment while it changes.
  ::setenv(kThreadsVariable, std::to_string(*threads).c_str(), 0);
}

}  // namespace vantrel_compositor::gpu
