#pragma once
// What shows that a project file is still the one a run read or last wrote.

#include <cstdint>
#include <filesystem>

namespace vantrel_models::persist {

// Where the file is (links followed, made absolute) and a hash of its text
// (a final line feed left out). Reading and saving a project file make one
// (persist.hpp). Its text, not its name, size or time, tells whether the file
// changed: a rewrite of the same size within one tick of a coarse clock is
// still seen.
struct FileStamp {
  std::filesystem::path path;
  std::uint64_t hash = 0;
  bool operator==(const FileStamp&) const = default;
};

}  // namespace vantrel_models::persist
