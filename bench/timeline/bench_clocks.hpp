#pragma once
// The clocks both timeline benchmarks read, in ms: the UI thread's CPU time
// (readable from any thread once `ui_clock` is set from the UI thread: what
// it spends itself, not the time it waits for the processor on a busy
// machine), every thread's CPU time, and the time on the wall.

#include <time.h>

#include <chrono>

namespace timeline_bench {

inline double clock_ms(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}
inline clockid_t ui_clock;
inline double thread_ms() { return clock_ms(ui_clock); }
inline double process_ms() { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }
inline double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace timeline_bench
