#include <vantrel_engine/action/project.hpp>

#include <system_error>

#include <vantrel_models/persist.hpp>

namespace vantrel_engine::action::project {

namespace fs = std::filesystem;

EngineResult<void> save(EditContext& ctx, const fs::path& path) {
  if (ctx.dry_run) {
    // Only check that the file could be written there.
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
      return vantrel_common::Err<EngineError>{EngineError(EngineError::Io::from(ec))};
    }
    return {};
  }
  auto saved = vm::persist::save_project(ctx.project, path);
  if (!saved) return vantrel_common::Err<EngineError>{EngineError(EngineError::Io{saved.error().to_string()})};
  ctx.project_path = path;
  return {};
}

}  // namespace vantrel_engine::action::project
