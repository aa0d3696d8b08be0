#pragma once
// Structured logging: an event is a level, a target (the module path, such as
// "vantrel_engine::export"), a message and named fields.
//
//   VLOG_INFO("vantrel_engine::export", "exporting timeline", {"frames", n}, {"path", p});
//
// The filter comes from SPDLOG_LEVEL ("info" when unset or invalid), in the form
// "warn,vantrel_engine=debug,vantrel_ui::preview_worker=trace": a bare level sets
// the default, "target=level" applies to that module and those below it, and the
// longest matching target wins. Output goes to standard output, coloured unless
// NO_COLOR is set to a non-empty value.

#include <fmt/format.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vantrel_common::log {

enum class Level : std::uint8_t { Trace, Debug, Info, Warn, Error, Off };

std::string_view level_name(Level level);
std::optional<Level> parse_level(std::string_view text);

// One named value of an event. Strings with spaces or quotes are written quoted.
struct Field {
  std::string key;
  std::string value;

  template <class T>
  Field(std::string_view k, const T& v) : key(k), value(render(v)) {}

 private:
  template <class T>
  static std::string render(const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return quote_if_needed(std::string_view(v));
    } else if constexpr (std::is_same_v<T, bool>) {
      return v ? "true" : "false";
    } else {
      return fmt::format("{}", v);
    }
  }
  static std::string quote_if_needed(std::string_view s);
};

class Filter {
 public:
  // Parses a directive list; nullopt when any directive is not valid.
  static std::optional<Filter> parse(std::string_view text);
  static Filter info() { return Filter(Level::Info); }

  bool enabled(Level level, std::string_view target) const;
  // The most verbose level any directive lets through (for a fast early check).
  Level most_verbose() const { return most_verbose_; }

 private:
  explicit Filter(Level fallback) : fallback_(fallback), most_verbose_(fallback) {}
  struct Directive {
    std::string target;
    Level level;
  };
  Level fallback_;
  Level most_verbose_;
  std::vector<Directive> directives_;  // longest target first
};

struct Options {
  Filter filter = Filter::info();
  bool colour = true;
};

// Options from SPDLOG_LEVEL and NO_COLOR.
Options options_from_environment();

// Installs the console output with these options as the process-wide logger.
// Calling it again replaces the earlier set-up.
void install(const Options& options);

// Lines written since the capture began, without colour; for tests.
class Capture {
 public:
  explicit Capture(Filter filter = Filter::parse("trace").value());
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(std::string_view text) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

bool enabled(Level level, std::string_view target);
void event(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields = {});

// The text of one event line after the timestamp and level: "target: message k=v".
std::string format_event(std::string_view target, std::string_view message,
                         std::initializer_list<Field> fields);

}  // namespace vantrel_common::log

#define VLOG_EVENT_(lvl, target, message, ...)                                      \
  do {                                                                              \
    if (::vantrel_common::log::enabled(lvl, target))                                \
      ::vantrel_common::log::event(lvl, target, message, {__VA_ARGS__});            \
  } while (0)

#define VLOG_TRACE(target, message, ...) VLOG_EVENT_(::vantrel_common::log::Level::Trace, target, message __VA_OPT__(,) __VA_ARGS__)
#define VLOG_DEBUG(target, message, ...) VLOG_EVENT_(::vantrel_common::log::Level::Debug, target, message __VA_OPT__(,) __VA_ARGS__)
#define VLOG_INFO(target, message, ...) VLOG_EVENT_(::vantrel_common::log::Level::Info, target, message __VA_OPT__(,) __VA_ARGS__)
#define VLOG_WARN(target, message, ...) VLOG_EVENT_(::vantrel_common::log::Level::Warn, target, message __VA_OPT__(,) __VA_ARGS__)
#define VLOG_ERROR(target, message, ...) VLOG_EVENT_(::vantrel_common::log::Level::Error, target, message __VA_OPT__(,) __VA_ARGS__)
