#pragma once
// The user's settings: the value, where the file lives, and reading and saving it.
//
// Nothing is kept between calls: every load and every save reads the file afresh.
// A save changes only the keys whose values differ and writes everything else in
// the file back exactly as it was read.

#include "vantrel_common/result.hpp"
#include "vantrel_settings/document.hpp"

#include <bitset>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel_settings {

// The colour theme; the index is the UI's theme index.
enum class ThemeChoice : std::uint8_t { Default = 0, Ember = 1, DarkBlue = 2 };

// The text a theme is stored as ("default", "ember", "dark-blue").
std::string_view theme_text(ThemeChoice theme);
// Exact, case-sensitive match of a stored text; "dark_blue" is accepted too.
std::optional<ThemeChoice> theme_from_text(std::string_view text);

struct Settings {
  std::string base_url;                        // chat endpoint of the assistant
  std::string model;                           // model name sent to it
  std::optional<std::string> api_key;          // key given directly
  std::optional<std::string> api_key_env;      // variable holding the key; wins over api_key
  ThemeChoice theme = ThemeChoice::DarkBlue;
  bool autosave_enabled = true;
  std::uint64_t autosave_interval_secs = 30;
  std::uint64_t cache_budget_mb = 51200;       // frame cache budget in units of 1,048,576 bytes
  std::optional<std::filesystem::path> cache_dir;  // absent: the default cache folder

  // True when base_url and model both hold something other than white space.
  bool ai_configured() const;

  bool operator==(const Settings&) const = default;
};

// The fields of Settings, for saves that write some of them.
enum class Field : std::uint8_t {
  BaseUrl,
  Model,
  ApiKey,
  ApiKeyEnv,
  Theme,
  AutosaveEnabled,
  AutosaveInterval,
  CacheBudget,
  CacheDir,
};
inline constexpr std::size_t kFieldCount = 9;
using FieldSet = std::bitset<kFieldCount>;

inline FieldSet field_set(std::initializer_list<Field> fields) {
  FieldSet set;
  for (const Field f : fields) set.set(static_cast<std::size_t>(f));
  return set;
}
inline bool has_field(const FieldSet& set, Field f) { return set.test(static_cast<std::size_t>(f)); }
inline FieldSet all_fields() { return FieldSet().set(); }

// The fields whose values differ between the two.
FieldSet differing_fields(const Settings& a, const Settings& b);
// `into` with the given fields taken from `from`.
Settings with_fields(Settings into, const Settings& from, const FieldSet& fields);

// <home>/.vantrel/config.toml. When the home folder cannot be determined the
// result is empty: load then gives the defaults and save refuses with an error,
// rather than placing a file that may hold an API key in a shared folder.
// Creates nothing.
std::filesystem::path config_path();

// The settings in the file; the defaults when the file does not exist (or the
// path is empty). Never writes.
vantrel_common::Result<Settings, std::string> load(const std::filesystem::path& path);

// The settings in the file as far as it can be read: a line that cannot be
// read is skipped (and named in `unread`), so what it set keeps its default
// and every other line counts. So is a key of the settings whose value cannot
// be taken (another type than its own, a theme by no known name), though the
// file reads whole. An error only when the file cannot be read at
// all (no access, not a regular file, or no line of it can be told apart).
// The defaults when the file does not exist. Never writes.
struct Reading {
  Settings settings;
  std::vector<UnreadLine> unread;  // in line order
  bool exists = false;             // false: there is no file (yet)
};
vantrel_common::Result<Reading, std::string> read(const std::filesystem::path& path);

// "line 3 of <path> (<reason>)", or "line 3 of <path> (<its reason>), line 5
// (<its reason>) and line 7 (<its reason>)", each line with its own reason,
// for telling the user; empty when nothing was left unread.
std::string unread_text(const std::filesystem::path& path, const std::vector<UnreadLine>& unread);

// Writes the settings into the file, creating it (and its folder) when missing.
// A file that cannot be read or parsed is left untouched, and so is anything
// in the file's place that is not a regular file (a pipe, a device, a link to
// one or to nothing), and so is a file the user cannot write or made
// read-only: that is an error. The file is replaced atomically and keeps its
// mode (a new one is readable by its owner only); a link to it stays a link.
vantrel_common::Result<void, std::string> save(const std::filesystem::path& path,
                                               const Settings& settings);

// Writes only the given fields of the settings into the file as it is on
// disk now, and leaves every other line as it stands: other keys, comments
// and lines that cannot be read (which save above refuses). A file that does
// not exist yet gets every field. A change that the unreadable lines would
// swallow or that would reach one of them is refused and nothing is written.
// Otherwise as save above.
vantrel_common::Result<void, std::string> save_fields(const std::filesystem::path& path,
                                                      const Settings& settings, const FieldSet& fields);

// Removes the temporary files that saves of the file at `path` left behind
// when they were killed (their process is gone), so that none of them lingers
// with an API key in it. Run once at start-up; a save does it too. Returns how
// many were removed.
std::size_t remove_stale_temporaries(const std::filesystem::path& path);

}  // namespace vantrel_settings
