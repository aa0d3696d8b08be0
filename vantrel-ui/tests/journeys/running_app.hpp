#pragma once
// The built program, started for a journey: its own virtual display, a fresh
// home folder, and a driver connection (the program's `--test-driver` flag)
// through which the journey clicks, types and reads what the program shows.

#include "../virtual_display.hpp"

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace journeys {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

using test_display::VirtualDisplay;

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

struct Colour {
  double r = 0, g = 0, b = 0;
};

class RunningApp {
 public:
  // `home` holds the program's home, data, cache and config folders; it is
  // kept between starts so a second start sees what the first left.
  RunningApp(const VirtualDisplay& display, fs::path home);
  ~RunningApp();
  RunningApp(const RunningApp&) = delete;
  RunningApp& operator=(const RunningApp&) = delete;

  // Starts the program and waits for its driver to connect; false (with
  // why()) when it does not. Its output goes to the home's log, or, with
  // `into_a_pipe`, into a pipe this side reads until close_output().
  bool start(bool into_a_pipe = false);
  // Where the program's standard output (and its errors with it) goes.
  enum class Output {
    Log,          // the home's log
    Pipe,         // a pipe this side reads, and drops, until close_output()
    StalledPipe,  // a pipe of one page (4 KB) whose reader stays and never reads
    Closed,       // no standard output at all (`vantrel >&-`); its errors to the log
  };
  // As start(), with the output going where `output` says.
  bool start_with(Output output);
  // Starts the program as a user does, without the driver (which changes
  // how the process handles its signals); returns once it is started. Only
  // running(), its end and its output can be seen of it.
  bool start_undriven(bool into_a_pipe = false);
  // Closes this side of the pipe the program writes its output into, as a
  // log viewer that goes away does.
  void close_output();
  // How many bytes the program wrote into its output pipe that wait unread.
  std::size_t output_waiting() const;
  // Sends a signal and waits until the program has ended.
  void kill_now(int signal);
  bool running();
  // How the program ended, once running() or kill_now has seen it end: its
  // exit status, 1000 + the signal that ended it, or -1 while it runs.
  int exit_status() const;
  // The status the program is to end with this run (0 unless said here).
  void expect_exit_status(int status) { expected_status_ = status; }
  // Ends the program as the system does (SIGTERM) when it still runs, and
  // judges the end: every end of a run is judged once, as soon as it is
  // seen, and a judged end that is not the one expected fails the journey:
  // another exit status (a run killed outright with SIGKILL excepted), or a
  // sanitizer's report in what the run wrote. Also called on destruction.
  void finish();

  // One request; its reply, or {"ok": false, "error": ...}.
  json call(json request);

  // ---- What the program shows --------------------------------------------
  bool shown(const std::string& path);
  std::string text(const std::string& path);
  json prop(const std::string& path, const std::string& name);
  Rect rect(const std::string& path);
  json global(const std::string& global, const std::string& name);
  Colour colour(const std::string& path, std::vector<double> rect = {});
  json widgets();
  // A text shown by an open message box, or "".
  std::string message_text();

  // ---- What the user does --------------------------------------------------
  // `at` is a fraction of the item's size ({0.5, 0.5} is its centre).
  bool click(const std::string& path, std::vector<double> at = {}, const std::string& button = "left",
             std::vector<std::string> mods = {});
  bool double_click(const std::string& path, std::vector<double> at = {});
  // Press on one item, move in steps, release on another.
  bool drag(const std::string& from, std::vector<double> from_at, const std::string& to, std::vector<double> to_at,
            const std::string& button = "left", int steps = 8);
  bool wheel(const std::string& path, int dy, std::vector<std::string> mods = {}, std::vector<double> at = {});
  bool key(const std::string& key);
  bool type(const std::string& text);
  bool press_button(const std::string& text);  // in an open message box or dialog
  bool dialog_key(const std::string& key);     // to the open message box or dialog
  bool close_dialog();                         // its window's close, as its title bar's button asks
  bool close_window();                         // the main window's close, as the desktop asks
  // The desktop resizes the window to `w` x `h` (no less than its minimum);
  // the reply holds the size it has then ("w", "h") and its minimum ("min_w", "min_h").
  json resize_window(int w, int h);
  json window_size();
  bool choose_file(const fs::path& path);      // in the open file dialog
  // In the open file dialog of that title ("Save As", "Open").
  bool choose_file_in(const std::string& title, const fs::path& path);

  // Polls `condition` until it holds or `timeout` passes.
  bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s);
  bool wait_shown(const std::string& path, std::chrono::milliseconds timeout = 30s);
  bool wait_text(const std::string& path, const std::string& expected, std::chrono::milliseconds timeout = 30s);
  bool wait_file_dialog(std::chrono::milliseconds timeout = 30s);
  bool wait_message(std::chrono::milliseconds timeout = 30s);

  // What went wrong: the last error and the end of the program's log; a
  // screenshot is written to `shot` when the program still runs.
  std::string diagnostics(const fs::path& shot = {});
  const fs::path& home() const { return home_; }

 private:
  bool spawn(Output output, bool driven);
  bool ok(json reply);
  // Reads and drops what the program wrote into its output pipe so far.
  void drain_output();
  bool read_line(std::string& line, std::chrono::milliseconds timeout);
  // The run has ended with the raw wait status `status`; `killed`: by the
  // test's SIGKILL, whose status tells nothing.
  void ended(int status, bool killed);
  // Waits until the program ends; its raw wait status, none in `timeout`.
  std::optional<int> wait_end(std::chrono::milliseconds timeout);

  const VirtualDisplay& display_;
  fs::path home_;
  // A short folder of this run's own for the driver's socket, made at the
  // first driven start and removed with this.
  fs::path socket_dir_;
  pid_t pid_ = -1;
  int listener_ = -1;
  int conn_ = -1;
  std::string buffer_;
  std::string why_;
  int starts_ = 0;
  int output_ = -1;  // the reading end of the program's output pipe
  bool drained_ = true;  // whether what comes out of it is read
  std::optional<int> exit_status_;  // the raw wait status
  int expected_status_ = 0;
  // Where this run's output begins in the log (a home's log gathers every run).
  std::uintmax_t log_from_ = 0;
};

// The first report a sanitizer wrote in `log` from byte `from` on (with the
// lines after it), or "".
std::string sanitizer_report(const fs::path& log, std::uintmax_t from = 0);

// The built program's path.
fs::path program_path();
// Runs a command (no shell) and returns its standard output; exit code in `status`.
std::string run_command(const std::vector<std::string>& argv, int* status = nullptr);

}  // namespace journeys
