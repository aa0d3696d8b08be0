#include <algorithm>
#include <unordered_map>

#include <vantrel_engine/engine_media.hpp>
#include <vantrel_engine/export.hpp>
#include <vantrel_engine/action.hpp>

#include <vantrel_engine/action/arrange.hpp>
#include <vantrel_engine/action/clip.hpp>
#include <vantrel_engine/action/edit.hpp>
#include <vantrel_engine/action/edit/detect_beats.hpp>
#include <vantrel_engine/action/edit/duck.hpp>
#include <vantrel_engine/action/project.hpp>
#include <vantrel_engine/action/track.hpp>

namespace vantrel_engine {
namespace {

using vantrel_common::Err;
using TC = TimelineChange;

EngineResult<Dispatched> edited(EngineResult<CommandPtr> handled, TimelineChange change) {
  if (!handled) return Err<EngineError>{std::move(handled).error()};
  return Dispatched{ActionOutcome::Edited{std::move(change)}, std::move(handled).value()};
}

template <class Id, class Change>
EngineResult<Dispatched> created(EngineResult<Created<Id>> handled) {
  if (!handled) return Err<EngineError>{std::move(handled).error()};
  auto& c = handled.value();
  return Dispatched{ActionOutcome::Edited{Change{c.id}}, std::move(c.inverse)};
}

// A property edit of one clip through its model operation.
template <class Op>
EngineResult<Dispatched> clip_property(EditContext& ctx, vm::ClipId clip, Op op) {
  return edited(action::edit_clip(ctx.project, clip, [&](vm::Project& p) -> vm::ProjectResult<void> {
                  auto done = op(p);
                  if (!done) return vm::project_error(std::move(done).error());
                  return {};
                }),
                TC::Updated{clip});
}

// One track flag given, the other three absent.
action::TrackFlags flag(std::optional<bool> action::TrackFlags::*which, bool value) {
  action::TrackFlags flags;
  flags.*which = value;
  return flags;
}

// ---- project-level actions ----

EngineResult<Dispatched> handle_project(EditContext& ctx, ProjectAction::Save&& a) {
  auto saved = action::project::save(ctx, a.path, a.replace_changed);
  if (!saved) return Err<EngineError>{std::move(saved).error()};
  return Dispatched{ActionOutcome::Saved{}, nullptr};
}
EngineResult<Dispatched> handle_project(EditContext& ctx, ProjectAction::Import&& a) {
  auto imported = action::project::import(ctx, a.path);
  if (!imported) return Err<EngineError>{std::move(imported).error()};
  return Dispatched{ActionOutcome::Imported{imported->id}, std::move(imported->inverse)};
}
EngineResult<Dispatched> handle_project(EditContext& ctx, ProjectAction::RemoveMedia&& a) {
  auto removed = action::project::remove_media(ctx, a.media);
  if (!removed) return Err<EngineError>{std::move(removed).error()};
  return Dispatched{ActionOutcome::RemovedMedia{a.media}, std::move(removed->inverse)};
}
EngineResult<Dispatched> handle_project(EditContext& ctx, ProjectAction::Open&& a) {
  auto opened = action::project::load_project(ctx, a.path, true);
  if (!opened) return Err<EngineError>{std::move(opened).error()};
  return Dispatched{ActionOutcome::Opened{}, nullptr};
}
EngineResult<Dispatched> handle_project(EditContext& ctx, ProjectAction::Load&& a) {
  auto loaded = action::project::load_project(ctx, a.path, false);
  if (!loaded) return Err<EngineError>{std::move(loaded).error()};
  return Dispatched{ActionOutcome::Loaded{}, nullptr};
}
EngineResult<Dispatched> handle_project(EditContext& ctx, ProjectAction::Relink&& a) {
  auto relinked = action::project::relink_media(ctx, a.path, a.media);
  if (!relinked) return Err<EngineError>{std::move(relinked).error()};
  return Dispatched{ActionOutcome::Relinked{a.media}, nullptr};
}

EngineResult<Dispatched> handle_project(EditContext& ctx, ProjectAction::Export&& a) {
  // A dry run checks what the export would do and writes nothing.
  auto stats = ctx.dry_run ? export_::plan_export(ctx.project, a.path, {}) : [&]() -> EngineResult<vantrel_encoder::ExportStats> {
    auto* media = dynamic_cast<EngineMedia*>(ctx.media);
    if (!media) return engine_error(EngineError::Export{"the engine has no GPU or decoders to export with"});
    return export_::run_export(ctx.project, media->decoder_pool,
                               preview::GpuSide{&media->gpu, &media->compositor}, a.path, ctx.cpu_yuv, {},
                               [](std::uint64_t, std::uint64_t) { return true; });
  }();
  if (!stats) return Err<EngineError>{std::move(stats).error()};
  return Dispatched{ActionOutcome::Exported{*stats}, nullptr};
}

// ---- timeline actions, one overload per kind ----

EngineResult<Dispatched> handle(EditContext& ctx, Action::AddTrack&& a) {
  return created<vm::TrackId, TC::CreatedTrack>(action::add_track(ctx, a.kind, std::move(a.name), a.index, a.typed));
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::AddClip&& a) {
  return created<vm::ClipId, TC::Created>(action::edit::add_clip(ctx, a.track, a.media, a.source, a.position));
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::AddGenerated&& a) {
  return created<vm::ClipId, TC::Created>(
      action::edit::add_generated(ctx, std::move(a.generator), a.track, a.range));
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetGenerator&& a) {
  return clip_property(ctx, a.clip, [&](vm::Project& p) { return p.set_generator(a.clip, std::move(a.generator)); });
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetClipTransform&& a) {
  return clip_property(ctx, a.clip,
                       [&](vm::Project& p) { return p.set_clip_transform(a.clip, a.sample, a.at, a.fields); });
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetParamKeyframe&& a) {
  return clip_property(ctx, a.clip, [&](vm::Project& p) {
    return p.set_param_keyframe(a.clip, a.param, a.tick, a.value, a.easing);
  });
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::RemoveParamKeyframe&& a) {
  return clip_property(ctx, a.clip, [&](vm::Project& p) { return p.remove_param_keyframe(a.clip, a.param, a.tick); });
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetParamConstant&& a) {
  return clip_property(ctx, a.clip, [&](vm::Project& p) { return p.set_param_constant(a.clip, a.param, a.value); });
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetClipSpeed&& a) {
  return edited(action::arrange::set_clip_speed(ctx, a.clip, a.speed, a.reversed), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetSpeedCurve&& a) {
  return edited(action::arrange::set_speed_curve(ctx, a.clip, std::move(a.curve)), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetClipPitch&& a) {
  return edited(action::arrange::linked_property(
                    ctx, a.clip, [&](vm::Project& p, vm::ClipId c) { return p.set_clip_preserve_pitch(c, a.preserve_pitch); }),
                TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetClipCrop&& a) {
  return clip_property(ctx, a.clip,
                       [&](vm::Project& p) { return p.set_clip_crop(a.clip, a.crop, a.flip_h, a.flip_v); });
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetClipAudio&& a) {
  return edited(action::arrange::set_clip_audio(ctx, a.clip, a.volume, a.fade_in, a.fade_out), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetDenoise&& a) {
  return edited(action::arrange::linked_property(ctx, a.clip,
                                                 [&](vm::Project& p, vm::ClipId c) -> vm::ProjectResult<void> {
                                                   auto done = p.set_clip_denoise(c, a.denoise);
                                                   if (!done) return vm::project_error(std::move(done).error());
                                                   return {};
                                                 }),
                TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::AddEffect&& a) {
  return clip_property(ctx, a.clip, [&](vm::Project& p) { return p.add_effect(a.clip, std::move(a.effect_id)); });
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::RemoveEffect&& a) {
  return clip_property(ctx, a.clip, [&](vm::Project& p) { return p.remove_effect(a.clip, a.index); });
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetEffectParam&& a) {
  return clip_property(ctx, a.clip,
                       [&](vm::Project& p) { return p.set_effect_param(a.clip, a.index, a.param, a.value); });
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::AddTransition&& a) {
  return edited(action::edit::add_transition(ctx, a.clip, a.transition_id), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::RemoveTransition&& a) {
  return edited(action::edit::remove_transition(ctx, a.clip), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetTransition&& a) {
  return edited(action::edit::set_transition(ctx, a.clip, a.duration), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SplitClip&& a) {
  return created<vm::ClipId, TC::Created>(action::arrange::split_clip(ctx, a.clip, a.position));
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::TrimClip&& a) {
  return edited(action::arrange::trim_clip(ctx, a.clip, a.range), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::MoveClip&& a) {
  return edited(action::arrange::move_clip(ctx, a.clip, a.track, a.position), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::MoveClips&& a) {
  if (a.moves.empty()) return Err<EngineError>{EngineError(vm::ProjectError::InvalidTimeRange{})};
  return edited(action::arrange::move_clips(ctx, a.moves), TC::Updated{a.moves.front().clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::InsertMove&& a) {
  return edited(action::arrange::insert_move(ctx, a.clip, a.track, a.position), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::MoveToNewLane&& a) {
  return created<vm::TrackId, TC::CreatedTrack>(action::arrange::move_to_new_lane(ctx, a.clip, a.index, a.position));
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::AddCopies&& a) {
  return created<vm::ClipId, TC::Created>(action::arrange::add_copies(ctx, a.copies, a.insert, a.transitions));
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::RemoveClip&& a) {
  return edited(action::arrange::delete_clips(ctx, {a.clip}, true, action::arrange::Ripple::MainLane),
                TC::Removed{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::DeleteClips&& a) {
  if (a.clips.empty()) return Err<EngineError>{EngineError(vm::ProjectError::InvalidTimeRange{})};
  return edited(action::arrange::delete_clips(ctx, a.clips, a.partners, action::arrange::Ripple::MainLane),
                TC::Removed{a.clips.front()});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::RemoveTrack&& a) {
  return edited(action::remove_track(ctx, a.track), TC::RemovedTrack{a.track});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetTrackEnabled&& a) {
  return edited(action::set_track_flags(ctx, a.track, flag(&action::TrackFlags::enabled, a.enabled)), TC::UpdatedTrack{a.track});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetTrackMuted&& a) {
  return edited(action::set_track_flags(ctx, a.track, flag(&action::TrackFlags::muted, a.muted)), TC::UpdatedTrack{a.track});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetTrackLocked&& a) {
  return edited(action::set_track_flags(ctx, a.track, flag(&action::TrackFlags::locked, a.locked)), TC::UpdatedTrack{a.track});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetTrackDuckSource&& a) {
  return edited(action::set_track_flags(ctx, a.track, flag(&action::TrackFlags::duck_source, a.duck_source)), TC::UpdatedTrack{a.track});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::RippleDelete&& a) {
  return edited(action::arrange::delete_clips(ctx, {a.clip}, true, action::arrange::Ripple::Named),
                TC::Removed{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::ShiftClips&& a) {
  return edited(action::arrange::shift_clips(ctx, a.track, a.position, a.delta), TC::ShiftedTrack{a.track});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::PackTrack&& a) {
  return edited(action::arrange::pack_track(ctx, a.track), TC::ShiftedTrack{a.track});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::RippleInsert&& a) {
  return created<vm::ClipId, TC::Created>(
      action::arrange::ripple_insert(ctx, a.track, a.media, a.source, a.position));
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::LinkClips&& a) {
  if (a.clips.empty()) return Err<EngineError>{EngineError(vm::ProjectError::InvalidTimeRange{})};
  return edited(action::link_clips(ctx, a.clips), TC::Updated{a.clips.front()});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::Duck&& a) {
  auto ducked = action::edit::duck_action(ctx, a.voice, a.music,
                                          {a.threshold, a.amount, a.attack, a.release});
  if (!ducked) return Err<EngineError>{std::move(ducked).error()};
  auto& d = ducked.value();
  return Dispatched{ActionOutcome::Edited{TC::Updated{d.id}}, std::move(d.inverse)};
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::DetectBeats&& a) {
  return edited(action::edit::detect_beats_action(ctx, a.clip), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::ClearBeats&& a) {
  return edited(action::set_beats(ctx.project, a.clip, {}), TC::Updated{a.clip});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::AddMarker&& a) {
  return created<vm::MarkerId, TC::CreatedMarker>(action::add_marker(ctx, a.tick, std::move(a.name), a.color));
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::RemoveMarker&& a) {
  return edited(action::remove_marker(ctx, a.marker), TC::RemovedMarker{a.marker});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetMarker&& a) {
  return edited(action::set_marker(ctx, a.marker, a.tick, std::move(a.name), a.color), TC::UpdatedMarker{a.marker});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::SetCanvas&& a) {
  return edited(action::set_canvas(ctx, a.canvas), TC::UpdatedCanvas{});
}
EngineResult<Dispatched> handle(EditContext& ctx, Action::Project&& a) {
  return std::visit([&](auto&& kind) { return handle_project(ctx, std::move(kind)); }, std::move(a.action.kind));
}

}  // namespace

namespace {
// The default track names follow the track order after every edit that
// changed the project; an edit that changed nothing renames nothing, so it
// stays no step. Undo gives the old names back with the rest.
void number_lanes_after(EditContext& ctx, Dispatched& done) {
  if (!done.inverse || !done.inverse->changes(ctx.project)) return;
  CommandPtr renamed = action::number_lanes(ctx.project.timeline);
  if (!renamed) return;
  std::vector<CommandPtr> steps;
  steps.push_back(std::move(done.inverse));
  steps.push_back(std::move(renamed));
  done.inverse = std::make_unique<CompositeCommand>(std::move(steps));
}
}  // namespace

EngineResult<Dispatched> dispatch(Action action, EditContext& ctx) {
  if (auto refused = action::locked_refusal(ctx.project, action)) return engine_error(std::move(*refused));
  if (!action::is_structural(action)) {
    auto done = std::visit([&](auto&& kind) { return handle(ctx, std::move(kind)); }, std::move(action.kind));
    if (done) number_lanes_after(ctx, done.value());
    return done;
  }
  // A structural edit can pull apart two clips joined by a transition: keep
  // the transitions from before, and drop the dangling ones afterwards.
  std::optional<vm::TrackTransitions> snapshot;
  if (ctx.project.has_transitions()) snapshot = ctx.project.snapshot_transitions();
  auto done = std::visit([&](auto&& kind) { return handle(ctx, std::move(kind)); }, std::move(action.kind));
  if (!done) return done;
  done.value().inverse =
      action::prune_transitions_after(ctx.project, std::move(snapshot), std::move(done.value().inverse));
  number_lanes_after(ctx, done.value());
  return done;
}

namespace action {

bool is_structural(const Action& a) {
  return a.is<Action::SplitClip>() || a.is<Action::TrimClip>() || a.is<Action::MoveClip>() ||
         a.is<Action::MoveClips>() || a.is<Action::InsertMove>() || a.is<Action::MoveToNewLane>() ||
         a.is<Action::AddCopies>() || a.is<Action::RemoveClip>() ||
         a.is<Action::DeleteClips>() || a.is<Action::RemoveTrack>() || a.is<Action::RippleDelete>() ||
         a.is<Action::ShiftClips>() || a.is<Action::PackTrack>() || a.is<Action::RippleInsert>() ||
         a.is<Action::SetClipSpeed>() || a.is<Action::SetSpeedCurve>();
}

CommandPtr prune_transitions_after(vm::Project& project, std::optional<vm::TrackTransitions> snapshot,
                                   CommandPtr inverse) {
  if (!snapshot) return inverse;
  if (!project.prune_transitions()) return inverse;
  std::vector<CommandPtr> steps;
  steps.push_back(std::move(inverse));
  steps.push_back(std::make_unique<edit::RestoreTransitionsCommand>(std::move(*snapshot)));
  return std::make_unique<CompositeCommand>(std::move(steps));
}

}  // namespace action
}  // namespace vantrel_engine
