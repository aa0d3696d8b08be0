#include "file_io.hpp"

#include <cerrno>
#include <cstring>

#include "vantrel_common/files.hpp"
#include "vantrel_common/temp_file.hpp"

namespace vantrel_settings::file_io {

namespace fs = std::filesystem;
using vantrel_common::Err;
using vantrel_common::Result;

namespace files = vantrel_common::files;
namespace temp_file = vantrel_common::temp_file;

namespace {

constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kDanglingLink = "a symbolic link to a file that does not exist";
constexpr const char* kReadOnly = "the file is read-only, so it was left as it is";
constexpr const char* kNotOwn = "the file belongs to another user, so it was left as it is";

std::string describe(int err) { return std::strerror(err); }

}  // namespace

Result<std::optional<std::string>, std::string> read_file(const fs::path& path) {
  std::error_code ec;
  files::File file = files::File::open_regular(path, ec);
  if (files::is_not_regular(ec)) return Err{std::string(kNotRegular)};
  if (ec) {
    // A parent that is a plain file means the file cannot exist either.
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
      std::error_code link_ec;
      const auto link = files::link_status(path, link_ec);
      if (link && link->kind == files::Kind::Link) return Err{std::string(kDanglingLink)};
      return std::optional<std::string>();
    }
    return Err{describe(ec.value())};
  }
  // Settings are a few lines: a file far larger (a link to a video, a log)
  // is none, and reading it whole would hold up the start by its size.
  const auto too_large = [] {
    return Err{"it is larger than " + std::to_string(kMaxSettingsBytes >> 20) +
               " MiB, more than a settings file holds"};
  };
  if (const auto info = file.info(ec); info && info->size > kMaxSettingsBytes) return too_large();
  std::string contents;
  ec = file.read_to_end(contents, kMaxSettingsBytes);
  if (ec == std::errc::file_too_large) return too_large();
  if (ec) return Err{describe(ec.value())};
  return std::optional<std::string>(std::move(contents));
}

Result<void, std::string> create_private_folders(const fs::path& folder) {
  if (const std::error_code ec = files::create_private_folders(folder)) return Err{describe(ec.value())};
  return {};
}

Result<void, std::string> write_atomically(const fs::path& path, std::string_view contents,
                                           temp_file::Writer writer) {
  // Write where a link points, so a linked settings file stays linked; but only
  // over a regular file: a link to nothing or to a device is the user's to fix.
  std::error_code ec;
  const fs::path target = temp_file::resolve_links(path, ec);
  if (ec) return Err{ec.message()};
  // A new file is readable by its owner only (it may hold an API key); one
  // that exists keeps the mode its owner gave it.
  mode_t mode = 0600;
  if (const auto info = files::link_status(target, ec)) {
    if (info->kind == files::Kind::Directory) return Err{describe(EISDIR)};
    if (info->kind != files::Kind::Regular) return Err{std::string(kNotRegular)};
    // Replaced, it would become this user's (the superuser's, run with the
    // user's home), and its owner could no longer read it.
    if (!info->own) return Err{std::string(kNotOwn)};
    // Renaming over it would need only the folder's permission: a file the
    // user made read-only (or may not write) stays as it is.
    if (const std::error_code denied = files::writable(target)) {
      return Err{denied == std::errc::permission_denied || denied == std::errc::operation_not_permitted
                     ? std::string(kReadOnly)
                     : describe(denied.value())};
    }
    mode = static_cast<mode_t>(info->permissions & 0777);
  } else if (ec != std::errc::no_such_file_or_directory) {
    return Err{describe(ec.value())};
  } else if (target != path) {
    return Err{std::string(kDanglingLink)};
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  temp_file::remove_stale(folder, target.filename().string());

  temp_file::TempFile temp = temp_file::TempFile::create_beside(target, ec);
  if (ec) return Err{describe(ec.value())};
  if ((ec = temp_file::write_all(temp.fd(), contents, writer))) return Err{describe(ec.value())};
  if ((ec = temp.commit(target, mode))) return Err{describe(ec.value())};
  return {};
}

std::size_t remove_stale_temporaries(const fs::path& path) {
  std::error_code ec;
  const fs::path target = temp_file::resolve_links(path, ec);
  if (ec) return 0;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  return temp_file::remove_stale(folder, target.filename().string());
}

std::optional<fs::path> home_folder() { return files::home_folder(); }

}  // namespace vantrel_settings::file_io
