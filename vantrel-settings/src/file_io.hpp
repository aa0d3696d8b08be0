#pragma once
// The file-system steps of loading and saving settings, behind a small interface
// so the rest of the component stays portable.

#include "vantrel_common/result.hpp"
#include "vantrel_common/temp_file.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel_settings::file_io {

// The largest settings file read; one larger is refused unread.
inline constexpr std::uint64_t kMaxSettingsBytes = std::uint64_t{4} << 20;

// The whole file; empty when it does not exist. The error is the system's
// description of the failure; something that is not a regular file (a pipe, a
// device), a link to nothing and a file larger than kMaxSettingsBytes are
// errors too, found before anything is read.
vantrel_common::Result<std::optional<std::string>, std::string> read_file(
    const std::filesystem::path& path);

// Creates the folder and every missing parent, each new one readable by its
// owner only. Folders that exist are left as they are.
vantrel_common::Result<void, std::string> create_private_folders(
    const std::filesystem::path& folder);

// Replaces the file's contents all at once: a private temporary file in the same
// folder is written, flushed to disk and renamed over the file, so readers see
// either the old text or the new one, never a part. A symbolic link is followed
// and stays a link; a link to nothing, and a link to or a file in the way that
// is not a regular file, are refused, and so is a file this user may not
// write or that is marked read-only (for the superuser too): it is left as it
// is. A file that exists keeps its mode; a new one is readable by its owner
// only. Temporary files earlier writers of the file left when they crashed are
// removed first. `writer` replaces write(2) in tests.
vantrel_common::Result<void, std::string> write_atomically(const std::filesystem::path& path,
                                                          std::string_view contents,
                                                          vantrel_common::temp_file::Writer writer = nullptr);

// Removes the temporary files that crashed writers of the file at `path` left
// beside it (the writer's process is gone); returns how many.
std::size_t remove_stale_temporaries(const std::filesystem::path& path);

// The user's home folder, or empty when it cannot be determined.
std::optional<std::filesystem::path> home_folder();

}  // namespace vantrel_settings::file_io
