#pragma once
// The per-user folders the program keeps its files in, the identity of this
// process among others of the same user, text of paths for display, and
// atomic file replacement. Qt-free; any thread. On this system the known
// folders are the XDG base and user directories.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel_ui::platform {

namespace fs = std::filesystem;

// $XDG_DATA_HOME, else ~/.local/share (roaming application data elsewhere).
std::optional<fs::path> roaming_data_dir();
// $XDG_CACHE_HOME, else ~/.cache (local application data elsewhere).
std::optional<fs::path> local_cache_dir();
// $HOME, else the password database's home folder.
std::optional<fs::path> profile_dir();
// The user's videos folder (XDG_VIDEOS_DIR of user-dirs.dirs), else ~/Videos
// when it exists.
std::optional<fs::path> videos_dir();
// The user's documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs), else
// ~/Documents when it exists.
std::optional<fs::path> documents_dir();
fs::path temp_dir();

// "Vantrel" in the roaming data folder, else in the profile, else in the
// temporary folder. Not created here.
fs::path app_data_dir();
// "Vantrel/cache" in the local cache folder, else in the profile, else in the
// temporary folder.
fs::path app_cache_dir();
// "untitled.mp4" in the videos folder, else the profile, else the temporary
// folder, as text.
std::string default_export_path();

// The text of a path with invalid UTF-8 sequences replaced by U+FFFD.
std::string display_text(const fs::path& path);
std::string lossy_utf8(std::string_view bytes);
bool valid_utf8(std::string_view bytes);

// Replaces `path` with `bytes`: written to a locked temporary file beside it
// (temp_file.hpp), synced, then renamed over it, so a crash leaves the old or
// the new file, never a torn one, and a temporary file the start-up's
// clean-up knows as dead. Creates nothing but the file. For the program's
// own files: a link, a pipe or a device at `path` is replaced by the new
// file, never followed or written through. Returns the system error's text.
std::optional<std::string> atomic_write(const fs::path& path, std::string_view bytes);
// The whole of one of the program's small files of its own (the recent list,
// a slot's sidecar, an export record): nothing when it is missing, is no
// regular file (a pipe or a device, which could hold the read for ever, or
// a link to one) or holds more than `limit` bytes.
std::optional<std::string> read_own_file(const fs::path& path, std::uint64_t limit = 1 << 20);
// Removes one of the program's own small files (a session marker, an export
// record) by its name only: a link goes, never what it leads to, and a folder
// someone put at the name is left. Something left there is said in the log
// as `what` ("session marker") naming it, as a failed write of it is said
// by own_file_not_written: once a run for each path.
void remove_own_file(std::string_view what, const fs::path& path);
// Says in the log that `what` at `path` could not be written (`failure`, the
// system's text), naming what stands at its place when something does; once
// a run for each path.
void own_file_not_written(std::string_view what, const fs::path& path, const std::string& failure);

// This process among the user's: "<pid>-<start time>". The start time (since
// boot) tells a process id reused by another program from the one that wrote
// a file.
const std::string& session_tag();
// The tag of another process of this user, when it runs.
std::optional<std::string> session_tag_of(long pid);
// Whether the process of a tag is still running (false for a malformed tag).
bool session_alive(std::string_view tag);

}  // namespace vantrel_ui::platform
