#include "vantrel_common/log.hpp"
#include "vantrel_common/log_output.hpp"

#include "vantrel_common/thread.hpp"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <future>

namespace vantrel_common::log {
namespace {

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Trace: return spdlog::level::trace;
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    case Level::Off: return spdlog::level::off;
  }
  return spdlog::level::info;
}

// Fixed-width upper-case level names, as a console log reads best.
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    std::string_view name;
    switch (msg.level) {
      case spdlog::level::trace: name = "TRACE"; break;
      case spdlog::level::debug: name = "DEBUG"; break;
      case spdlog::level::info: name = " INFO"; break;
      case spdlog::level::warn: name = " WARN"; break;
      default: name = "ERROR"; break;
    }
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

std::unique_ptr<spdlog::formatter> make_formatter() {
  auto f = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  f->add_flag<LevelFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %v");
  return f;
}

// How lines reach the output without ever waiting on it.
enum class WriteMode {
  Plain,   // a file or a device that takes a write at once
  Own,     // a descriptor of our own on the same pipe or terminal, non-blocking
  Socket,  // sent with MSG_DONTWAIT
  Polled,  // written only when poll says there is room, a pipe's atomic size at most
  None,    // no output
};

// A non-blocking way to write into `fd`, which the program shares with what
// started it: the descriptor's own flags are left as they are (a terminal's
// shell would see them), and a pipe or terminal is opened again beside it
// with O_NONBLOCK on the new, private description.
WriteMode open_output(int fd, int& own) {
  own = -1;
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return WriteMode::None;
  if (S_ISSOCK(st.st_mode)) return WriteMode::Socket;
  if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return WriteMode::Plain;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int again = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat same {};
  if (again >= 0 && ::fstat(again, &same) == 0 && same.st_dev == st.st_dev && same.st_ino == st.st_ino) {
    own = again;
    return WriteMode::Own;
  }
  if (again >= 0) ::close(again);
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) ? WriteMode::Plain : WriteMode::Polled;
}

// The program's output: formatted lines written into the descriptor at once
// or not at all. What the output cannot take now waits in memory up to a
// bound; lines past it are counted, and once writing works again the count
// is written before the next line. Nothing here ever waits on the reader.
class OutputSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr std::size_t kPendingBytes = 64 * 1024;

  OutputSink(int fd, bool colour, std::function<std::size_t()> overruns)
      : fd_(fd), colour_(colour), overruns_(std::move(overruns)) {
    mode_ = open_output(fd, own_);
  }
  ~OutputSink() override {
    drain();
    if (own_ >= 0) ::close(own_);
  }

  // How many flushes the writer has handled; settle() waits on it.
  std::uint64_t flushes() {
    std::lock_guard lock(settled_mutex_);
    return flushes_;
  }
  bool wait_flush_after(std::uint64_t seen, std::chrono::milliseconds within) {
    std::unique_lock lock(settled_mutex_);
    return settled_.wait_for(lock, within, [&] { return flushes_ > seen; });
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    drain();
    if (overruns_) {
      const std::size_t queue_dropped = overruns_();
      if (queue_dropped > queue_dropped_seen_) dropped_ += queue_dropped - queue_dropped_seen_;
      queue_dropped_seen_ = std::max(queue_dropped_seen_, queue_dropped);
    }
    // Everything before has been written: the output takes lines again.
    if (pending_.empty() && dropped_ > 0) {
      const std::string text = fmt::format(
          "vantrel_common::log: log lines were dropped while the output took none dropped={}", dropped_);
      spdlog::details::log_msg notice(msg.logger_name, spdlog::level::warn, text);
      notice.time = msg.time;
      append(notice);
      dropped_ = 0;
    }
    if (!append(msg)) ++dropped_;
    drain();
  }

  void flush_() override {
    drain();
    {
      std::lock_guard lock(settled_mutex_);
      ++flushes_;
    }
    settled_.notify_all();
  }

 private:
  // Formats `msg` onto what waits to be written; false when it does not fit.
  bool append(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    std::string_view code;
    if (colour_ && msg.color_range_end > msg.color_range_start) code = colour_of(msg.level);
    const std::size_t size = line.size() + (code.empty() ? 0 : code.size() + kReset.size());
    if (pending_.size() + size > kPendingBytes) return false;
    if (code.empty()) {
      pending_.append(line.data(), line.size());
      return true;
    }
    pending_.append(line.data(), msg.color_range_start);
    pending_.append(code);
    pending_.append(line.data() + msg.color_range_start, msg.color_range_end - msg.color_range_start);
    pending_.append(kReset);
    pending_.append(line.data() + msg.color_range_end, line.size() - msg.color_range_end);
    return true;
  }

  static std::string_view colour_of(spdlog::level::level_enum level) {
    switch (level) {
      case spdlog::level::trace: return "\033[37m";
      case spdlog::level::debug: return "\033[36m";
      case spdlog::level::info: return "\033[32m";
      case spdlog::level::warn: return "\033[33m\033[1m";
      case spdlog::level::err: return "\033[31m\033[1m";
      default: return "\033[1m\033[41m";
    }
  }
  static constexpr std::string_view kReset = "\033[m";

  // Writes what it can of the pending bytes without waiting.
  void drain() {
    while (!pending_.empty()) {
      const ssize_t n = write_some(pending_.data(), pending_.size());
      if (n > 0) {
        pending_.erase(0, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // The reader is gone, or the output cannot be written at all: what
      // waits would never get out.
      pending_.clear();
      return;
    }
  }

  ssize_t write_some(const char* data, std::size_t size) {
    switch (mode_) {
      case WriteMode::Plain: return ::write(fd_, data, size);
      case WriteMode::Own: return ::write(own_, data, size);
      case WriteMode::Socket: return ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      case WriteMode::Polled: {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT)) {
          if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return ::write(fd_, data, std::min<std::size_t>(size, 1));
          errno = EAGAIN;
          return -1;
        }
        // Room for a pipe's atomic write is what poll promises.
        return ::write(fd_, data, std::min<std::size_t>(size, PIPE_BUF));
      }
      case WriteMode::None: break;
    }
    errno = EBADF;
    return -1;
  }

  int fd_;
  int own_ = -1;
  WriteMode mode_ = WriteMode::None;
  bool colour_;
  std::function<std::size_t()> overruns_;
  std::string pending_;
  std::uint64_t dropped_ = 0;
  std::size_t queue_dropped_seen_ = 0;
  std::mutex settled_mutex_;
  std::condition_variable settled_;
  std::uint64_t flushes_ = 0;
};

