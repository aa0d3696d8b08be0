#pragma once
// The recent-projects list: at most ten project files, newest first, kept in
// `recent.json` in the per-user data folder. Read once at start-up on the UI
// thread; after every successful save or open the preview worker thread puts
// the project at the front (the only writer). Qt-free. Log target
// "vantrel_ui::recent".

#include <vantrel_common/result.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_ui::recent {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxRecent = 10;

// app_data_dir() / "recent.json".
fs::path recent_path();

// The JSON array of path strings; nothing when the text is not exactly one
// array of strings (whitespace around it allowed).
std::optional<std::vector<fs::path>> read_path_list(std::string_view text);
// Pretty-printed, two spaces of indent, no final line break. A path whose
// text is not valid UTF-8 cannot be a JSON string and is left out of the file
// (it stays in the list the caller holds).
std::string write_path_list(const std::vector<fs::path>& list);

// The entries of the file that still exist, at most ten; empty when the file
// is missing or unreadable (silently) or unparsable (with a warning).
std::vector<fs::path> load_recent(const fs::path& file);
inline std::vector<fs::path> read_recent(const fs::path& file) { return load_recent(file); }
// Puts `project` at the front (once), keeps ten, and replaces the file
// atomically, as the program's own file (a link, a pipe or a device at its
// name is replaced, never written through). The new list, also when it could
// not be written (that is logged, and its cause, in words for the user that
// name what is in the way, is stored in `unwritten`; nothing there when it
// was written): the caller shows it either way, so the result is never an
// error.
vantrel_common::Result<std::vector<fs::path>, std::string> push_recent(
    const fs::path& file, const fs::path& project, std::optional<std::string>* unwritten = nullptr);
// Takes `project` out of the list (with every entry that no longer exists)
// and replaces the file; the new list. `unwritten` as for push_recent.
std::vector<fs::path> forget_recent(const fs::path& file, const fs::path& project,
                                    std::optional<std::string>* unwritten = nullptr);
// What stands at the list's name that is no file the list can be read from
// (a folder, a pipe, a device, a link to one), in a sentence for the user that
// names it and what to do; nothing for a file, a missing one or a link to
// nothing.
std::optional<std::string> unreadable(const fs::path& file);

// Path equality of the list: `\` and `/` both separate, repeated and trailing
// separators and "." components do not count, letters compare exactly.
bool same_path(const fs::path& a, const fs::path& b);

// A row of `Session.recent_projects`.
struct RecentRow {
  std::string name;  // file name without its last extension
  std::string path;  // the whole path as display text
  bool operator==(const RecentRow&) const = default;
};
std::vector<RecentRow> rows(const std::vector<fs::path>& list);

// The stored path of the row whose path text is `text`: the UI hands back
// display text, which differs from the stored path when that is not valid
// UTF-8. Falls back to the text itself when no row matches.
fs::path resolve(const std::vector<fs::path>& list, std::string_view text);

}  // namespace vantrel_ui::recent
