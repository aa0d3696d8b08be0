#pragma once
// Autosave slot files: where unsaved work is kept for recovery, and the
// sidecar ("<slot>.meta.json", {"source": path-or-null}) naming the project
// path the work belongs to. Plain file functions, safe on any thread; the
// preview worker writes slots, the shell's recovery offer reads and removes them.

#include <filesystem>
#include <optional>
#include <string>

#include "vantrel_common/result.hpp"

namespace vantrel_ui::autosave {

// "<16 hex digits of the path's 64-bit FNV-1a>.vantrel" for a project with a
// path, "unsaved-<pid>.vantrel" without one.
std::filesystem::path slot_path(const std::filesystem::path& folder,
                                const std::optional<std::filesystem::path>& project_path);

std::filesystem::path meta_path(const std::filesystem::path& slot);

// Writes the sidecar atomically; the error text on failure.
vantrel_common::Result<void, std::string> write_slot_meta(const std::filesystem::path& slot,
                                                          const std::optional<std::filesystem::path>& source);

// The sidecar's source: nullopt when it cannot be read or is not of the
// right form; an inner nullopt for work that had no path.
std::optional<std::optional<std::filesystem::path>> read_slot_meta(const std::filesystem::path& slot);

// Deletes the slot file and its sidecar; errors are ignored.
void remove_slot(const std::filesystem::path& slot);

}  // namespace vantrel_ui::autosave