// The active logger and filter. Replaced whole by install() and by captures;
// readers take a copy of the shared pointer under the lock. The thread pool
// outlives the logger that posts to it (members go in reverse order).
struct Active {
  std::shared_ptr<spdlog::details::thread_pool> pool;
  std::shared_ptr<spdlog::logger> logger;
  Filter filter;
  std::shared_ptr<OutputSink> output;  // none for a capture
};

// Never destroyed: a thread still logging while the process ends (a worker,
// the toolkit's own messages, the writer itself) must not find the logger
// gone, nor be left holding the last share of the writer's pool, whose
// destructor would then join the thread it runs on. The exit drains the
// queue instead (see install_to).
std::mutex& g_mutex = *new std::mutex;
std::shared_ptr<const Active>& g_active = *new std::shared_ptr<const Active>;
// Every writer pool ever started, kept to the end for the same reason when
// a later install or a capture replaces the active logger.
std::vector<std::shared_ptr<spdlog::details::thread_pool>>& g_pools =
    *new std::vector<std::shared_ptr<spdlog::details::thread_pool>>;
std::atomic<int> g_most_verbose{static_cast<int>(Level::Info)};
std::atomic<bool> g_installed{false};

void set_active(std::shared_ptr<const Active> a) {
  std::lock_guard lock(g_mutex);
  g_most_verbose.store(static_cast<int>(a->filter.most_verbose()), std::memory_order_relaxed);
  g_active = std::move(a);
  g_installed.store(true, std::memory_order_release);
}

std::shared_ptr<const Active> active() {
  {
    std::lock_guard lock(g_mutex);
    if (g_active) return g_active;
  }
  install(options_from_environment());
  std::lock_guard lock(g_mutex);
  return g_active;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool valid_target(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-')) return false;
  }
  return true;
}

bool target_matches(std::string_view directive, std::string_view target) {
  if (target.size() < directive.size() || target.substr(0, directive.size()) != directive) return false;
  return target.size() == directive.size() || target.substr(directive.size(), 2) == "::";
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace: return "trace";
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warn: return "warn";
    case Level::Error: return "error";
    case Level::Off: return "off";
  }
  return "info";
}

std::optional<Level> parse_level(std::string_view text) {
  const std::string t = lower(trim(text));
  if (t == "trace") return Level::Trace;
  if (t == "debug") return Level::Debug;
  if (t == "info") return Level::Info;
  if (t == "warn" || t == "warning") return Level::Warn;
  if (t == "error" || t == "err") return Level::Error;
  if (t == "off") return Level::Off;
  return std::nullopt;
}

