// The file-system layer on POSIX systems, behind files.hpp; temporary files
// (temp_file.hpp) are in temp_file.cpp beside it. Every system file call the
// program makes lives in this folder, which another system replaces.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "vantrel_common/files.hpp"
#include "vantrel_common/temp_file.hpp"

namespace vantrel_common::files {

namespace {

std::error_code errno_code(int err) { return std::error_code(err, std::generic_category()); }
std::error_code last_error() { return errno_code(errno); }

Info info_of(const struct stat& st) {
  Info info;
  if (S_ISREG(st.st_mode)) {
    info.kind = Kind::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = Kind::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = Kind::Link;
  }
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.mtime_sec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  info.mtime_nsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  info.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.own = st.st_uid == ::geteuid();
  return info;
}

enum ForeignKind { kNotRegular = 1, kLink, kNotOwn, kOtherNames };

class NotRegularCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "vantrel-files"; }
  std::string message(int value) const override {
    switch (value) {
      case kLink:
        return "a symbolic link, not a file of this program's own";
      case kNotOwn:
        return "a file of another user, not a file of this program's own";
      case kOtherNames:
        return "a file with other names (hard links), not a file of this program's own";
      default:
        return "not a regular file";
    }
  }
};

const NotRegularCategory& not_regular_category() {
  static const NotRegularCategory category;
  return category;
}

}  // namespace

std::optional<Info> status(const fs::path& path, std::error_code& ec) {
  ec.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    ec = last_error();
    return std::nullopt;
  }
  return info_of(st);
}

std::error_code writable(const fs::path& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return last_error();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return last_error();
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return errno_code(EACCES);
  return {};
}

std::optional<Info> link_status(const fs::path& path, std::error_code& ec) {
  ec.clear();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    ec = last_error();
    return std::nullopt;
  }
  return info_of(st);
}

std::error_code not_regular_error() { return std::error_code(kNotRegular, not_regular_category()); }
bool is_not_regular(const std::error_code& ec) { return ec == not_regular_error(); }
std::error_code link_error() { return std::error_code(kLink, not_regular_category()); }
std::error_code not_own_error() { return std::error_code(kNotOwn, not_regular_category()); }
std::error_code other_names_error() { return std::error_code(kOtherNames, not_regular_category()); }
bool is_foreign(const std::error_code& ec) { return ec.category() == not_regular_category(); }

bool is_storage_full(const std::error_code& ec) {
  return ec == std::errc::no_space_on_device || (ec.category() == std::generic_category() && ec.value() == EDQUOT);
}

namespace {

std::string quoted(const fs::path& p) { return "\xE2\x80\x9C" + p.string() + "\xE2\x80\x9D"; }

// What a thing that is no folder is, in a user's words.
const char* kind_words(mode_t mode) {
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a file";
}

constexpr const char* kMoveIt = ": move it elsewhere or remove it";

// Why the link at `link`, where a folder should be, leads to none; nothing
// when it does lead to one (or that cannot be told).
std::optional<std::string> link_in_the_way(const fs::path& link) {
  std::error_code ec;
  fs::path leads_to = fs::read_symlink(link, ec);
  if (ec) return std::nullopt;
  if (leads_to.is_relative()) leads_to = (link.parent_path() / leads_to).lexically_normal();
  struct stat target {};
  if (::stat(link.c_str(), &target) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return quoted(link) + " is a link to " + quoted(leads_to) +
             ", which is not there: connect the disk it is on or make that folder, or remove the link";
    }
    if (errno == ELOOP) return quoted(link) + " is a link that leads round in a circle: remove it";
    return std::nullopt;
  }
  if (S_ISDIR(target.st_mode)) return std::nullopt;
  return quoted(link) + " is a link to " + quoted(leads_to) + ", which is " + kind_words(target.st_mode) +
         ", where a folder should be: point it at a folder or remove it";
}

}  // namespace

std::optional<std::string> in_the_way(const fs::path& path, Wanted wanted) {
  fs::path current;
  for (auto it = path.begin(); it != path.end(); ++it) {
    if (it->empty()) continue;  // a trailing separator
    current /= *it;
    if (current == current.root_path()) continue;
    const bool own_name = std::next(it) == path.end() || std::next(it)->empty();
    const bool folder_wanted = !own_name || wanted == Wanted::Folder;
    struct stat named {};
    // Nothing there yet is made by the writer; what cannot be asked (no
    // permission) is no obstacle this can name.
    if (::lstat(current.c_str(), &named) != 0) return std::nullopt;
    if (S_ISDIR(named.st_mode)) {
      if (folder_wanted) continue;
      return quoted(current) + " is a folder, where the program keeps a file of its own" + kMoveIt;
    }
    // At a file's own name the writers put a new file in place of what is
    // there.
    if (!folder_wanted) return std::nullopt;
    if (S_ISLNK(named.st_mode)) {
      if (auto why = link_in_the_way(current)) return why;
      continue;
    }
    return quoted(current) + " is " + kind_words(named.st_mode) + ", where a folder should be" + kMoveIt;
  }
  return std::nullopt;
}

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

