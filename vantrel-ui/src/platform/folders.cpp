/*
 * Finds the user's folders, makes paths displayable, reads and writes the program's own files, and
 * names running sessions. Each folder lookup falls back step by step, in the end to the temp
 * folder, so app_data_dir and app_cache_dir give a path even without a home; they do not create
 * it. Failed writes and removals share one record of paths, so each path is logged once a run. A
 * session tag joins a process id with its start time, because the system reuses ids.
 */
#include "vantrel_ui/platform/folders.hpp"

#include <cstdlib>
#include <sstream>
#include <system_error>

#include "vantrel_common/files.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_common/temp_file.hpp"

#include <mutex>
#include <set>

namespace vantrel_ui::platform {

namespace {

std::optional<fs::path> absolute_env(const char* name) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset.
  if (!v || !*v) return std::nullopt;
  fs::path p(v);
  if (!p.is_absolute()) return std::nullopt;  // relative XDG values are to be ignored
  return p;
}

}  // namespace

std::optional<fs::path> profile_dir() {
  return vantrel_common::files::home_folder();
}

std::optional<fs::path> roaming_data_dir() {
  if (auto d = absolute_env("XDG_DATA_HOME")) return d;
  if (auto home = profile_dir()) return *home / ".local" / "share";
  return std::nullopt;
}

std::optional<fs::path> local_cache_dir() {
  if (auto d = absolute_env("XDG_CACHE_HOME")) return d;
  if (auto home = profile_dir()) return *home / ".cache";
  return std::nullopt;
}

