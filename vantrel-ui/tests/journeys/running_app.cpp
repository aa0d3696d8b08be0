/*
 * Launches a program under a virtual display and drives it over a local stream socket, one line of
 * JSON per request and per reply. spawn() prepares the socket, environment and output, and from
 * then on pid_ stands for the live run. Whether running() or wait_end() reaps the process, its raw
 * status goes to ended(), which clears pid_ and judges the run. The reading, acting and waiting
 * methods are built on call(), while ok() turns a reply into a bool and keeps its error in why_
 * for diagnostics(). Replies are matched to requests by order alone, so requests must be made one
 * at a time.
 */
#include "running_app.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

// POSIX leaves this declaration to the program. run_command() passes it on, so its commands see
// the runner's environment; spawn() builds a separate one.
extern char** environ;

namespace journeys {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings of `args`, so `args` must outlive the result and not change
// while it is in use. The closing null is how the spawn calls find the end of the array.
std::vector<char*> c_args(std::vector<std::string>& args) {
  std::vector<char*> out;
  for (auto& a : args) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

std::string tail_of(const fs::path& file, std::size_t lines) {
  std::ifstream in(file);
  std::vector<std::string> all;
  for (std::string l; std::getline(in, l);) all.push_back(l);
  std::string out;
  // The sizes are unsigned, so the comparison comes before the subtraction: 50 lines with `lines`
  // 40 start at index 10, and 12 lines start at 0 instead of wrapping round.
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += all[i] + "\n";
  return out;
}

// A log that does not exist yet counts as 0 bytes, so the first run's output is searched from the
// beginning of the file.
std::uintmax_t size_of(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  return ec ? 0 : size;
}

}  // namespace

fs::path program_path() { return VANTREL_PROGRAM; }

std::string sanitizer_report(const fs::path& log, std::uintmax_t from) {
  // AddressSanitizer's and LeakSanitizer's errors, ThreadSanitizer's
  // warnings, UndefinedBehaviorSanitizer's runtime errors, and the summary
  // each of them ends with.
  static const std::regex report(R"((ERROR|WARNING): [A-Za-z]*Sanitizer|: runtime error: |SUMMARY: [A-Za-z]*Sanitizer)");
  constexpr int kLines = 80;
  std::ifstream in(log, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::string out;
  int taken = 0;
  for (std::string line; taken < kLines && std::getline(in, line);) {
    if (taken == 0 && !std::regex_search(line, report)) continue;
    out += line + "\n";
    ++taken;
  }
  return out;
}

// Only standard output is captured; the command's errors go where the runner's own go. `status`
// becomes -1 when the command cannot be started or is ended by a signal, and stays as the caller
// set it when no pipe can be made.
std::string run_command(const std::vector<std::string>& argv, int* status) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // A command that tries to read input meets its end at once instead of waiting on the runner's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> args = argv;
  auto c = c_args(args);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, c[0], &actions, nullptr, c.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // This side's writing end must be closed before the reading loop: while it is open, read() would
  // never report the end of the output.
  close(out[1]);
  std::string text;
  if (rc == 0) {
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int st = -1;
  // The wait comes after the pipe has been read to its end. The other way round, a command with
  // more output than the pipe holds would block on writing while this side waits for it to exit.
  if (rc == 0) waitpid(pid, &st, 0);
  if (status) *status = rc == 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return text;
}

// ---- The program ------------------------------------------------------------------

RunningApp::RunningApp(const VirtualDisplay& display, fs::path home) : display_(display), home_(std::move(home)) {
  // Opening the log with O_CREAT makes the file but not its folder, so the home has to be there
  // before the first start.
  fs::create_directories(home_);
}

RunningApp::~RunningApp() {
  // The run is ended first, with the connection and the output pipe still open: a program that
  // writes while it shuts down would otherwise meet a broken pipe, and its status is still to be
  // judged.
  finish();
  close_output();
  if (conn_ >= 0) close(conn_);
  if (listener_ >= 0) close(listener_);
  // With `ec`, a folder that cannot be removed is passed over instead of throwing out of the
  // destructor.
  std::error_code ec;
  if (!socket_dir_.empty()) fs::remove_all(socket_dir_, ec);
}

// Can be called repeatedly, and without a pipe. Resetting `drained_` clears what a stalled run
// left behind.
void RunningApp::close_output() {
  if (output_ >= 0) close(output_);
  output_ = -1;
  drained_ = true;
}

// FIONREAD counts the bytes without taking them. With Output::Pipe the next call() drains the
// pipe, so a count is to be read before further requests; with no pipe it is 0.
std::size_t RunningApp::output_waiting() const {
  int waiting = 0;
  if (output_ < 0 || ioctl(output_, FIONREAD, &waiting) != 0) return 0;
  return static_cast<std::size_t>(waiting);
}

// Returns none both when the time runs out and when waitpid() fails. The status is looked at
// before the clock, so even a zero timeout checks once. A returned status means the process is
// reaped, and the caller must hand it to ended().
std::optional<int> RunningApp::wait_end(std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) return status;
    if (r < 0) return std::nullopt;
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

void RunningApp::ended(int status, bool killed) {
  // The process is already reaped and the system may give its number to another, so no later
  // kill() or waitpid() may use it.
  pid_ = -1;
  exit_status_ = status;
  // An expectation holds for one run: it is taken here and falls back to 0 for the next start.
  const int expected = std::exchange(expected_status_, 0);
  const fs::path log = home_ / "vantrel.log";
  // A death by signal is compared in its encoded form: a run expected to die of SIGTERM (15) needs
  // 1015, and the message takes the 1000 off again to print "signal 15".
  if (!killed && exit_status() != expected) {
    ADD_FAILURE() << "the program ended with " << (exit_status() >= 1000 ? "signal " : "status ")
                  << (exit_status() >= 1000 ? exit_status() - 1000 : exit_status()) << " where status " << expected
                  << " was expected\nprogram log (end):\n"
                  << tail_of(log, 40);
  }
  if (const std::string report = sanitizer_report(log, log_from_); !report.empty()) {
    ADD_FAILURE() << "a sanitizer reported in the program's run:\n" << report;
  }
  // Moves past what was just searched, so the same report is not raised a second time.
  log_from_ = size_of(log);
}

void RunningApp::finish() {
  // running() may find that the program has already ended; it has then judged the run itself and
  // nothing is left to do here.
  if (pid_ <= 0 || !running()) return;
  // As the system ends it (a logout): the program keeps the work and ends
  // within its own deadline, well inside this one.
  constexpr auto kEndWithin = 30s;
  ::kill(pid_, SIGTERM);
  if (const auto status = wait_end(kEndWithin)) {
    ended(*status, false);
    return;
  }
  ADD_FAILURE() << "the program did not end within " << kEndWithin.count() << " s of SIGTERM";
  ::kill(pid_, SIGKILL);
  // `killed` keeps the forced end from adding a status failure to the one above, so the 0 used
  // when even this wait brings no status is not compared with anything.
  ended(wait_end(30s).value_or(0), true);
}

bool RunningApp::start(bool into_a_pipe) { return spawn(into_a_pipe ? Output::Pipe : Output::Log, true); }

bool RunningApp::start_with(Output output) { return spawn(output, true); }

bool RunningApp::start_undriven(bool into_a_pipe) { return spawn(into_a_pipe ? Output::Pipe : Output::Log, false); }

// The driver's socket listens before the program is started, so the program cannot try to connect
// too early. The previous run must have ended, since `pid_` is overwritten.
bool RunningApp::spawn(Output output, bool driven) {
  if (display_.name().empty()) {
    why_ = "no virtual display";
    return false;
  }
  ++starts_;
  // Bytes left from an earlier run would otherwise be read as the answer to this run's first
  // request.
  buffer_.clear();
  exit_status_.reset();
  // The log is only appended to, so its size now marks where this run's output begins.
  log_from_ = size_of(home_ / "vantrel.log");
  // A local socket's address holds little more than a hundred bytes: the
  // socket lives in a short folder of its own, whatever the journey's name
  // makes of the home's path.
  if (driven && socket_dir_.empty()) {
    // mkdtemp() writes the chosen name over the X's in place, which is why the string is not
    // const. Later starts reuse the folder, with sockets driver-1.sock, driver-2.sock and so on.
    std::string dir = "/tmp/vantrel-driver-XXXXXX";
    if (!mkdtemp(dir.data())) {
      why_ = "cannot make a folder for the driver's socket: " + std::string(std::strerror(errno));
      return false;
    }
    socket_dir_ = dir;
  }
  const fs::path socket_path = socket_dir_ / ("driver-" + std::to_string(starts_) + ".sock");
  if (driven) {
    sockaddr_un addr{};
    // The terminating null needs a byte too, hence `>=`: with Linux's 108-byte field, a path of
    // 107 bytes passes and one of 108 is refused.
    if (socket_path.native().size() >= sizeof addr.sun_path) {
      why_ = "the driver's socket path " + socket_path.string() + " is " + std::to_string(socket_path.native().size()) +
             " bytes, longer than the " + std::to_string(sizeof addr.sun_path - 1) + " a local socket address holds";
      return false;
    }
    // bind() fails on a path that already exists, even when nobody listens there.
    fs::remove(socket_path);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.native().size() + 1);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 1) != 0) {
      why_ = "cannot listen on " + socket_path.string() + ": " + std::strerror(errno);
      if (listener_ >= 0) close(listener_);
      listener_ = -1;
      return false;
    }
  }

  const fs::path runtime = home_ / "runtime";
  fs::create_directories(runtime);
  // The XDG rules want the runtime folder open to its owner alone, whatever the umask made of it.
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  // This is the program's whole environment, not an addition to the runner's: a variable of the
  // runner's reaches the program only when it is copied here.
  std::vector<std::string> env{
      "HOME=" + home_.string(),
      "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
      "XDG_CACHE_HOME=" + (home_ / ".cache").string(),
      "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
      "XDG_RUNTIME_DIR=" + runtime.string(),
      "DISPLAY=" + display_.name(),
      "QT_QPA_PLATFORM=xcb",
      // No sound card is needed, nor a desktop's dialogs or session bus.
      "SDL_AUDIODRIVER=dummy",
      "DBUS_SESSION_BUS_ADDRESS=disabled:",
      "LANG=C.UTF-8",
      "NO_COLOR=1",
      "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
  };
  // A sanitizer build's settings reach the program it checks.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  std::vector<std::string> args{program_path().string()};
  if (driven) args.insert(args.end(), {"--test-driver", socket_path.string()});
  // Both arrays point into `env` and `args`, so nothing may be added to either from here to
  // posix_spawn().
  auto c_env = c_args(env);
  auto c_argv = c_args(args);
  const fs::path log = home_ / "vantrel.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int pipe_ends[2] = {-1, -1};
  // A restart must let go of the previous run's reading end before `output_` takes a new one.
  close_output();
  const bool into_a_pipe = output == Output::Pipe || output == Output::StalledPipe;
  // Both ends close on exec, so the program keeps only the copy that dup2 makes as its descriptor
  // 1. If the pipe cannot be made, the output goes to the log.
  if (into_a_pipe && pipe2(pipe_ends, O_CLOEXEC) == 0) {
    // Read without blocking: what the program writes is drained and dropped,
    // or, stalled, held in the smallest pipe there is and never read.
    if (output == Output::StalledPipe) fcntl(pipe_ends[1], F_SETPIPE_SZ, 4096);
    // Lets drain_output() stop at an empty pipe instead of waiting for more. Only the reading end
    // is changed; the program's own writes still block when the pipe is full.
    fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    output_ = pipe_ends[0];
    drained_ = output == Output::Pipe;
    // File actions run in the order they are added: descriptor 1 must already be the pipe when 2
    // is copied from it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else if (output == Output::Closed) {
    // The errors open the log themselves, as there will be no descriptor 1 to copy.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // A broken pipe ends a process by default, as one a desktop's launcher
  // starts; the test runner may have started this one ignoring it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t by_default;
  sigemptyset(&by_default);
  sigaddset(&by_default, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &by_default);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // The error comes back as the result, not in errno, and `pid_` then holds nothing usable, so it
  // is reset below.
  const int rc = posix_spawn(&pid_, c_argv[0], &actions, &attributes, c_argv.data(), c_env.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // Leaves the program's side as the only writer, so the pipe breaks or ends with the program and
  // not with this process.
  if (pipe_ends[1] >= 0) close(pipe_ends[1]);
  if (rc != 0) {
    pid_ = -1;
    why_ = "cannot start " + args[0];
    return false;
  }
  if (!driven) return true;
  const auto end = Clock::now() + 60s;
  while (Clock::now() < end) {
    pollfd p{listener_, POLLIN, 0};
    // Waiting in slices of 100 ms lets the loop notice a program that dies during start-up,
    // instead of sitting out the full minute.
    if (poll(&p, 1, 100) > 0) {
      conn_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      break;
    }
    if (!running()) break;
  }
  // One connection is taken per start; the next driven start listens on a new path.
  close(listener_);
  listener_ = -1;
  if (conn_ < 0) {
    why_ = "the program's driver did not connect to " + socket_path.string();
    // The program says why it could not, as its last words.
    if (!running()) why_ += "; the program ended (status " + std::to_string(exit_status()) + "): " + tail_of(log, 5);
    return false;
  }
  // The window is shown once start-up has run every step.
  return wait_for([&] { return shown("home_page") || shown("editor_shell"); }, 60s);
}

// More than a question: when the program has ended, this reaps it and judges the run, so a test
// failure can be raised from here or from anything that polls it, such as wait_for().
bool RunningApp::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    ended(status, false);
    return false;
  }
  return true;
}

