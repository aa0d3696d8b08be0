// The system's requests to end the program: noted for the UI loop, ended at
// once by a second one or when the first is not answered in time. Each case
// runs in a child process of its own, since the catching is for the whole
// process's life.

#include "vantrel_ui/platform/end_requests.hpp"

#include "vantrel_common/log.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>
#include <algorithm>

namespace vantrel_ui::platform {
namespace {

using namespace std::chrono_literals;

bool readable(int fd, int within_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, within_ms) == 1;
}

class EndRequestsDeath : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// In the child: as a launcher starts the program, whatever the test runner
// was started to ignore (a background job ignores SIGINT, nohup SIGHUP).
void requests_as_a_launcher_leaves_them() {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) signal(sig, SIG_DFL);
}

// In the child: the first request `sig` is noted and read back as `name`,
// then a second request ends the process.
[[noreturn]] void noted_then_ended(int sig, const char* name) {
  requests_as_a_launcher_leaves_them();
  const int fd = catch_end_requests(30s);
  if (fd < 0) std::_Exit(2);
  if (take_end_request()) std::_Exit(3);  // nothing before a request
  raise(sig);
  if (!readable(fd, 1000)) std::_Exit(4);
  if (take_end_request() != name) std::_Exit(5);
  raise(SIGTERM);
  std::_Exit(6);  // the second request did not end the process
}

[[noreturn]] void left_unanswered() {
  requests_as_a_launcher_leaves_them();
  catch_end_requests(1s);
  raise(SIGTERM);
  std::this_thread::sleep_for(5s);
  std::_Exit(0);
}

[[noreturn]] void started_ignoring_the_terminal() {
  requests_as_a_launcher_leaves_them();
  signal(SIGHUP, SIG_IGN);
  const int fd = catch_end_requests(30s);
  raise(SIGHUP);
  if (readable(fd, 200)) std::_Exit(2);
  raise(SIGINT);
  if (take_end_request() != "SIGINT") std::_Exit(3);
  std::_Exit(0);
}

// In the child: the output goes into a pipe whose reader has gone, as it
// does when the launcher or log viewer the program was started under
// closes; the log writer writes into it line after line, and so does a
// plain write, which fails with EPIPE.
[[noreturn]] void writing_into_a_closed_pipe() {
  // As a launcher starts the program, whatever the test runner ignores.
  signal(SIGPIPE, SIG_DFL);
  ignore_broken_pipes();
  int ends[2];
  if (pipe(ends) != 0) std::_Exit(2);
  close(ends[0]);
  if (dup2(ends[1], STDOUT_FILENO) < 0) std::_Exit(3);
  vantrel_common::log::install({});
  for (int i = 0; i < 100; ++i) VLOG_INFO("vantrel_ui", "a line nobody reads", {"line", i});
  const char byte = 'x';
  if (write(STDOUT_FILENO, &byte, 1) != -1 || errno != EPIPE) std::_Exit(4);
  std::_Exit(0);
}

// In the child: started with the standard descriptors in `closed` closed,
// the program gives each /dev/null, and the next file it opens takes a
// number of its own; the open ones are left as they were.
[[noreturn]] void started_without(std::vector<int> closed) {
  struct stat null {};
  if (stat("/dev/null", &null) != 0) std::_Exit(2);
  int ends[2];
  if (pipe(ends) != 0 || dup2(ends[1], STDERR_FILENO) < 0) std::_Exit(3);
  for (int fd : closed) close(fd);
  open_closed_standard_streams();
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) std::_Exit(10 + fd);
    const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
    if (was_closed && (!S_ISCHR(st.st_mode) || st.st_rdev != null.st_rdev)) std::_Exit(20 + fd);
    if (!was_closed && fd == STDERR_FILENO && !S_ISFIFO(st.st_mode)) std::_Exit(30);
    if ((fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0) std::_Exit(40 + fd);
  }
  const int next = open("/dev/null", O_RDONLY);
  if (next <= STDERR_FILENO) std::_Exit(5);
  std::_Exit(0);
}

TEST_F(EndRequestsDeath, AClosedStandardDescriptorIsGivenDevNull) {
  const std::vector<std::vector<int>> cases{{1}, {0}, {2}, {0, 1, 2}, {1, 2}, {}};
  for (const auto& closed : cases) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    EXPECT_EXIT(started_without(closed), ::testing::ExitedWithCode(0), "");
  }
}

// A reader that goes away ends nothing: the log writer and every other write
// go on failing, and the program goes on.
TEST_F(EndRequestsDeath, AClosedPipeDoesNotEndTheProgram) {
  EXPECT_EXIT(writing_into_a_closed_pipe(), ::testing::ExitedWithCode(0), "");
}

// The first request is only noted: the program goes on and reads which one
// it was. A second one ends it at once, with the first one's status.
TEST_F(EndRequestsDeath, TheFirstIsNotedTheSecondEndsAtOnce) {
  const std::pair<int, const char*> requests[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
  for (const auto& [sig, name] : requests) {
    SCOPED_TRACE(name);
    EXPECT_EXIT(noted_then_ended(sig, name), ::testing::ExitedWithCode(128 + sig), "");
  }
}

// A first request left unanswered ends the process once its time is up.
TEST_F(EndRequestsDeath, AnUnansweredRequestEndsTheProcessInTime) {
  EXPECT_EXIT(left_unanswered(), ::testing::ExitedWithCode(128 + SIGTERM), "");
}

// Started to ignore the terminal's closing (nohup), the program keeps
// ignoring it; the other requests are still caught.
TEST_F(EndRequestsDeath, ARequestTheProgramWasStartedToIgnoreStaysIgnored) {
  EXPECT_EXIT(started_ignoring_the_terminal(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vantrel_ui::platform
