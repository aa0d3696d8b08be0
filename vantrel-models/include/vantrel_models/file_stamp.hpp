#pragma once
// What shows that a project file is still the one a run read or last wrote.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vantrel_models::persist {

// 64-bit FNV-1a: the same value for the same bytes in every run and build,
// so that a hash may be kept in a file and compared by a later run.
std::uint64_t fnv1a64(std::string_view bytes);

// Where the file is (links followed, made absolute) and a hash of its text
// (fnv1a64, a final line feed left out). Reading and saving a project file
// make one (persist.hpp). Its text, not its name, size or time, tells whether
// the file changed: a rewrite of the same size within one tick of a coarse
// clock is still seen.
struct FileStamp {
  std::filesystem::path path;
  std::uint64_t hash = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` as it was when it held text of `hash` (a
// hash a run kept for a later one).
FileStamp stamp_of(const std::filesystem::path& path, std::uint64_t hash);

}  // namespace vantrel_models::persist
