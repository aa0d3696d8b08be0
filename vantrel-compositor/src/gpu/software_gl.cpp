#include "vantrel_compositor/software_gl.hpp"

#include "vantrel_common/thread.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace vantrel_compositor::gpu {

namespace {
constexpr const char* kThreadsVariable = "LP_NUM_THREADS";
}  // namespace

std::optional<unsigned> software_gl_threads(unsigned processors) {
  if (processors < 3) return std::nullopt;
  return processors - std::max(1u, processors / 4);
}

void share_processors_with_software_gl() {
  if (std::getenv(kThreadsVariable)) return;
  const auto threads = software_gl_threads(vantrel_common::usable_processors());
  if (!threads) return;
  // Before any other thread of the program runs, so nothing reads the
  // environment while it changes.
  ::setenv(kThreadsVariable, std::to_string(*threads).c_str(), 0);
}

}  // namespace vantrel_compositor::gpu