File::~File() {
  if (handle_ >= 0) ::close(handle_);
}

File File::open_regular(const fs::path& path, std::error_code& ec) {
  ec.clear();
  // Non-blocking, so that a FIFO in the file's place cannot hold the caller.
  File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) {
    ec = last_error();
    return {};
  }
  struct stat st {};
  if (::fstat(file.handle_, &st) != 0) {
    ec = last_error();
    return {};
  }
  if (S_ISDIR(st.st_mode)) {
    ec = errno_code(EISDIR);
    return {};
  }
  // A device or a pipe is no file of ours, and reading one may never end.
  if (!S_ISREG(st.st_mode)) {
    ec = not_regular_error();
    return {};
  }
  return file;
}

namespace {

// Why what `path` names (not following a final link) could not be opened as
// a file of ours, after open(2) failed with `err`.
std::error_code open_failure(const fs::path& path, int err) {
  struct stat st {};
  if ((err == ELOOP || err == ENXIO || err == EOPNOTSUPP || err == ENODEV) && ::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return link_error();
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return not_regular_error();
  }
  return errno_code(err);
}

// What the open file `fd` is, compared with what `path` names now: no error
// when it is a regular file of this user's with that one name, still the file
// at the path; std::errc::resource_unavailable_try_again when the name was
// changed between the open and the look (to be opened again).
std::error_code check_own(int fd, const fs::path& path) {
  struct stat by_fd {}, by_name {};
  if (::fstat(fd, &by_fd) != 0) return last_error();
  if (S_ISDIR(by_fd.st_mode)) return errno_code(EISDIR);
  if (!S_ISREG(by_fd.st_mode)) return not_regular_error();
  if (::lstat(path.c_str(), &by_name) != 0 || by_name.st_dev != by_fd.st_dev || by_name.st_ino != by_fd.st_ino) {
    return errno_code(EAGAIN);
  }
  if (by_fd.st_uid != ::geteuid()) return not_own_error();
  // (Some file systems count no names at all: 0 is no other name.)
  if (by_fd.st_nlink > 1) return other_names_error();
  return {};
}

// Opens (creating) a file of the program's own at `path` with `access`
// (O_RDWR or O_WRONLY), as File::open_or_create describes.
int open_own(const fs::path& path, int access, File::Foreign foreign, std::error_code& ec) {
  // A name replaced under us while looked at is opened again, a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // A device is not even opened when it can be seen first (opening some
    // does something). What is put there after the look is caught below.
    struct stat seen {};
    const bool special = ::lstat(path.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode) && !S_ISDIR(seen.st_mode);
    // Without following a link, and without waiting on a pipe: a device or a
    // pipe opens (or fails with ENXIO) at once, and fstat says what it is.
    const int fd =
        special ? -1 : ::open(path.c_str(), access | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (special) {
      ec = S_ISLNK(seen.st_mode) ? link_error() : not_regular_error();
    } else {
      ec = fd < 0 ? open_failure(path, errno) : check_own(fd, path);
    }
    if (!ec) {
      // Writes to a regular file never wait; the flag is cleared all the same
      // so that the file behaves as any other.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (fd >= 0) ::close(fd);
    if (ec == std::errc::resource_unavailable_try_again) continue;
    if (!is_foreign(ec) || foreign == File::Foreign::Refuse) return -1;
    // Only the name goes: a link's target, or another name of the file, is
    // left as it is. A folder put there meanwhile is not removed (EISDIR).
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      ec = last_error();
      return -1;
    }
  }
  if (!ec) ec = errno_code(EAGAIN);
  return -1;
}

}  // namespace

File File::open_or_create(const fs::path& path, std::error_code& ec, Foreign foreign) {
  ec.clear();
  return File(open_own(path, O_RDWR, foreign, ec));
}

File File::create(const fs::path& path, std::error_code& ec, Foreign foreign) {
  ec.clear();
  File file(open_own(path, O_WRONLY, foreign, ec));
  // Emptied only now that it is known to be ours (O_TRUNC would empty whatever
  // the open found).
  if (file.valid() && (ec = file.resize(0))) return {};
  return file;
}

std::optional<Info> File::info(std::error_code& ec) const {
  ec.clear();
  struct stat st {};
  if (::fstat(handle_, &st) != 0) {
    ec = last_error();
    return std::nullopt;
  }
  return info_of(st);
}

std::error_code File::read_to_end(std::string& out, std::uint64_t limit) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(handle_, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return {};
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > limit) return std::make_error_code(std::errc::file_too_large);
  }
}

std::error_code File::write_all(std::string_view bytes) { return temp_file::write_all(handle_, bytes); }