int RunningApp::exit_status() const {
  if (!exit_status_) return -1;
  if (WIFEXITED(*exit_status_)) return WEXITSTATUS(*exit_status_);
  // Exit codes stop at 255, so adding 1000 keeps signals apart from them: exit(9) gives 9 and
  // SIGKILL gives 1009.
  return WIFSIGNALED(*exit_status_) ? 1000 + WTERMSIG(*exit_status_) : -1;
}

void RunningApp::kill_now(int signal) {
  if (pid_ <= 0 || !running()) return;
  ::kill(pid_, signal);
  if (const auto status = wait_end(30s)) {
    // Only SIGKILL excuses the status. After another signal, the end is compared with the expected
    // status like an ordinary one.
    ended(*status, signal == SIGKILL);
  } else {
    ADD_FAILURE() << "the program did not end within 30 s of signal " << signal;
    ::kill(pid_, SIGKILL);
    ended(wait_end(30s).value_or(0), true);
  }
  // Later requests then fail at once with "not connected".
  if (conn_ >= 0) close(conn_);
  conn_ = -1;
}

// One read may bring part of a line or more than one. With `{"a":1}`, a newline and `{"b` in the
// buffer, the first object is returned and `{"b` waits for the rest. The deadline covers the whole
// line, not each read.
bool RunningApp::read_line(std::string& line, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{conn_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[65536];
    const ssize_t n = read(conn_, buf, sizeof buf);
    if (n <= 0) return false;
    buffer_.append(buf, static_cast<std::size_t>(n));
  }
}

