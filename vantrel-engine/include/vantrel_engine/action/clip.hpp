#pragma once
// Edits of one clip's properties in place. Each one looks the clip up, keeps a
// whole copy of it, lets one model operation check and apply the change, and
// returns a RestoreClipCommand holding the copy as the inverse.

#include <cstdint>
#include <functional>
#include <vector>

#include <vantrel_engine/action.hpp>

namespace vantrel_engine::action {

// Puts a whole clip back in place of the clip with the same id, wherever it
// lies now. Serves as undo and as redo of every property edit.
class RestoreClipCommand final : public EditCommand {
 public:
  explicit RestoreClipCommand(vm::Clip snapshot) : snapshot_(std::move(snapshot)) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;
  bool changes(const vm::Project& project) const override;
  const vm::Clip& snapshot() const { return snapshot_; }

 private:
  vm::Clip snapshot_;
};

// The shape shared by every property edit: unknown clip first ("unknown clip:
// {}"), then the model operation; on success the snapshot as inverse.
EngineResult<CommandPtr> edit_clip(vm::Project& project, vm::ClipId clip,
                                   const std::function<vm::ProjectResult<void>(vm::Project&)>& operation);

// Stores beat positions (source ticks of the clip's media) on a clip; the model
// keeps those inside the clip's source range, sorted and without repeats. An
// empty list clears them.
EngineResult<CommandPtr> set_beats(vm::Project& project, vm::ClipId clip, std::vector<int64_t> beats);

}  // namespace vantrel_engine::action
