#include <vantrel_engine/action/clip.hpp>

namespace vantrel_engine::action {
namespace {

using vantrel_common::Err;


}  // namespace

EngineResult<CommandPtr> edit_clip(vm::Project& project, vm::ClipId clip,
                                   const std::function<vm::ProjectResult<void>(vm::Project&)>& operation) {
  const vm::Clip* current = project.clip(clip);
  if (current == nullptr) return model_error(vm::ProjectError::UnknownClip{clip});
  vm::Clip snapshot = *current;
  auto done = operation(project);
  if (!done) return model_error(std::move(done).error());
  return CommandPtr(std::make_unique<RestoreClipCommand>(std::move(snapshot)));
}

EngineResult<CommandPtr> RestoreClipCommand::run(EditContext& ctx) const {
  vm::Clip* current = ctx.project.clip(snapshot_.id);
  if (current == nullptr) return model_error(vm::ProjectError::UnknownClip{snapshot_.id});
  auto inverse = std::make_unique<RestoreClipCommand>(*current);
  // No validation: the snapshot is a state the clip had.
  *current = snapshot_;
  return CommandPtr(std::move(inverse));
}

bool RestoreClipCommand::changes(const vm::Project& project) const {
  const vm::Clip* current = project.clip(snapshot_.id);
  return current == nullptr || !(*current == snapshot_);
}

EngineResult<CommandPtr> set_beats(vm::Project& project, vm::ClipId clip, std::vector<int64_t> beats) {
  return edit_clip(project, clip, [&](vm::Project& p) -> vm::ProjectResult<void> {
    auto stored = p.set_clip_beats(clip, std::move(beats));
    if (!stored) return vm::project_error(std::move(stored).error());
    return {};
  });
}

}  // namespace vantrel_engine::action
