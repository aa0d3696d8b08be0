#pragma once
// The file-system steps of loading and saving settings, behind a small interface
// so the rest of the component stays portable.

#include "vantrel_common/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel_settings::file_io {

// The whole file; empty when it does not exist. The error is the system's
// description of the failure.
vantrel_common::Result<std::optional<std::string>, std::string> read_file(
    const std::filesystem::path& path);

// Creates the folder and every missing parent, each new one readable by its
// owner only. Folders that exist are left as they are.
vantrel_common::Result<void, std::string> create_private_folders(
    const std::filesystem::path& folder);

// Replaces the file's contents all at once: a private temporary file in the same
// folder is written, flushed to disk and renamed over the file, so readers see
// either the old text or the new one, never a part. A symbolic link is followed
// and stays a link. The file ends up readable by its owner only.
vantrel_common::Result<void, std::string> write_atomically(const std::filesystem::path& path,
                                                          std::string_view contents);

// The user's home folder, or empty when it cannot be determined.
std::optional<std::filesystem::path> home_folder();

}  // namespace vantrel_settings::file_io
