#include "vantrel_ui/platform/end_requests.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vantrel_ui::platform {

namespace {

// Written by the handlers, which do nothing that is not safe in a signal
// handler: a byte into a pipe, alarm(2) and _exit(2).
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_first = 0;
volatile sig_atomic_t g_within = 0;

extern "C" void on_end_request(int sig) {
  if (g_first != 0) _exit(128 + g_first);
  const int saved = errno;
  g_first = sig;
  if (g_within > 0) alarm(static_cast<unsigned>(g_within));
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

// The time to answer the first request ran out.
extern "C" void on_end_deadline(int) { _exit(128 + (g_first != 0 ? g_first : SIGALRM)); }

}  // namespace

int catch_end_requests(std::chrono::seconds within) {
  if (g_pipe[0] >= 0) return g_pipe[0];
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return -1;
  }
  g_within = static_cast<sig_atomic_t>(within.count());
  struct sigaction deadline {};
  deadline.sa_handler = on_end_deadline;
  sigemptyset(&deadline.sa_mask);
  sigaction(SIGALRM, &deadline, nullptr);
  struct sigaction request {};
  request.sa_handler = on_end_request;
  sigemptyset(&request.sa_mask);
  // One request at a time: a second one waits until the first is noted.
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&request.sa_mask, sig);
  request.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    // A request the program was started to ignore (nohup, a background job)
    // stays ignored.
    struct sigaction was {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &request, nullptr);
  }
  return g_pipe[0];
}

void open_closed_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as the lower ones are open by now.
    // Not closed on exec: the programs this one starts get it too.
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null < 0 || null == fd) continue;
    dup2(null, fd);
    close(null);
  }
}

void ignore_broken_pipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

std::optional<std::string> take_end_request() {
  if (g_pipe[0] < 0) return std::nullopt;
  unsigned char byte = 0;
  if (read(g_pipe[0], &byte, 1) != 1) return std::nullopt;
  switch (byte) {
    case SIGTERM: return std::string("SIGTERM");
    case SIGHUP: return std::string("SIGHUP");
    case SIGINT: return std::string("SIGINT");
    default: return "signal " + std::to_string(byte);
  }
}

}  // namespace vantrel_ui::platform
