#pragma once
// Temporary files written beside a file they will replace, and the removal of
// those a crashed writer left behind.
//
// A temporary file is named ".<stem>.vtmp-<pid>-<random><suffix>", where the
// stem is the target's file name cut to at most kMaxStemBytes (so the name stays
// within the file system's 255 bytes however long the target's is), is
// created readable and writable by its owner only, and is held under an
// exclusive advisory lock for as long as its writer has it open. The lock goes
// away with the writer's process however it ends, so a temporary file whose
// lock can be taken belongs to nobody and may be removed.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vantrel_common::temp_file {

// The part of a temporary file's name that marks it as ours.
inline constexpr std::string_view kMarker = ".vtmp-";
// The longest part of the target's name a temporary name repeats, and the
// longest suffix it keeps (a longer one is left off).
inline constexpr std::size_t kMaxStemBytes = 64;
inline constexpr std::size_t kMaxSuffixBytes = 32;

// The part of `target_name` that names its temporary files: the whole name
// when short, else its first bytes up to kMaxStemBytes, not cutting a UTF-8
// character in two.
std::string_view temporary_stem(std::string_view target_name);

// True when `name` (a file name, no folder) is exactly the name a temporary
// file of ours gets for the target named `target_name` (any target when it is
// empty) and `suffix`: ".", the stem, the marker, digits, "-", digits, then the
// suffix and nothing after it. A suffix longer than kMaxSuffixBytes counts as
// none, as it does when the file is made. A user's file that only begins like
// one ("…vtmp-7-7-notes.txt") is not ours.
bool is_temporary_name(std::string_view name, std::string_view target_name = {}, std::string_view suffix = {});

// A write function with the contract of POSIX write(2); tests inject failing ones.
using Writer = ssize_t (*)(int fd, const void* data, std::size_t size);

// Writes every byte, retrying after interruptions and short writes. A write that
// accepts nothing ends with an error instead of being retried for ever.
std::error_code write_all(int fd, std::string_view data, Writer writer = nullptr);

class TempFile {
 public:
  TempFile() = default;
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Removes the file unless it was committed.
  ~TempFile();

  // Creates a new locked temporary file in the folder of `target` (which need
  // not exist). `suffix` ends the name, e.g. an extension that names a format;
  // one longer than kMaxSuffixBytes is left off.
  static TempFile create_beside(const std::filesystem::path& target, std::error_code& ec,
                                std::string_view suffix = {});

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  // Flushes the contents to the device, gives the file `mode` and renames it over
  // `target`, then makes the rename durable. The lock is held until the rename
  // is done, so no cleaner can take the file from under it. On failure the
  // temporary file is removed when this object goes away.
  std::error_code commit(const std::filesystem::path& target, mode_t mode);
  // The first half of commit: the contents flushed to the device and the file
  // given `mode`; rename_to then puts it in place. Between the two a writer
  // may still decide not to replace the target.
  std::error_code sync(mode_t mode);

  // Renames without flushing or changing the mode (a file another library wrote
  // by name and already closed), keeping the lock until the rename is done.
  std::error_code rename_to(const std::filesystem::path& target);

 private:
  void release();
  int fd_ = -1;
  std::filesystem::path path_;
};

// The mode a new file gets: read and write for all, narrowed by the umask.
mode_t new_file_mode();

// Removes the temporary files of `target_name` (every target when empty) in
// `folder` whose writers are gone: regular files named exactly as
// is_temporary_name says, without a suffix, that nobody holds locked. Files
// of live writers, and every other file, are left alone. Returns how many
// were removed.
std::size_t remove_stale(const std::filesystem::path& folder, std::string_view target_name = {});

// Removes the one temporary file at `path` when its writer is gone: only a
// regular file named exactly as a temporary file of ours, without a suffix or
// with its own extension as the suffix, that nobody holds locked. True when
// it went.
bool remove_if_unheld(const std::filesystem::path& path);

// Follows a chain of symbolic links from `path` to the file they name, which
// need not exist. Fails with too_many_symbolic_link_levels on a loop.
std::filesystem::path resolve_links(const std::filesystem::path& path, std::error_code& ec);

}  // namespace vantrel_common::temp_file
