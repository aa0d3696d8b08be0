/*
 * Starts an Xvfb server as a child process, reads the display number it chose from a pipe, and
 * runs the GoogleTest suite against that display. A failed start shows only as an empty name,
 * which the runner turns into exit code 1. The destructor ends the server through the same
 * terminate, wait and kill steps that other tests can call.
 */
#include "virtual_display.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace test_display {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool reap(pid_t pid, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (Clock::now() < end) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // An error from waitpid, such as no such child, also counts as ended.
    if (r == pid || r < 0) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

void end_child(pid_t pid) {
  // To kill(), 0 and -1 mean whole groups of processes, not one child.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (!reap(pid, 5s)) {
    ::kill(pid, SIGKILL);
    reap(pid, 5s);
  }
}

VirtualDisplay::VirtualDisplay(const std::string& size) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // The server writes the number it took to the pipe.
  std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size + "x24",
                                "-nolisten", "tcp"};
  std::vector<char*> c;
  for (auto& a : args) c.push_back(a.data());
  c.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Nothing of the server's is written to the test's output: a server left
  // holding that pipe would keep ctest waiting after the test has ended.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, c.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, read() reports end of file if the server exits early.
  close(fds[1]);
  std::string number;
  const auto end = Clock::now() + 20s;
  while (pid_ > 0 && Clock::now() < end) {
    pollfd p{fds[0], POLLIN, 0};
    // Waiting in 200 ms slices lets the loop recheck its 20 s deadline.
    if (poll(&p, 1, 200) <= 0) continue;
    char ch;
    if (read(fds[0], &ch, 1) != 1) break;
    // Only the newline completes the number: '9', '7', '\n' gives ":97".
    if (ch == '\n') {
      name_ = ":" + number;
      break;
    }
    number += ch;
  }
  close(fds[0]);
}

VirtualDisplay::~VirtualDisplay() { end_child(pid_); }

int run_tests_on_own_display(int argc, char** argv) {
  VirtualDisplay display;
  if (display.name().empty()) {
    std::fprintf(stderr, "no virtual display (is Xvfb installed? run scripts/setup.sh)\n");
    return 1;
  }
  ::setenv("DISPLAY", display.name().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace test_display
