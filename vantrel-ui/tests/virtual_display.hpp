#pragma once
// A virtual X display for tests that need a real window: the server picks a
// free number itself, so tests started side by side never race for one.

#include <sys/types.h>

#include <chrono>
#include <string>

namespace test_display {

class VirtualDisplay {
 public:
  // A screen of `size` ("WxH") pixels.
  explicit VirtualDisplay(const std::string& size = "1600x1000");
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& name() const { return name_; }  // ":N", empty when it failed

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Waits for a child to end within `timeout`; true when it did.
bool reap(pid_t pid, std::chrono::milliseconds timeout);

// Runs the test binary's tests in windows on a display of their own (the
// toolkit's X11 platform); 1 when no display could be started.
int run_tests_on_own_display(int argc, char** argv);

// Asks a child process to end, kills it when it has not within five seconds,
// and reaps it.
void end_child(pid_t pid);

}  // namespace test_display
