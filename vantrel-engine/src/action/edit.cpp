#include <vantrel_engine/action/edit.hpp>

#include <algorithm>
#include <limits>

#include <vantrel_engine/action/clip.hpp>

namespace vantrel_engine::action::edit {
namespace {

using vantrel_common::Err;

Err<EngineError> unknown_clip(vm::ClipId clip) { return model_error(vm::ProjectError::UnknownClip{clip}); }

EngineResult<CommandPtr> transition_edit(EditContext& ctx,
                                         const std::function<vm::ProjectResult<void>(vm::Project&)>& operation) {
  vm::TrackTransitions snapshot = ctx.project.snapshot_transitions();
  auto done = operation(ctx.project);
  if (!done) return model_error(std::move(done).error());
  return CommandPtr(std::make_unique<RestoreTransitionsCommand>(std::move(snapshot)));
}

// The left part of a split keeps the clip's id, so the transition at the
// clip's right end goes to the part that now makes that cut (and comes back
// when the split is undone).
void hand_over_transition(vm::Project& project, vm::ClipId from, vm::ClipId to) {
  const auto track = project.timeline.track_of_clip(to);
  vm::Track* t = track ? project.timeline.track(*track) : nullptr;
  if (t == nullptr) return;
  for (vm::Transition& tr : t->transitions) {
    if (tr.left == from) tr.left = to;
  }
}

}  // namespace

EngineResult<Created<vm::ClipId>> add_clip(EditContext& ctx, vm::TrackId track, vm::MediaId media,
                                           vm::TimeRange source, vm::RationalTime position) {
  auto added = ctx.project.add_media_clip(track, media, source, position);
  if (!added) return model_error(std::move(added).error());
  const vm::ClipId id = added.value();
  return Created<vm::ClipId>{id, std::make_unique<RemoveClipCommand>(id)};
}

EngineResult<Created<vm::ClipId>> add_generated(EditContext& ctx, vm::Generator generator, vm::TrackId track,
                                                vm::TimeRange range) {
  auto added = ctx.project.add_generated_clip(track, std::move(generator), range);
  if (!added) return model_error(std::move(added).error());
  const vm::ClipId id = added.value();
  return Created<vm::ClipId>{id, std::make_unique<RemoveClipCommand>(id)};
}

EngineResult<Created<vm::ClipId>> split_clip(EditContext& ctx, vm::ClipId clip, vm::RationalTime position) {
  const vm::Clip* current = ctx.project.clip(clip);
  if (current == nullptr) return unknown_clip(clip);
  vm::Clip before = *current;
  auto split = ctx.project.split_clip(clip, position);
  if (!split) return model_error(std::move(split).error());
  const vm::ClipId right = split.value();
  hand_over_transition(ctx.project, clip, right);
  return Created<vm::ClipId>{right, std::make_unique<UnsplitCommand>(std::move(before), right, position)};
}

EngineResult<CommandPtr> UnsplitCommand::run(EditContext& ctx) const {
  // Both parts must be there before anything changes.
  if (ctx.project.clip(right_) == nullptr) return unknown_clip(right_);
  if (ctx.project.clip(before_.id) == nullptr) return unknown_clip(before_.id);
  ctx.project.remove_clip(right_);
  *ctx.project.clip(before_.id) = before_;
  hand_over_transition(ctx.project, right_, before_.id);
  return CommandPtr(std::make_unique<ResplitCommand>(position_, before_.id, right_));
}

EngineResult<CommandPtr> ResplitCommand::run(EditContext& ctx) const {
  const vm::Clip* current = ctx.project.clip(clip_);
  if (current == nullptr) return unknown_clip(clip_);
  vm::Clip before = *current;
  auto split = ctx.project.split_clip(clip_, position_);
  if (!split) return model_error(std::move(split).error());
  vm::ClipId right = split.value();
  // Give the right part back the id it had before the undo.
  if (right != right_ && ctx.project.clip(right_) == nullptr) {
    const auto track = ctx.project.timeline.track_of_clip(right);
    std::optional<vm::Clip> part = ctx.project.timeline.remove_clip(right);
    if (track && part) {
      vm::Clip renamed = *part;
      renamed.id = right_;
      if (ctx.project.timeline.insert_clip(*track, std::move(renamed))) {
        right = right_;
      } else {
        // Cannot happen (the same place was just free); keep the drawn id.
        (void)ctx.project.timeline.insert_clip(*track, std::move(*part));
      }
    }
  }
  hand_over_transition(ctx.project, clip_, right);
  return CommandPtr(std::make_unique<UnsplitCommand>(std::move(before), right, position_));
}

EngineResult<CommandPtr> remove_clip(EditContext& ctx, vm::ClipId clip) {
  const auto track = ctx.project.timeline.track_of_clip(clip);
  if (!track) return unknown_clip(clip);
  std::optional<vm::Clip> removed = ctx.project.remove_clip(clip);
  if (!removed) return unknown_clip(clip);
  return CommandPtr(std::make_unique<ReinsertClipCommand>(std::move(*removed), *track));
}

EngineResult<CommandPtr> ReinsertClipCommand::run(EditContext& ctx) const {
  auto inserted = ctx.project.timeline.insert_clip(track_, clip_);
  if (!inserted) return model_error(std::move(inserted).error());
  return CommandPtr(std::make_unique<RemoveClipCommand>(clip_.id));
}

int64_t ripple_gap_ticks(const vm::TimeRange& source, vm::Rational timeline_rate) {
  const vm::Rational from = source.duration.rate;
  int64_t gap = 0;
  if (from == timeline_rate) {
    gap = source.duration.value;
  } else if (from.positive() && timeline_rate.positive()) {
    gap = vm::rescale_ticks(source.duration.value, from, timeline_rate)
              .value_or(source.duration.value < 0 ? std::numeric_limits<int64_t>::min()
                                                  : std::numeric_limits<int64_t>::max());
  }
  return gap < 1 ? 1 : gap;
}

EngineResult<CommandPtr> add_transition(EditContext& ctx, vm::ClipId clip, const std::string& transition_id) {
  return transition_edit(ctx, [&](vm::Project& p) { return p.add_transition(clip, transition_id); });
}

EngineResult<CommandPtr> set_transition(EditContext& ctx, vm::ClipId clip, int64_t duration) {
  return transition_edit(ctx, [&](vm::Project& p) { return p.set_transition_duration(clip, duration); });
}

EngineResult<CommandPtr> remove_transition(EditContext& ctx, vm::ClipId clip) {
  return transition_edit(ctx, [&](vm::Project& p) { return p.remove_transition(clip); });
}

bool transitions_differ(const vm::Project& project, const vm::TrackTransitions& snapshot) {
  return std::ranges::any_of(snapshot, [&](const auto& listed) {
    const vm::Track* track = project.timeline.track(listed.first);
    return track != nullptr && track->transitions != listed.second;
  });
}

EngineResult<CommandPtr> RestoreTransitionsCommand::run(EditContext& ctx) const {
  vm::TrackTransitions current = ctx.project.snapshot_transitions();
  ctx.project.restore_transitions(snapshot_);
  return CommandPtr(std::make_unique<RestoreTransitionsCommand>(std::move(current)));
}

}  // namespace vantrel_engine::action::edit
