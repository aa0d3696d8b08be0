// POSIX implementation.
#include "file_io.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "vantrel_common/temp_file.hpp"

namespace vantrel_settings::file_io {

namespace fs = std::filesystem;
using vantrel_common::Err;
using vantrel_common::Result;

namespace temp_file = vantrel_common::temp_file;

namespace {

constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kDanglingLink = "a symbolic link to a file that does not exist";

std::string describe(int err) { return std::strerror(err); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the error a delayed write may surface here.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

}  // namespace

Result<std::optional<std::string>, std::string> read_file(const fs::path& path) {
  // Non-blocking, so that a FIFO in the file's place cannot hold the caller.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    const int err = errno;
    // A parent that is a plain file means the file cannot exist either.
    if (err == ENOENT || err == ENOTDIR) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return Err{std::string(kDanglingLink)};
      return std::optional<std::string>();
    }
    return Err{describe(err)};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err{describe(errno)};
  if (S_ISDIR(st.st_mode)) return Err{describe(EISDIR)};
  if (!S_ISREG(st.st_mode)) return Err{std::string(kNotRegular)};
  std::string contents;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err{describe(errno)};
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(contents));
}

Result<void, std::string> create_private_folders(const fs::path& folder) {
  fs::path current;
  for (const auto& part : folder) {
    current /= part;
    struct stat st {};
    if (::stat(current.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return Err{describe(ENOTDIR)};
    }
    if (errno != ENOENT) return Err{describe(errno)};
    if (::mkdir(current.c_str(), 0700) != 0) {
      if (errno == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return Err{describe(errno)};
    }
    // The umask may have taken bits away, never added; make the mode exact.
    ::chmod(current.c_str(), 0700);
  }
  return {};
}

Result<void, std::string> write_atomically(const fs::path& path, std::string_view contents,
                                           temp_file::Writer writer) {
  // Write where a link points, so a linked settings file stays linked; but only
  // over a regular file: a link to nothing or to a device is the user's to fix.
  std::error_code ec;
  const fs::path target = temp_file::resolve_links(path, ec);
  if (ec) return Err{ec.message()};
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Err{describe(EISDIR)};
    if (!S_ISREG(st.st_mode)) return Err{std::string(kNotRegular)};
  } else if (errno != ENOENT) {
    return Err{describe(errno)};
  } else if (target != path) {
    return Err{std::string(kDanglingLink)};
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  temp_file::remove_stale(folder, target.filename().string());

  temp_file::TempFile temp = temp_file::TempFile::create_beside(target, ec);
  if (ec) return Err{describe(ec.value())};
  if ((ec = temp_file::write_all(temp.fd(), contents, writer))) return Err{describe(ec.value())};
  if ((ec = temp.commit(target, 0600))) return Err{describe(ec.value())};
  return {};
}

std::size_t remove_stale_temporaries(const fs::path& path) {
  std::error_code ec;
  const fs::path target = temp_file::resolve_links(path, ec);
  if (ec) return 0;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return temp_file::remove_stale(folder, target.filename().string());
}

std::optional<fs::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home && fs::path(home).is_absolute()) {
    return fs::path(home);
  }
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir && fs::path(found->pw_dir).is_absolute()) {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

}  // namespace vantrel_settings::file_io
