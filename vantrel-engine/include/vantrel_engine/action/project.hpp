#pragma once
// Actions on the project as a whole.

#include <filesystem>

#include <vantrel_engine/action.hpp>

namespace vantrel_engine::action::project {

// Writes the project file at `path`; on success the path becomes the engine's
// project path. A failure leaves the path as it was. In a dry run nothing is
// written: only the destination's folder is checked.
EngineResult<void> save(EditContext& ctx, const std::filesystem::path& path);

}  // namespace vantrel_engine::action::project
