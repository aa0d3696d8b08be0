#include "vantrel_common/temp_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace vantrel_common::temp_file {

namespace fs = std::filesystem;

namespace {

std::error_code errno_code(int err) { return std::error_code(err, std::generic_category()); }

fs::path folder_of(const fs::path& target) {
  fs::path dir = target.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

void sync_folder(const fs::path& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

std::string_view temporary_stem(std::string_view target_name) {
  if (target_name.size() <= kMaxStemBytes) return target_name;
  std::size_t cut = kMaxStemBytes;
  // Back off continuation bytes so the cut falls between two characters.
  while (cut > 0 && (static_cast<unsigned char>(target_name[cut]) & 0xC0) == 0x80) --cut;
  return target_name.substr(0, cut);
}

namespace {

std::size_t trailing_digits(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] >= '0' && s[s.size() - 1 - n] <= '9') ++n;
  return n;
}

// Takes "<digits>-<digits>" off the end of `rest`; false when it does not end so.
bool take_writer_and_number(std::string_view& rest) {
  for (int part = 0; part < 2; ++part) {
    const std::size_t n = trailing_digits(rest);
    if (n == 0) return false;
    rest.remove_suffix(n);
    if (part == 0) {
      if (rest.empty() || rest.back() != '-') return false;
      rest.remove_suffix(1);
    }
  }
  return true;
}

}  // namespace

bool is_temporary_name(std::string_view name, std::string_view target_name, std::string_view suffix) {
  if (suffix.size() > kMaxSuffixBytes) suffix = {};
  if (name.size() < 2 || name.front() != '.') return false;
  name.remove_prefix(1);
  // Read from the end: the suffix, the number, "-", the writer, the marker;
  // what is left is the stem.
  if (!name.ends_with(suffix)) return false;
  name.remove_suffix(suffix.size());
  if (!take_writer_and_number(name) || !name.ends_with(kMarker)) return false;
  name.remove_suffix(kMarker.size());
  if (target_name.empty()) return !name.empty();
  return name == temporary_stem(target_name);
}

std::error_code write_all(int fd, std::string_view data, Writer writer) {
  if (writer == nullptr) writer = [](int f, const void* d, std::size_t n) { return ::write(f, d, n); };
  while (!data.empty()) {
    const ssize_t n = writer(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_code(errno);
    }
    // A device that takes nothing now will take nothing on the next try either.
    if (n == 0) return errno_code(EIO);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

TempFile::TempFile(TempFile&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
    other.path_.clear();
  }
  return *this;
}

TempFile::~TempFile() { release(); }

void TempFile::release() {
  // Unlink before closing: once the lock goes, a cleaner may take the name.
  if (!path_.empty()) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

TempFile TempFile::create_beside(const fs::path& target, std::error_code& ec, std::string_view suffix) {
  ec.clear();
  const fs::path dir = folder_of(target);
  std::random_device device;
  std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                         static_cast<std::uint64_t>(::getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".";
    name += temporary_stem(target.filename().native());
    name += kMarker;
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(random() % 1000000000000ull);
    if (suffix.size() <= kMaxSuffixBytes) name += suffix;
    const fs::path candidate = dir / name;
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      ec = errno_code(errno);
      return {};
    }
    TempFile t;
    t.fd_ = fd;
    t.path_ = candidate;
    if (::flock(fd, LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) {
      ec = errno_code(errno);
      return {};  // t removes the file
    }
    // Where the file system keeps no locks the file simply goes unlocked: no
    // cleaner can lock it either, so none removes it.
    // A cleaner may have locked and removed the file between its creation and
    // our lock; then the name is gone and another is drawn.
    struct stat by_name {}, by_fd {};
    if (::fstat(fd, &by_fd) != 0 || ::lstat(candidate.c_str(), &by_name) != 0 || by_name.st_ino != by_fd.st_ino ||
        by_name.st_dev != by_fd.st_dev) {
      ::close(t.fd_);
      t.fd_ = -1;
      t.path_.clear();
      continue;
    }
    return t;
  }
  ec = errno_code(EEXIST);
  return {};
}

std::error_code TempFile::commit(const fs::path& target, mode_t mode) {
  if (const std::error_code ec = sync(mode)) return ec;
  return rename_to(target);
}

std::error_code TempFile::sync(mode_t mode) {
  if (fd_ < 0) return errno_code(EBADF);
  if (::fchmod(fd_, mode) != 0) return errno_code(errno);
  if (::fsync(fd_) != 0) return errno_code(errno);
  return {};
}

std::error_code TempFile::rename_to(const fs::path& target) {
  if (fd_ < 0) return errno_code(EBADF);
  if (::rename(path_.c_str(), target.c_str()) != 0) return errno_code(errno);
  path_.clear();
  const int fd = fd_;
  fd_ = -1;
  // The data reached the device before the rename; a close error now cannot
  // undo a complete file.
  ::close(fd);
  sync_folder(folder_of(target));
  return {};
}

mode_t new_file_mode() {
  // Read from the process status rather than with umask(2), which would change
  // the mask for a moment under other threads.
  mode_t mask = 022;
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    std::fclose(f);
  }
  return 0666 & ~mask;
}

namespace {

// Removes the entry `name` of the open folder `dfd` when it is a regular file
// that nobody holds locked, and it is still the file opened under that name.
bool remove_unheld_at(int dfd, const char* name) {
  const int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  bool removed = false;
  struct stat by_fd {};
  if (::fstat(fd, &by_fd) == 0 && S_ISREG(by_fd.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat by_name {};
    removed = ::fstatat(dfd, name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 && by_name.st_ino == by_fd.st_ino &&
              by_name.st_dev == by_fd.st_dev && ::unlinkat(dfd, name, 0) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

std::size_t remove_stale(const fs::path& folder, std::string_view target_name) {
  std::size_t removed = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const int dfd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (is_temporary_name(entry->d_name, target_name) && remove_unheld_at(dfd, entry->d_name)) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool remove_if_unheld(const fs::path& path) {
  if (!path.has_filename()) return false;
  // A file made with a suffix ends with it, so its extension is the suffix
  // (for a file made without one, the extension is the number's part).
  const std::string name = path.filename().native();
  const std::string extension = path.extension().native();
  if (!is_temporary_name(name) && !is_temporary_name(name, {}, extension)) return false;
  const int dfd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  const bool removed = remove_unheld_at(dfd, path.filename().c_str());
  ::close(dfd);
  return removed;
}

fs::path resolve_links(const fs::path& path, std::error_code& ec) {
  ec.clear();
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::error_code read_ec;
    const fs::path next = fs::read_symlink(current, read_ec);
    if (read_ec) {
      ec = read_ec;
      return current;
    }
    current = next.is_absolute() ? next : folder_of(current) / next;
  }
  ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return current;
}

}  // namespace vantrel_common::temp_file
