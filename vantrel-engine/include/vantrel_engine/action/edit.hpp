#pragma once
// Edits of the clip structure that reach one clip only: create, split and
// remove it, and the transition at its right junction (the edits that move
// clips or change their lengths are in arrange.hpp).
// Undo and redo run the returned commands, each of which returns its own
// inverse, so an edit, its undo and its redo form a cycle.

#include <optional>

#include <vantrel_engine/action.hpp>

namespace vantrel_engine::action::edit {

EngineResult<Created<vm::ClipId>> add_clip(EditContext& ctx, vm::TrackId track, vm::MediaId media,
                                           vm::TimeRange source, vm::RationalTime position);
EngineResult<Created<vm::ClipId>> add_generated(EditContext& ctx, vm::Generator generator,
                                                vm::TrackId track, vm::TimeRange range);
EngineResult<Created<vm::ClipId>> split_clip(EditContext& ctx, vm::ClipId clip, vm::RationalTime position);
// Takes the one clip away, whatever the engine's rules (the inverse of an
// added clip); the removals users ask for go through arrange.hpp.
EngineResult<CommandPtr> remove_clip(EditContext& ctx, vm::ClipId clip);
EngineResult<CommandPtr> add_transition(EditContext& ctx, vm::ClipId clip, const std::string& transition_id);
EngineResult<CommandPtr> set_transition(EditContext& ctx, vm::ClipId clip, int64_t duration);
EngineResult<CommandPtr> remove_transition(EditContext& ctx, vm::ClipId clip);

// The length of the gap ripple_insert opens: the source duration at the
// timeline rate (rounded half away from zero), at least 1 tick.
int64_t ripple_gap_ticks(const vm::TimeRange& source, vm::Rational timeline_rate);

class RemoveClipCommand final : public EditCommand {
 public:
  explicit RemoveClipCommand(vm::ClipId clip) : clip_(clip) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override { return remove_clip(ctx, clip_); }

 private:
  vm::ClipId clip_;
};

class ReinsertClipCommand final : public EditCommand {
 public:
  ReinsertClipCommand(vm::Clip clip, vm::TrackId track) : clip_(std::move(clip)), track_(track) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;

 private:
  vm::Clip clip_;
  vm::TrackId track_;
};

class UnsplitCommand final : public EditCommand {
 public:
  UnsplitCommand(vm::Clip before, vm::ClipId right, vm::RationalTime position)
      : before_(std::move(before)), right_(right), position_(position) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;

 private:
  vm::Clip before_;  // the clip as it was before the split (its id is the left part's)
  vm::ClipId right_;
  vm::RationalTime position_;
};

// Splits again at the same place. The right part gets back the id it had, so
// later history entries that name it still find it.
class ResplitCommand final : public EditCommand {
 public:
  ResplitCommand(vm::RationalTime position, vm::ClipId clip, vm::ClipId right)
      : position_(position), clip_(clip), right_(right) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;

 private:
  vm::RationalTime position_;
  vm::ClipId clip_;
  vm::ClipId right_;
};

// Whether putting `snapshot` back would change a transition of a track the
// project still has.
bool transitions_differ(const vm::Project& project, const vm::TrackTransitions& snapshot);

// Puts every listed track's transition list back; never fails.
class RestoreTransitionsCommand final : public EditCommand {
 public:
  explicit RestoreTransitionsCommand(vm::TrackTransitions snapshot) : snapshot_(std::move(snapshot)) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;
  bool changes(const vm::Project& project) const override { return transitions_differ(project, snapshot_); }

 private:
  vm::TrackTransitions snapshot_;
};

}  // namespace vantrel_engine::action::edit