std::string Field::quote_if_needed(std::string_view s) {
  const bool plain = !s.empty() && std::none_of(s.begin(), s.end(), [](char c) {
    return c == ' ' || c == '"' || c == '=' || c == '\n' || c == '\t' || c == '\\';
  });
  if (plain) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

std::optional<Filter> Filter::parse(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  Filter f(Level::Error);
  bool have_default = false;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view part = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (part.empty()) continue;
    const auto eq = part.find('=');
    if (eq == std::string_view::npos) {
      if (auto level = parse_level(part)) {
        f.fallback_ = *level;
        have_default = true;
      } else if (valid_target(part)) {
        f.directives_.push_back({std::string(part), Level::Trace});
      } else {
        return std::nullopt;
      }
      continue;
    }
    const std::string_view target = trim(part.substr(0, eq));
    const auto level = parse_level(part.substr(eq + 1));
    if (!level || !valid_target(target)) return std::nullopt;
    f.directives_.push_back({std::string(target), *level});
  }
  if (!have_default && f.directives_.empty()) return std::nullopt;
  std::stable_sort(f.directives_.begin(), f.directives_.end(),
                   [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
  f.most_verbose_ = f.fallback_;
  for (const auto& d : f.directives_) f.most_verbose_ = std::min(f.most_verbose_, d.level);
  return f;
}

bool Filter::enabled(Level level, std::string_view target) const {
  if (level == Level::Off) return false;
  for (const auto& d : directives_) {
    if (target_matches(d.target, target)) return level >= d.level;
  }
  return level >= fallback_;
}

Options options_from_environment() {
  Options o;
  if (const char* spec = std::getenv("SPDLOG_LEVEL")) {
    if (auto f = Filter::parse(spec)) o.filter = *f;
  }
  const char* no_colour = std::getenv("NO_COLOR");
  o.colour = !(no_colour && *no_colour);
  return o;
}

void install(const Options& options) { install_to(options, 1); }

void install_to(const Options& options, int fd) {
  // Lines are written by a thread of their own: whoever logs only queues
  // the line. A full queue drops its oldest lines, which the output counts.
  // The writer is named before the logger is handed out, so that whoever
  // lists the process's threads after the first line finds it by its name.
  auto named = std::make_shared<std::promise<void>>();
  auto writer_named = named->get_future();
  auto pool = std::make_shared<spdlog::details::thread_pool>(kQueuedLines, 1, [named] {
    vantrel_common::set_current_thread_name("vantrel-log");
    named->set_value();
  });
  writer_named.wait();
  {
    std::lock_guard lock(g_mutex);
    g_pools.push_back(pool);
  }
  // The lines queued when the process exits are written before it ends.
  static const bool drained_at_exit = [] {
    std::atexit([] { settle(std::chrono::milliseconds(1000)); });
    return true;
  }();
  (void)drained_at_exit;
  auto sink = std::make_shared<OutputSink>(fd, options.colour,
                                           [weak = std::weak_ptr<spdlog::details::thread_pool>(pool)]() -> std::size_t {
                                             const auto p = weak.lock();
                                             return p ? p->overrun_counter() : 0;
                                           });
  auto logger = std::make_shared<spdlog::async_logger>("vantrel", sink, pool,
                                                       spdlog::async_overflow_policy::overrun_oldest);
  logger->set_formatter(make_formatter());
  logger->set_level(spdlog::level::trace);
  set_active(std::make_shared<const Active>(Active{std::move(pool), std::move(logger), options.filter, sink}));
}

bool settle(std::chrono::milliseconds within) {
  std::shared_ptr<const Active> a;
  {
    std::lock_guard lock(g_mutex);
    a = g_active;
  }
  if (!a || !a->output) return true;
  const std::uint64_t seen = a->output->flushes();
  a->logger->flush();
  return a->output->wait_flush_after(seen, within);
}

struct Capture::State {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::shared_ptr<const Active> previous;
};

namespace {
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit CaptureSink(std::shared_ptr<Capture::State> state) : state_(std::move(state)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t buf;
    formatter_->format(msg, buf);
    std::string line(buf.data(), buf.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::lock_guard lock(state_->mutex);
    state_->lines.push_back(std::move(line));
  }
  void flush_() override {}

 private:
  std::shared_ptr<Capture::State> state_;
};
}  // namespace

Capture::Capture(Filter filter) : state_(std::make_shared<State>()) {
  state_->previous = active();
  auto sink = std::make_shared<CaptureSink>(state_);
  auto logger = std::make_shared<spdlog::logger>("vantrel-capture", sink);
  logger->set_formatter(make_formatter());
  logger->set_level(spdlog::level::trace);
  set_active(std::make_shared<const Active>(Active{nullptr, std::move(logger), std::move(filter), nullptr}));
}

Capture::~Capture() { set_active(state_->previous); }

std::vector<std::string> Capture::lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

bool Capture::contains(std::string_view text) const {
  std::lock_guard lock(state_->mutex);
  return std::any_of(state_->lines.begin(), state_->lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

bool enabled(Level level, std::string_view target) {
  // Cheap early out for the common case of a disabled trace or debug event;
  // before installation the environment is read once by active().
  if (g_installed.load(std::memory_order_acquire) &&
      static_cast<int>(level) < g_most_verbose.load(std::memory_order_relaxed)) {
    return false;
  }
  return active()->filter.enabled(level, target);
}

std::string format_event(std::string_view target, std::string_view message,
                         std::initializer_list<Field> fields) {
  std::string line;
  line.reserve(target.size() + message.size() + 16 * fields.size() + 2);
  line.append(target).append(": ").append(message);
  for (const auto& f : fields) line.append(" ").append(f.key).append("=").append(f.value);
  return line;
}

void event(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields) {
  const auto a = active();
  if (!a->filter.enabled(level, target)) return;
  a->logger->log(to_spdlog(level), "{}", format_event(target, message, fields));
}

}  // namespace vantrel_common::log
