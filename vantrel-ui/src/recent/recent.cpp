/*
 * Keeps a list of project paths, newest first, in a JSON file. push_recent and forget_recent each
 * load the file, remove entries that name the given project and write the list back; a failed
 * write is reported through `unwritten` while the updated list is still returned. No list stays in
 * memory between calls. Loading skips paths that no longer exist, so the next successful write
 * drops them from the file as well.
 */
#include "vantrel_ui/recent/recent.hpp"

#include "vantrel_ui/platform/folders.hpp"

#include <vantrel_common/files.hpp>
#include <vantrel_common/log.hpp>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>

namespace vantrel_ui::recent {

namespace {
constexpr std::string_view kTarget = "vantrel_ui::recent";

std::optional<std::string> read_file(const fs::path& file) { return platform::read_own_file(file); }

// Splits at either slash and drops empty and "." parts, so "/a//b/./c/" gives "/", "a", "b", "c".
// A ".." stays as an ordinary part. The leading "/" entry keeps "/a" and "a" apart.
std::vector<std::string> components(const fs::path& p) {
  std::vector<std::string> out;
  const std::string& s = p.native();
  const bool absolute = !s.empty() && (s[0] == '/' || s[0] == '\\');
  if (absolute) out.emplace_back("/");
  std::string part;
  auto flush = [&] {
    if (!part.empty() && part != ".") out.push_back(part);
    part.clear();
  };
  for (char c : s) {
    if (c == '/' || c == '\\') flush();
    else part += c;
  }
  // The last part has no separator after it to trigger the flush in the loop.
  flush();
  return out;
}
}  // namespace

fs::path recent_path() { return platform::app_data_dir() / "recent.json"; }

// All or nothing: one entry that is not a string rejects the whole list. An empty array is a valid
// empty list, distinct from nullopt.
std::optional<std::vector<fs::path>> read_path_list(std::string_view text) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
  std::vector<fs::path> out;
  for (const auto& v : doc) {
    if (!v.is_string()) return std::nullopt;
    out.emplace_back(v.get<std::string>());
  }
  return out;
}

std::string write_path_list(const std::vector<fs::path>& list) {
  nlohmann::json arr = nlohmann::json::array();
  for (const fs::path& p : list) {
    // dump throws on invalid UTF-8, so a path failing this test is left out of the file. It can
    // still be in the list push_recent returns, but the next load won't bring it back.
    if (platform::valid_utf8(p.native())) arr.push_back(p.native());
  }
  if (arr.empty()) return "[]";
  return arr.dump(2);
}

std::vector<fs::path> load_recent(const fs::path& file) {
  const auto text = read_file(file);
  if (!text) return {};
  auto parsed = read_path_list(*text);
  if (!parsed) {
    VLOG_WARN(kTarget, "recent-projects file unparsable; treating as empty", {"path", file.string()});
    return {};
  }
  std::vector<fs::path> kept;
  for (fs::path& p : *parsed) {
    std::error_code ec;
    const auto st = fs::status(p, ec);
    // A path whose status can't be read is skipped like a missing one. The limit below counts kept
    // entries, so missing projects take up no places.
    if (ec || !fs::exists(st)) continue;
    kept.push_back(std::move(p));
    if (kept.size() == kMaxRecent) break;
  }
  return kept;
}

namespace {

namespace files = vantrel_common::files;

// Writes the list; on failure the cause, naming what stands in the way when
// something does (a folder at the file's name, a file in its folder's place).
std::optional<std::string> store(const fs::path& file, const std::vector<fs::path>& list) {
  // A bare file name has an empty parent and needs no folder made.
  if (const fs::path dir = file.parent_path(); !dir.empty()) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      VLOG_WARN(kTarget, "recents update skipped: couldn't create dir: " + ec.message(), {"dir", dir.string()});
      return files::in_the_way(dir, files::Wanted::Folder).value_or(ec.message());
    }
  }
  // A link, a pipe or a device put at the name is replaced, never written
  // through.
  if (auto err = platform::atomic_write(file, write_path_list(list))) {
    VLOG_WARN(kTarget, "recents update failed: " + *err, {"path", file.string()});
    return files::in_the_way(file, files::Wanted::File).value_or(*err);
  }
  return std::nullopt;
}

}  // namespace

vantrel_common::Result<std::vector<fs::path>, std::string> push_recent(const fs::path& file, const fs::path& project,
                                                                      std::optional<std::string>* unwritten) {
  std::vector<fs::path> list = load_recent(file);
  // Removing before inserting moves a known project to the front instead of listing it twice:
  // pushing C onto A, B, C gives C, A, B.
  std::erase_if(list, [&](const fs::path& p) { return same_path(p, project); });
  list.insert(list.begin(), project);
  if (list.size() > kMaxRecent) list.resize(kMaxRecent);
  auto failed = store(file, list);
  // Assigned on success too, which clears any message left from an earlier call. A null pointer
  // means the caller doesn't want the outcome.
  if (unwritten) *unwritten = std::move(failed);
  return list;
}

std::vector<fs::path> forget_recent(const fs::path& file, const fs::path& project,
                                    std::optional<std::string>* unwritten) {
  std::vector<fs::path> list = load_recent(file);
  std::erase_if(list, [&](const fs::path& p) { return same_path(p, project); });
  auto failed = store(file, list);
  if (unwritten) *unwritten = std::move(failed);
  return list;
}

// Returns a message when something other than a regular file sits at the name, and nullopt
// otherwise. link_status looks at the name itself and status at what it leads to, so a link can be
// told from its target.
std::optional<std::string> unreadable(const fs::path& file) {
  std::error_code ec;
  const auto named = files::link_status(file, ec);
  if (!named) return std::nullopt;  // not there yet: the first start
  if (named->kind == files::Kind::Directory) return files::in_the_way(file, files::Wanted::File);
  const auto leads_to = files::status(file, ec);
  // A link to nothing is taken back by the next write, as a missing file
  // is made.
  if (!leads_to || leads_to->kind == files::Kind::Regular) return std::nullopt;
  // A folder directly at the name has returned already, so a folder found here was reached through
  // a link.
  const char* what = leads_to->kind == files::Kind::Directory ? "a link to a folder"
                     : named->kind == files::Kind::Link       ? "a link to a pipe or a device"
                                                              : "a pipe or a device";
  return "\xE2\x80\x9C" + platform::display_text(file) + "\xE2\x80\x9D is " + what +
         ", where the program keeps a file of its own: the next project saved or opened starts the list afresh "
         "in a file of its own there";
}

// Compares spelling only, without touching the disk: links are not resolved, and a relative path
// differs from the absolute one to the same file.
bool same_path(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

std::vector<RecentRow> rows(const std::vector<fs::path>& list) {
  std::vector<RecentRow> out;
  for (const fs::path& p : list) {
    out.push_back({platform::display_text(p.has_filename() ? p.stem() : fs::path()),
                   platform::display_text(p)});
  }
  return out;
}

// Maps a displayed text back to the stored path, since the two may differ. If several entries
// display alike the first wins; a text matching none is taken as a path itself.
fs::path resolve(const std::vector<fs::path>& list, std::string_view text) {
  for (const fs::path& p : list) {
    if (platform::display_text(p) == text) return p;
  }
  return fs::path(std::string(text));
}

}  // namespace vantrel_ui::recent
