#pragma once
// The file-system calls the program makes beyond std::filesystem: opening a
// file without blocking on a pipe or a device, writing the program's own
// files without following a link into another, a file's size and identity,
// reads and writes that finish or fail as a whole, replacing a file whole,
// free space, private folders and whether another process still runs.
//
// Everything here, with temp_file.hpp, is implemented once per operating
// system, in one folder (src/posix/ on this system); no other source calls the
// system's file functions. Errors are the system's codes in the generic category, so
// callers compare them with std::errc. Any thread; a File is used by one
// thread at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vantrel_common::files {

namespace fs = std::filesystem;

enum class Kind { Regular, Directory, Link, Other };

// What the system knows about a file. `device` and `inode` together name it
// among all files of the machine, whatever path leads to it.
struct Info {
  Kind kind = Kind::Other;
  std::uint64_t size = 0;
  // Last change of the contents since the epoch, as seconds and nanoseconds.
  std::int64_t mtime_sec = 0;
  std::int64_t mtime_nsec = 0;
  // Permission bits (07777).
  std::uint32_t permissions = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // Whether the user this process runs as owns it.
  bool own = false;

  bool same_file(const Info& other) const { return device == other.device && inode == other.inode; }
};

// The file `path` names, following links; nothing and an error when it cannot
// be asked (std::errc::no_such_file_or_directory when it does not exist).
std::optional<Info> status(const fs::path& path, std::error_code& ec);
// The same without following a final link: a link is reported as Kind::Link.
std::optional<Info> link_status(const fs::path& path, std::error_code& ec);

// Whether this process may write the existing file `path` names (following
// links): no error when it may, else why not (permission_denied, a read-only
// file system, …). A file marked read-only (no write permission for anyone)
// counts as not writable for the superuser too, who could write it anyway:
// replacing a file by renaming another over it needs only the folder's
// permission, so a writer that means to keep a read-only file as it is asks
// here first.
std::error_code writable(const fs::path& path);

// The error open_regular reports for a pipe, a device or a socket.
std::error_code not_regular_error();
bool is_not_regular(const std::error_code& ec);
// The errors the writers of the program's own files (open_or_create, create)
// report for what stands at their path and is no file of the program's own:
// a symbolic link, a file of another user, a file with other names besides
// this one (hard links), and not_regular_error() for a pipe, a device or a
// socket. Writing into any of them would write somewhere else than the file
// the program keeps at that path.
std::error_code link_error();
std::error_code not_own_error();
std::error_code other_names_error();
bool is_foreign(const std::error_code& ec);
// Whether an error means the disk or the user's quota is full.
bool is_storage_full(const std::error_code& ec);

// What the program means to keep at one of its own paths.
enum class Wanted { File, Folder };
// Why one of the program's own files (or folders) at `path` could not be
// made or written, when something there stands in the way: the first of its
// folders that is none (a file, a pipe, a link to nothing or to a file), or
// `path` itself when it holds what the writers never replace (a folder where
// a file goes; for a folder, anything but a folder or a link to one). A
// sentence naming it and what to do about it, without a final full stop;
// nothing when nothing there explains the failure (a full disk, a folder
// that may not be written), and a link, a pipe or a device at a file's own
// name is no obstacle, since the writers replace it.
std::optional<std::string> in_the_way(const fs::path& path, Wanted wanted);