// Reads until the pipe is empty or at its end. It runs before each request, which keeps a
// talkative program from blocking on a full pipe; a stalled pipe is left untouched.
void RunningApp::drain_output() {
  char buf[65536];
  while (drained_ && output_ >= 0 && read(output_, buf, sizeof buf) > 0) {
  }
}

// Failures come back as ordinary replies with "ok" false, never as a parse exception, so callers
// read fields through value() with a default.
json RunningApp::call(json request) {
  drain_output();
  if (conn_ < 0) return {{"ok", false}, {"error", "not connected"}};
  // dump() without indentation escapes line breaks inside strings, so the newline added here is
  // the only one and marks the end of the request.
  const std::string line = request.dump() + "\n";
  if (write(conn_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    return {{"ok", false}, {"error", "the program is gone"}};
  }
  std::string reply;
  if (!read_line(reply, 60s)) return {{"ok", false}, {"error", "no reply to " + request.dump()}};
  json parsed = json::parse(reply, nullptr, false);
  if (parsed.is_discarded()) return {{"ok", false}, {"error", "bad reply"}};
  return parsed;
}

// A success leaves `why_` alone, so diagnostics() can still show an error from before later
// requests that worked.
bool RunningApp::ok(json reply) {
  if (reply.value("ok", false)) return true;
  why_ = reply.value("error", std::string("?"));
  return false;
}

// ---- Reading -----------------------------------------------------------------------

bool RunningApp::shown(const std::string& path) {
  // Does not go through ok(): polling for an item that is not there yet must not overwrite the
  // last real error.
  const json r = call({{"op", "item"}, {"path", path}});
  return r.value("ok", false) && r.value("found", false);
}

// An item that is not found and one with no text both give "", so waiting for an empty text does
// not prove that the item is shown.
std::string RunningApp::text(const std::string& path) {
  const json r = call({{"op", "item"}, {"path", path}});
  return r.value("found", false) ? r.value("text", std::string()) : std::string();
}

json RunningApp::prop(const std::string& path, const std::string& name) {
  const json r = call({{"op", "item"}, {"path", path}, {"props", {name}}});
  if (!r.value("found", false)) return nullptr;
  return r["props"][name];
}

Rect RunningApp::rect(const std::string& path) {
  const json r = call({{"op", "item"}, {"path", path}});
  // The zero width of an empty Rect is how drag() tells that an item is not shown.
  if (!r.value("found", false)) return {};
  return {r["x"].get<double>(), r["y"].get<double>(), r["w"].get<double>(), r["h"].get<double>()};
}

json RunningApp::global(const std::string& global, const std::string& name) {
  const json r = call({{"op", "global"}, {"name", global}, {"props", {name}}});
  // Unlike prop(), a failure here is recorded in `why_`.
  if (!ok(r)) return nullptr;
  return r["props"][name];
}

Colour RunningApp::colour(const std::string& path, std::vector<double> area) {
  json request{{"op", "colour"}, {"path", path}};
  if (area.size() == 4) request["rect"] = area;
  const json r = call(request);
  // Negative parts mark a failed request, so that it is not mistaken for black.
  if (!ok(r)) return {-1, -1, -1};
  return {r["r"].get<double>(), r["g"].get<double>(), r["b"].get<double>()};
}

json RunningApp::widgets() { return call({{"op", "widgets"}}).value("widgets", json::array()); }

// Takes the first message box listed. A box without text looks the same as no box, so
// wait_message() goes on waiting for it.
std::string RunningApp::message_text() {
  for (const auto& w : widgets()) {
    if (w.value("class", "") == "QMessageBox") return w.value("text", "");
  }
  return {};
}

// ---- Acting ------------------------------------------------------------------------

namespace {
json with_at(json request, const std::vector<double>& at) {
  // Anything but two numbers counts as "no place given" and is left out of the request.
  if (at.size() == 2) request["at"] = at;
  return request;
}
}  // namespace

bool RunningApp::click(const std::string& path, std::vector<double> at, const std::string& button,
                       std::vector<std::string> mods) {
  return ok(call(with_at({{"op", "mouse"}, {"kind", "click"}, {"path", path}, {"button", button}, {"mods", mods}}, at)));
}

bool RunningApp::double_click(const std::string& path, std::vector<double> at) {
  return ok(call(with_at({{"op", "mouse"}, {"kind", "double"}, {"path", path}}, at)));
}

bool RunningApp::drag(const std::string& from, std::vector<double> from_at, const std::string& to,
                      std::vector<double> to_at, const std::string& button, int steps) {
  // The target's place is read before the press: what the press changes
  // (a ghost, an overlay) must not move it.
  const Rect a = rect(from);
  const Rect b = rect(to);
  if (a.w <= 0 || b.w <= 0) {
    why_ = "drag: an end is not shown";
    return false;
  }
  // Fractions become positions, the middle by default: an item at x 100, 40 wide, gives 110 for
  // 0.25 and 120 when no place is given.
  const double ax = a.x + a.w * (from_at.size() == 2 ? from_at[0] : 0.5);
  const double ay = a.y + a.h * (from_at.size() == 2 ? from_at[1] : 0.5);
  const double bx = b.x + b.w * (to_at.size() == 2 ? to_at[0] : 0.5);
  const double by = b.y + b.h * (to_at.size() == 2 ? to_at[1] : 0.5);
  auto point = [](double x, double y) { return json{{"op", "mouse"}, {"pos", {x, y}}}; };
  json press = point(ax, ay);
  press["kind"] = "press";
  press["button"] = button;
  if (!ok(call(press))) return false;
  for (int i = 1; i <= steps; ++i) {
    // Counting from 1 makes the first move leave the pressed point and the last land exactly on
    // the target: from 120 to 200 in 8 steps goes 130, 140 and so on to 200.
    json move = point(ax + (bx - ax) * i / steps, ay + (by - ay) * i / steps);
    move["kind"] = "move";
    if (!ok(call(move))) return false;
  }
  json release = point(bx, by);
  release["kind"] = "release";
  release["button"] = button;
  return ok(call(release));
}

bool RunningApp::wheel(const std::string& path, int dy, std::vector<std::string> mods, std::vector<double> at) {
  // A negative `dy` scrolls down: the scrolling tests send -120 and expect the view to move
  // further down.
  return ok(call(with_at({{"op", "wheel"}, {"path", path}, {"dy", dy}, {"mods", mods}}, at)));
}

bool RunningApp::key(const std::string& k) { return ok(call({{"op", "key"}, {"key", k}})); }
bool RunningApp::type(const std::string& t) { return ok(call({{"op", "type"}, {"text", t}})); }
bool RunningApp::press_button(const std::string& t) { return ok(call({{"op", "button"}, {"text", t}})); }
bool RunningApp::dialog_key(const std::string& k) { return ok(call({{"op", "dialog_key"}, {"key", k}})); }
bool RunningApp::close_dialog() { return ok(call({{"op", "dialog_close"}})); }
bool RunningApp::close_window() { return ok(call({{"op", "window_close"}})); }
// Shares its operation with window_size(): only the presence of "w" and "h" asks for a change.
// Both return the raw reply, so the caller has to look at "ok" itself.
json RunningApp::resize_window(int w, int h) { return call({{"op", "window_size"}, {"w", w}, {"h", h}}); }
json RunningApp::window_size() { return call({{"op", "window_size"}}); }
bool RunningApp::choose_file(const fs::path& p) { return ok(call({{"op", "file"}, {"path", p.string()}})); }
bool RunningApp::choose_file_in(const std::string& title, const fs::path& p) {
  return ok(call({{"op", "file"}, {"title", title}, {"path", p.string()}}));
}

// ---- Waiting -----------------------------------------------------------------------

bool RunningApp::wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    // The condition is tried before the clock and the process are checked, so it runs at least
    // once even with a zero timeout. A dead program ends the wait early. A request inside the
    // condition can itself take up to 60 s, so the timeout may be overrun.
    if (condition()) return true;
    if (Clock::now() >= end || !running()) return false;
    std::this_thread::sleep_for(50ms);
  }
}

