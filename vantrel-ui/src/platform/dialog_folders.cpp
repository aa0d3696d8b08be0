/*
 * Remembers, for each kind of dialog, the folder last used, and opens the next one there while it
 * exists, else in the documents, profile or temp folder.
 */
#include "vantrel_ui/platform/dialog_folders.hpp"

#include "vantrel_ui/platform/folders.hpp"

#include <system_error>

namespace vantrel_ui::platform {

fs::path DialogFolders::start_for(const std::string& kind) const {
  std::error_code ec;
  if (const auto it = last_.find(kind); it != last_.end() && fs::is_directory(it->second, ec)) return it->second;
  if (const auto documents = documents_dir(); documents && fs::is_directory(*documents, ec)) return *documents;
  return profile_dir().value_or(temp_dir());
}

void DialogFolders::remember(const std::string& kind, const fs::path& chosen, bool chosen_is_folder) {
  const fs::path folder = chosen_is_folder ? chosen : chosen.parent_path();
  // A bare file name has no folder, and a relative one would change meaning with the working
  // directory.
  if (folder.empty() || !folder.is_absolute()) return;
  last_[kind] = folder;
}

}  // namespace vantrel_ui::platform