namespace {

// One of the user's folders: `name` (XDG_VIDEOS_DIR, …) of user-dirs.dirs,
// else `fallback` in the profile when it exists.
std::optional<fs::path> user_dir(std::string_view name, std::string_view fallback) {
  const auto home = profile_dir();
  if (!home) return std::nullopt;
  fs::path config = absolute_env("XDG_CONFIG_HOME").value_or(*home / ".config");
  // Read at the start: a pipe there (never written into) or a link to a
  // device would hold it for ever, and is no list of folders anyway.
  constexpr std::uint64_t kLongestUserDirs = 64 * 1024;
  std::istringstream dirs(read_own_file(config / "user-dirs.dirs", kLongestUserDirs).value_or(std::string()));
  std::string line;
  const std::string key = std::string(name) + "=\"";
  while (std::getline(dirs, line)) {
    // The length test keeps one quote from serving as both the opening and the closing one, as in
    // a line that ends right after the equals sign and a quote.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // With the home folder /home/me, "$HOME/Films" becomes "/home/me/Films": the five characters
    // of $HOME are swapped and the rest kept.
    if (value.rfind("$HOME", 0) == 0) value = home->string() + value.substr(5);
    fs::path p(value);
    // A folder equal to the home folder means "not set".
    if (p.is_absolute() && p != *home) return p;
  }
  std::error_code ec;
  // Only the fallback has to exist; a folder named in the file is returned without looking.
  if (fs::is_directory(*home / fallback, ec)) return *home / fallback;
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> videos_dir() { return user_dir("XDG_VIDEOS_DIR", "Videos"); }

std::optional<fs::path> documents_dir() { return user_dir("XDG_DOCUMENTS_DIR", "Documents"); }

fs::path temp_dir() {
  std::error_code ec;
  fs::path t = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : t;
}

fs::path app_data_dir() { return roaming_data_dir().value_or(profile_dir().value_or(temp_dir())) / "Vantrel"; }

fs::path app_cache_dir() {
  return local_cache_dir().value_or(profile_dir().value_or(temp_dir())) / "Vantrel" / "cache";
}

std::string default_export_path() {
  return display_text(videos_dir().value_or(profile_dir().value_or(temp_dir())) / "untitled.mp4");
}

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  std::size_t n;
  unsigned min;
  // C0 and C1 could only begin overlong forms of ASCII, and lead bytes above F4 only code points
  // past 10FFFF, so both fall through to 0.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and the loop below must not read past
  // it.
  if (i + n > s.size()) return 0;
  // The shift leaves just the lead byte's payload bits, 0x0F for three bytes. E2 82 AC starts with
  // 2, grows to 0x82 and ends as 0x20AC.
  unsigned cp = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Refuses overlong forms such as E0 80 80, which would decode to 0 in three bytes, and the
  // surrogates, which UTF-8 does not allow.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = sequence_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = sequence_length(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Just one byte is skipped, so a valid character behind a broken one is kept: 61 E2 82 62
      // gives "a", two replacement marks and "b".
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string display_text(const fs::path& path) { return lossy_utf8(path.native()); }

// Returns the failure as text, and nullopt when the write succeeded. Each step runs only if the
// ones before it left no error, so a failed write is never committed over the old file.
std::optional<std::string> atomic_write(const fs::path& path, std::string_view bytes) {
  namespace temp_file = vantrel_common::temp_file;
  // Locked while written, so a run killed meanwhile leaves a file the next
  // start knows to be dead and removes.
  std::error_code ec;
  temp_file::TempFile tmp = temp_file::TempFile::create_beside(path, ec);
  if (!ec) ec = temp_file::write_all(tmp.fd(), bytes);
  if (!ec) ec = tmp.commit(path, temp_file::new_file_mode());
  if (ec) return ec.message();
  return std::nullopt;
}

namespace {

constexpr std::string_view kTarget = "vantrel_ui::platform";

// Whether `path` is named for the first time this run.
bool first_naming(const fs::path& path) {
  // The set lasts as long as the process and is locked, so that two threads reporting one path at
  // once log it once.
  static std::mutex mutex;
  static std::set<fs::path> named;
  std::lock_guard lock(mutex);
  return named.insert(path).second;
}

}  // namespace

// Logs one warning per path. The reason is whatever is found to be in the way at the path, and
// `failure` only when there is nothing to tell.
void own_file_not_written(std::string_view what, const fs::path& path, const std::string& failure) {
  if (!first_naming(path)) return;
  const auto in_the_way = vantrel_common::files::in_the_way(path, vantrel_common::files::Wanted::File);
  VLOG_WARN(kTarget, std::string(what) + " not written: " + in_the_way.value_or(failure), {"path", path.string()});
}

void remove_own_file(std::string_view what, const fs::path& path) {
  const std::error_code ec = vantrel_common::files::remove_file(path);
  // Success is tested first, as asking first_naming records the path and would use up its one
  // warning.
  if (!ec || !first_naming(path)) return;
  const auto in_the_way = vantrel_common::files::in_the_way(path, vantrel_common::files::Wanted::File);
  VLOG_WARN(kTarget, std::string(what) + " left in place: " + in_the_way.value_or(ec.message()),
            {"path", path.string()});
}

// A missing file, one that is not regular and a failed read all give nullopt, while an empty file
// gives an empty string.
std::optional<std::string> read_own_file(const fs::path& path, std::uint64_t limit) {
  std::error_code ec;
  vantrel_common::files::File file = vantrel_common::files::File::open_regular(path, ec);
  if (ec) return std::nullopt;
  std::string text;
  // The call returns an error, so true means that reading failed.
  if (file.read_to_end(text, limit)) return std::nullopt;
  return text;
}

const std::string& session_tag() {
  static const std::string tag = [] {
    const long pid = vantrel_common::files::current_process();
    // Made on the first call and then fixed. A start time that cannot be read is written as 0,
    // which session_alive knows how to take.
    return std::to_string(pid) + "-" + std::to_string(vantrel_common::files::process_start_time(pid).value_or(0));
  }();
  return tag;
}

// Unlike session_tag, it gives nothing when the start time is unknown, so a 0 never stands in for
// it here.
std::optional<std::string> session_tag_of(long pid) {
  const auto start = vantrel_common::files::process_start_time(pid);
  if (!start) return std::nullopt;
  return std::to_string(pid) + "-" + std::to_string(*start);
}

// A tag is alive only while its process id belongs to the process that started at the tagged time:
// "4321-98765" is dead once 4321 has gone to a later process. Malformed tags count as dead.
bool session_alive(std::string_view tag) {
  const auto dash = tag.find('-');
  if (dash == std::string_view::npos || dash == 0) return false;
  long pid = 0;
  unsigned long long start = 0;
  try {
    std::size_t used = 0;
    pid = std::stol(std::string(tag.substr(0, dash)), &used);
    // stol stops quietly at the first odd character, so "12x-5" would pass as 12; comparing the
    // length used refuses it.
    if (used != dash) return false;
    const std::string rest(tag.substr(dash + 1));
    start = std::stoull(rest, &used);
    if (used != rest.size()) return false;
  } catch (...) {
    // Reached when a part has no digits to read or a number too large for its type.
    return false;
  }
  if (pid <= 0) return false;
  if (const auto s = vantrel_common::files::process_start_time(pid)) return *s == start;
  // With no start time to compare, only a tag that carries 0 can match, and only while the process
  // exists.
  return vantrel_common::files::process_exists(pid) && start == 0;
}

}  // namespace vantrel_ui::platform