bool RunningApp::wait_shown(const std::string& path, std::chrono::milliseconds timeout) {
  return wait_for([&] { return shown(path); }, timeout);
}

bool RunningApp::wait_text(const std::string& path, const std::string& expected, std::chrono::milliseconds timeout) {
  return wait_for([&] { return text(path) == expected; }, timeout);
}

bool RunningApp::wait_file_dialog(std::chrono::milliseconds timeout) {
  return wait_for(
      [&] {
        for (const auto& w : widgets()) {
          if (w.value("class", "") == "QFileDialog") return true;
        }
        return false;
      },
      timeout);
}

bool RunningApp::wait_message(std::chrono::milliseconds timeout) {
  return wait_for([&] { return !message_text().empty(); }, timeout);
}

std::string RunningApp::diagnostics(const fs::path& shot) {
  std::ostringstream out;
  // Written before the screenshot is asked for, since a failure of that request would replace
  // `why_`.
  out << "last driver error: " << why_ << "\n";
  if (!shot.empty() && running()) {
    if (ok(call({{"op", "colour"}, {"path", ""}, {"save", shot.string()}}))) out << "screenshot: " << shot << "\n";
  }
  out << "program log (end):\n" << tail_of(home_ / "vantrel.log", 40);
  return out.str();
}

}  // namespace journeys