// An open file, closed when this object goes away.
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens for reading a file that must be a regular one, following links.
  // Opening never waits: a pipe without a writer, a device or a terminal is
  // refused (std::errc::is_a_directory for a folder, not_regular_error() for
  // the rest) without a byte read from it.
  static File open_regular(const fs::path& path, std::error_code& ec);
  // What the writers below do with something at their path that is no file
  // of the program's own (see is_foreign): leave it and fail with its error,
  // or remove that name (a link goes, never what it leads to) and create a
  // new file in its place. A folder is never removed.
  enum class Foreign { Refuse, Replace };

  // Opens one of the program's own files for reading and writing, creating
  // it (mode 0644 narrowed by the umask) when it does not exist. Never
  // follows a link at the path and never waits on a pipe; the file opened
  // must be a regular file that this user owns, with no other name, and
  // still the file at the path once open. A folder is
  // std::errc::is_a_directory; the rest that is no file of ours, one of the
  // errors is_foreign names.
  static File open_or_create(const fs::path& path, std::error_code& ec, Foreign foreign = Foreign::Refuse);
  // The same for writing, the file emptied once it is known to be ours.
  static File create(const fs::path& path, std::error_code& ec, Foreign foreign = Foreign::Refuse);

  bool valid() const { return handle_ >= 0; }
  std::optional<Info> info(std::error_code& ec) const;

  // Appends the rest of the file to `out`. With a limit, stops with
  // std::errc::file_too_large once `out` would hold more than `limit` bytes
  // (at most one read beyond it is taken).
  std::error_code read_to_end(std::string& out, std::uint64_t limit = UINT64_MAX);
  // Writes every byte at the current position; a write that takes nothing
  // fails with std::errc::io_error instead of being retried for ever.
  std::error_code write_all(std::string_view bytes);
  // Reads or writes exactly `size` bytes at `offset`; the end of the file
  // before that is std::errc::io_error.
  std::error_code read_at(std::uint64_t offset, void* data, std::size_t size) const;
  std::error_code write_at(std::uint64_t offset, const void* data, std::size_t size) const;
  std::error_code resize(std::uint64_t size) const;
  // Flushes the contents to the device.
  std::error_code sync() const;
  // Takes an exclusive lock on the whole file without waiting, held until the
  // file is closed, whatever way the process ends; an error when another
  // process holds it.
  std::error_code try_lock() const;
  // Closes now, reporting the error a delayed write may surface here.
  std::error_code close();

 private:
  friend class MappedFile;
  explicit File(int handle) : handle_(handle) {}
  int handle_ = -1;
};

// The first `size` bytes of a file mapped read-only into memory. Reading past
// the file's current end is fatal for the process: map no more than its size.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  static MappedFile map(const File& file, std::uint64_t size, std::error_code& ec);

  const std::uint8_t* data() const { return data_; }
  std::uint64_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
};

// Removes a file (not a folder). A file that is not there is no error.
std::error_code remove_file(const fs::path& path);
// Renames `from` over `to` in one step: a reader sees the old file or the new
// one, never neither.
std::error_code replace(const fs::path& from, const fs::path& to);
// Makes the names in a folder (a rename, a new file) reach the device.
void sync_folder(const fs::path& folder);

// Replaces `path` with `bytes` by writing `temporary` (a name beside it, in
// the same folder), flushing it and renaming it over `path`, so a crash leaves
// the old or the new file, never a torn one. Whatever stands at either name
// is replaced, never written through: a link at `path` is replaced by the new
// file, and a link or a special file at `temporary` is removed first. With
// `durable` the rename is flushed too. On failure the temporary file is
// removed.
std::error_code replace_with(const fs::path& path, const fs::path& temporary, std::string_view bytes,
                             bool durable);

struct Space {
  std::uint64_t capacity = 0;   // the file system's size
  std::uint64_t available = 0;  // free to this user
};
// The space of the file system that holds `folder`.
std::optional<Space> space(const fs::path& folder);

// Creates each missing folder of `folder` readable by its owner only (0700).
// Folders that exist are left as they are; a file in the way is
// std::errc::not_a_directory.
std::error_code create_private_folders(const fs::path& folder);
// Creates a new folder that only its owner can enter, named `prefix` and a
// random part, in the system's temporary folder.
std::optional<fs::path> create_private_temp_folder(const std::string& prefix, std::error_code& ec);

// The user's home folder: $HOME when it is an absolute path, else the one the
// system's user database names; nothing when neither says.
std::optional<fs::path> home_folder();

// This process's id.
long current_process();
// When a running process started, in a unit that only orders and tells apart
// processes with the same id (ticks since boot here); nothing when the process
// is gone or the system does not say. A process that has exited is gone even
// while its parent has not collected it yet.
std::optional<unsigned long long> process_start_time(long pid);
// Whether a process with this id runs (it may belong to another user); one
// that has exited does not.
bool process_exists(long pid);

}  // namespace vantrel_common::files