std::error_code File::read_at(std::uint64_t offset, void* data, std::size_t size) const {
  auto* to = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(handle_, to + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::error_code File::write_at(std::uint64_t offset, const void* data, std::size_t size) const {
  const auto* from = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(handle_, from + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? last_error() : std::make_error_code(std::errc::io_error);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::error_code File::resize(std::uint64_t size) const {
  return ::ftruncate(handle_, static_cast<off_t>(size)) == 0 ? std::error_code() : last_error();
}

std::error_code File::sync() const { return ::fsync(handle_) == 0 ? std::error_code() : last_error(); }

std::error_code File::try_lock() const {
  return ::flock(handle_, LOCK_EX | LOCK_NB) == 0 ? std::error_code() : last_error();
}

std::error_code File::close() {
  if (handle_ < 0) return errno_code(EBADF);
  const int rc = ::close(handle_);
  handle_ = -1;
  return rc == 0 ? std::error_code() : last_error();
}

MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = other.data_;
    size_ = other.size_;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

MappedFile MappedFile::map(const File& file, std::uint64_t size, std::error_code& ec) {
  ec.clear();
  MappedFile mapped;
  if (size == 0) return mapped;
  void* m = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.handle_, 0);
  if (m == MAP_FAILED) {
    ec = last_error();
    return mapped;
  }
  mapped.data_ = static_cast<const std::uint8_t*>(m);
  mapped.size_ = size;
  return mapped;
}

std::error_code remove_file(const fs::path& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? std::error_code() : last_error();
}

std::error_code replace(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : last_error();
}

void sync_folder(const fs::path& folder) {
  const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

std::error_code replace_with(const fs::path& path, const fs::path& temporary, std::string_view bytes,
                             bool durable) {
  std::error_code ec;
  // The temporary name is ours alone: whatever stands there (a crashed
  // writer's file, a link) goes.
  File file = File::create(temporary, ec, File::Foreign::Replace);
  if (ec) return ec;
  if ((ec = file.write_all(bytes)) || (durable && (ec = file.sync())) || (ec = file.close()) ||
      (ec = replace(temporary, path))) {
    ::unlink(temporary.c_str());
    return ec;
  }
  if (durable) sync_folder(path.parent_path());
  return {};
}

std::optional<Space> space(const fs::path& folder) {
  struct statvfs fsinfo {};
  if (::statvfs(folder.c_str(), &fsinfo) != 0) return std::nullopt;
  return Space{static_cast<std::uint64_t>(fsinfo.f_blocks) * fsinfo.f_frsize,
               static_cast<std::uint64_t>(fsinfo.f_bavail) * fsinfo.f_frsize};
}

std::error_code create_private_folders(const fs::path& folder) {
  fs::path current;
  for (const auto& part : folder) {
    current /= part;
    struct stat st {};
    if (::stat(current.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return errno_code(ENOTDIR);
    }
    if (errno != ENOENT) return last_error();
    if (::mkdir(current.c_str(), 0700) != 0) {
      if (errno == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return last_error();
    }
    // The umask may have taken bits away, never added; make the mode exact.
    ::chmod(current.c_str(), 0700);
  }
  return {};
}

std::optional<fs::path> create_private_temp_folder(const std::string& prefix, std::error_code& ec) {
  ec.clear();
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  std::string templ = (base / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(templ.data())) {  // mode 0700
    ec = last_error();
    return std::nullopt;
  }
  return fs::path(templ);
}

std::optional<fs::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home && fs::path(home).is_absolute()) {
    return fs::path(home);
  }
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir && fs::path(found->pw_dir).is_absolute()) {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

long current_process() { return static_cast<long>(::getpid()); }

namespace {

// The fields of the process's stat after its command name (field 2), which
// may hold spaces and parentheses: counted from the last ')'. Nothing when
// the system does not say.
std::optional<std::string> stat_after_name(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  return line.substr(close + 1);
}

// A process that has exited keeps its entry until its parent collects it (a
// zombie, 'Z'), and shows 'X' (or 'x' on older systems) on its way out: it
// runs no more.
bool exited(char state) { return state == 'Z' || state == 'X' || state == 'x'; }

}  // namespace

// Field 22 of the process's stat: its start in clock ticks since boot.
std::optional<unsigned long long> process_start_time(long pid) {
  const auto fields = stat_after_name(pid);
  if (!fields) return std::nullopt;
  std::istringstream rest(*fields);
  std::string field;
  for (int i = 3; i <= 22; ++i) {
    if (!(rest >> field)) return std::nullopt;
    if (i == 3 && (field.size() != 1 || exited(field[0]))) return std::nullopt;
  }
  try {
    return std::stoull(field);
  } catch (...) {
    return std::nullopt;
  }
}

bool process_exists(long pid) {
  if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
  const auto fields = stat_after_name(pid);
  std::istringstream rest(fields.value_or(""));
  char state = 0;
  return !(rest >> state) || !exited(state);
}

}  // namespace vantrel_common::files
