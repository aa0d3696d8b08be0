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

namespace vantrel_settings::file_io {

namespace fs = std::filesystem;
using vantrel_common::Err;
using vantrel_common::Result;

namespace {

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
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // A parent that is a plain file means the file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return Err{describe(errno)};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err{describe(errno)};
  if (S_ISDIR(st.st_mode)) return Err{describe(EISDIR)};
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

Result<void, std::string> write_atomically(const fs::path& path, std::string_view contents) {
  fs::path target = path;
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    // Write where the link points, so a linked settings file stays linked.
    auto resolved = fs::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temp_name = ".";
  temp_name += target.filename().string();
  temp_name += ".XXXXXX";
  const std::string pattern = (folder / temp_name).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');

  Fd fd(::mkstemp(name.data()));
  if (fd.get() < 0) return Err{describe(errno)};
  const std::string temp(name.data());
  auto fail = [&](int err) -> Result<void, std::string> {
    ::unlink(temp.c_str());
    return Err{describe(err)};
  };
  if (::fchmod(fd.get(), 0600) != 0) return fail(errno);
  for (std::size_t done = 0; done < contents.size();) {
    const ssize_t n = ::write(fd.get(), contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (fd.close() != 0) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);

  // Make the rename itself durable.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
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
