#include "vantrel_compositor/software_gl.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace vantrel_compositor::gpu;

namespace {
// The variable as the test found it, put back at the end.
struct SavedThreads {
  std::optional<std::string> old;
  SavedThreads() {
    if (const char* v = std::getenv("LP_NUM_THREADS")) old = v;
  }
  ~SavedThreads() {
    if (old) ::setenv("LP_NUM_THREADS", old->c_str(), 1);
    else ::unsetenv("LP_NUM_THREADS");
  }
};
}  // namespace

TEST(SoftwareGl, ThreadsLeaveProcessorsToTheProgram) {
  struct Case {
    unsigned processors;
    std::optional<unsigned> threads;
  };
  const Case cases[] = {
      // Unknown, or too few to spare one: the rasterizer's own choice.
      {0, std::nullopt}, {1, std::nullopt}, {2, std::nullopt},
      {3, 2u}, {4, 3u}, {6, 5u}, {8, 6u}, {16, 12u}, {64, 48u},
  };
  for (const auto& c : cases) EXPECT_EQ(software_gl_threads(c.processors), c.threads) << c.processors;
}

TEST(SoftwareGl, SetsTheCountFromTheProcessorsItMayUseOnlyWhenTheUserHasNot) {
  SavedThreads saved;
  ::unsetenv("LP_NUM_THREADS");
  // Held to four processors (or all it has, if fewer), as `taskset` or a
  // container would: the count follows those, not the machine's.
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  cpu_set_t held;
  CPU_ZERO(&held);
  unsigned kept = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < 4; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &held);
      ++kept;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof(held), &held), 0);
  share_processors_with_software_gl();
  ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
  const auto expected = software_gl_threads(kept);
  const char* set = std::getenv("LP_NUM_THREADS");
  if (expected) {
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(std::string(set), std::to_string(*expected));
  } else {
    EXPECT_EQ(set, nullptr);
  }
  // A count the user chose stays.
  ::setenv("LP_NUM_THREADS", "1", 1);
  share_processors_with_software_gl();
  EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "1");
}
