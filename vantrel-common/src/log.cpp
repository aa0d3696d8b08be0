#include "vantrel_common/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>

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

// The active logger and filter. Replaced whole by install() and by captures;
// readers take a copy of the shared pointer under the lock.
struct Active {
  std::shared_ptr<spdlog::logger> logger;
  Filter filter;
};

std::mutex g_mutex;
std::shared_ptr<const Active> g_active;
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

void install(const Options& options) {
  auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(
      options.colour ? spdlog::color_mode::always : spdlog::color_mode::never);
  auto logger = std::make_shared<spdlog::logger>("vantrel", sink);
  logger->set_formatter(make_formatter());
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);
  set_active(std::make_shared<const Active>(Active{std::move(logger), options.filter}));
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
  set_active(std::make_shared<const Active>(Active{std::move(logger), std::move(filter)}));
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
