#pragma once
// The recent-projects list: at most 10 project paths, newest first, kept as a
// pretty-printed JSON array of path strings. Called on the preview worker
// thread (open, save) and read by the shell at start-up; no locking, one
// writer.

#include <filesystem>
#include <string>
#include <vector>

#include "vantrel_common/result.hpp"

namespace vantrel_ui::recent {

inline constexpr std::size_t kMaxRecent = 10;

// The list in `file`; a missing or unreadable file is an empty list.
std::vector<std::filesystem::path> read_recent(const std::filesystem::path& file);

// Puts `path` first (dropping equal entries), keeps 10 and rewrites the file
// atomically; the updated list, or the error text with the file unchanged.
vantrel_common::Result<std::vector<std::filesystem::path>, std::string> push_recent(
    const std::filesystem::path& file, const std::filesystem::path& path);

}  // namespace vantrel_ui::recent
