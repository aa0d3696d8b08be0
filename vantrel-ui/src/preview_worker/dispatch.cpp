#include <cmath>
#include <type_traits>
#include <utility>

#include "vantrel_common/log.hpp"
#include "dispatch.hpp"
#include "refusals.hpp"
#include "publish.hpp"
#include "lanes.hpp"
#include "arrange.hpp"
#include "clipboard.hpp"
#include "clip_properties.hpp"
#include "transform.hpp"
#include "project_files.hpp"
#include "session_edits.hpp"
#include "export_job.hpp"
#include "vantrel_ui/projection/session_rows.hpp"

namespace vantrel_ui::preview_worker {

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The loop's drains take these commands before they reach the dispatcher; one
// that gets here anyway is a fault of the loop, refused and logged in every
// build rather than acted on.
void refuse_drained(const char* why) {
  VLOG_ERROR(kTarget, std::string("internal error: entered unreachable code: ") + why);
}

template <class T, class... Ts>
constexpr bool one_of = (std::is_same_v<T, Ts> || ...);

// The commands that ask for a change of clips.
bool edits_clips(const WorkerCommand& command) {
  return std::visit(
      [](const auto& c) {
        using C = WorkerCommand;
        return one_of<std::decay_t<decltype(c)>, C::DropMedia, C::DropGenerator, C::MoveClip, C::MoveClipGroup,
                      C::TrimClip, C::DeleteClips, C::SetGenerator, C::SetShapeSize, C::SetClipSpeed,
                      C::SetClipPitch, C::SetDenoise, C::SetSpeedCurve, C::SetSpeedCurvePoint, C::SetClipAudio,
                      C::DuckUnderVoice, C::DetectBeats, C::ClearBeats, C::SetClipCrop, C::AddEffect,
                      C::RemoveEffect, C::SetEffectParam, C::AddTransition, C::RemoveTransition,
                      C::SetTransitionDuration, C::FitFill, C::SetTransform, C::SetParamKeyframe,
                      C::RemoveParamKeyframe, C::RetimeKeyframes, C::RemoveKeyframes, C::SplitClip, C::Paste,
                      C::Duplicate, C::Unlink, C::DeleteMedia>;
      },
      command.value);
}
// The commands whose outcome the window cannot tell from what it sent, so it
// holds its keys until a version that holds them shows (see the window's
// `AppState::drop_sent_for`); undo and redo publish on every step.
bool window_waits_for(const WorkerCommand& command) {
  return std::visit(
      [](const auto& c) {
        using C = WorkerCommand;
        return one_of<std::decay_t<decltype(c)>, C::DuckUnderVoice, C::FitFill, C::RemoveParamKeyframe,
                      C::RetimeKeyframes, C::RemoveKeyframes, C::Undo, C::Redo>;
      },
      command.value);
}
// The first clip the command was worked out from that no longer lies as the
// window showed it, or none.
const ShownPlacement* moved_since_shown(const WorkerState& w, const WorkerCommand& command) {
  const vm::Project& project = w.engine.project();
  for (const ShownPlacement& shown : command.placed) {
    const auto id = parse_id<vm::ClipId>(shown.clip_id);
    const vm::Clip* clip = id ? project.clip(*id) : nullptr;
    // A clip gone, or an id that names none, is the handler's to report.
    if (!clip) continue;
    const auto track = project.timeline.track_of_clip(*id);
    const bool same = track && parse_id<vm::TrackId>(shown.track_id) == track &&
                      clip->timeline.start.value == shown.start && clip->timeline.duration.value == shown.duration &&
                      projection::head_room(*clip, project) == shown.head_room &&
                      projection::tail_room(*clip, project) == shown.tail_room;
    if (!same) return &shown;
  }
  return nullptr;
}
// The user's command was refused, by its handler or by the engine since it
// had refused `refused` actions: the window is told why; or it was done and
// its handler had something to tell of it (`tell`). Only the user's: what the
// program sends by itself is no one's to be told of.
constexpr const char* kMagnetOff = "The Magnet is off: the main track has a gap";

void post_magnet(WorkerState& w, bool on) {
  if (auto e = w.ui().publish_magnet(on)) VLOG_ERROR(kTarget, "failed to publish the magnet: " + *e);
}

// The session's magnet as the engine left it after the command, and the
// window's button with it where it shows another state: the engine never
// keeps it on over a gap of the main track (a pack refused, the step that
// packed undone, a file opened with a gap) and turns it on again with the
// redo of the step that did.
void follow_magnet(WorkerState& w, const WorkerCommand& command) {
  const bool on = w.engine.edit_rules().magnet;
  const auto* toggle = std::get_if<WorkerCommand::SetMagnet>(&command.value);
  const bool shown = toggle ? toggle->on : w.flags.magnet;
  w.flags.magnet = on;
  if (on == shown) return;
  VLOG_INFO(kTarget, "the magnet follows the main track", {"enabled", on});
  post_magnet(w, on);
  // A refused pack says why on its own. A project just opened is told in
  // the note that stays (the window clears a passing word as it shows the
  // project).
  if (on || toggle) return;
  if (command.is<WorkerCommand::Open>() || command.is<WorkerCommand::RestoreAutosave>()) {
    if (auto e = w.ui().publish_notice(kMagnetOff)) VLOG_ERROR(kTarget, "failed to publish a notice: " + *e);
  } else if (command.is<WorkerCommand::ApplyAgentPlan>()) {
    // The assistant's plan is the user's request, sent by the program: the
    // window says what came of it as it says what came of an edit by hand.
    if (auto e = w.ui().publish_passing_notice(kMagnetOff)) VLOG_ERROR(kTarget, "failed to publish a notice: " + *e);
  } else {
    tell(w, kMagnetOff);
  }
}

void tell_window(WorkerState& w, const WorkerCommand& command, std::uint64_t refused) {
  std::optional<std::string> reason = std::exchange(w.refusal, std::nullopt);
  std::optional<std::string> told = std::exchange(w.told, std::nullopt);
  if (!command.by_user) return;
  if (!reason && w.engine.refusals() != refused && w.engine.last_refusal()) {
    reason = refusal_reason(*w.engine.last_refusal(), command, w.engine.project());
  }
  auto notice = reason ? refusal_notice(command, w.engine.project(), *reason) : std::move(told);
  if (!notice) return;
  VLOG_INFO(kTarget, "the window is told: " + *notice);
  if (auto e = w.ui().publish_passing_notice(std::move(*notice))) VLOG_ERROR(kTarget, "failed to publish a notice: " + *e);
}
}  // namespace

vm::TransformSample ClipTransform::to_sample() const {
  vm::TransformSample s;
  s.position_x = position_x;
  s.position_y = position_y;
  s.anchor_x = anchor_x;
  s.anchor_y = anchor_y;
  s.scale = scale;
  s.rotation = rotation;
  s.opacity = opacity;
  return s;
}

bool ClipTransform::finite() const {
  for (float v : {position_x, position_y, anchor_x, anchor_y, scale, rotation, opacity}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

std::optional<std::uint64_t> parse_id_value(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    if (__builtin_mul_overflow(value, 10u, &value)) return std::nullopt;
    if (__builtin_add_overflow(value, static_cast<std::uint64_t>(ch - '0'), &value)) return std::nullopt;
  }
  return value;
}

bool renders_after(const WorkerCommand& command) {
  const std::size_t i = command.index();
  if (command.is<WorkerCommand::DeleteMedia>()) return command.as<WorkerCommand::DeleteMedia>().remove_clips;
  // An applied assistant plan changes the picture like any edit does.
  if (command.is<WorkerCommand::ApplyAgentPlan>() || command.is<WorkerCommand::UndoAgentPlan>()) return true;
  // A file changed meanwhile shows as it is now, or as missing.
  if (command.is<WorkerCommand::CheckMedia>()) return true;
  return (i >= 2 && i <= 8) || i == 11 || i == 12 || i == 14 || i == 15 || (i >= 20 && i <= 27) ||
         (i >= 34 && i <= 38) || i == 41 || i == 42 || i == 44 || i == 45 || i == 47 || i == 49 || i == 53 ||
         i == 54 || i == 55 || i == 57 || i == 59;
}

std::optional<std::string> apply_action(ve::Engine& engine, ve::Action action) {
  auto r = engine.apply(std::move(action));
  if (r) return std::nullopt;
  return said(engine, r.error());
}

std::string said(const ve::Engine& engine, const ve::EngineError& error) {
  return error.to_string(engine.project().timeline);
}

bool admit(WorkerState& w, WorkerCommand& command) {
  using C = WorkerCommand;
  if (!command.session || *command.session == w.session) return true;
  // Made for a project another one has replaced since.
  const bool passes = std::visit(
      Overloaded{
          [](C::Autosave&) { return true; },
          [](C::CancelExport&) { return true; },
          [](C::CheckMedia&) { return true; },
          [](C::SetLinkage&) { return true; },
          [&](C::SetMagnet& c) {
            // The project now open gets no pack it was not shown for: over
            // a gap of its main track the magnet stays off.
            w.flags.magnet = c.on && w.engine.main_lane_whole();
            if (w.flags.magnet != c.on) {
              post_magnet(w, false);
              if (auto e = w.ui().publish_passing_notice(kMagnetOff)) VLOG_ERROR(kTarget, "failed to publish a notice: " + *e);
            }
            return false;
          },
          [&](C::Save&) {
            notify_save_completed(w.ui(), false);
            return false;
          },
          // The dropped reply tells the assistant that no project came back.
          [](C::SnapshotProject&) { return false; },
          [](C::ApplyAgentPlan& c) {
            (void)c.reply.try_send(PlanReplayResult(vantrel_common::Err(std::string(kSessionReplaced))));
            return false;
          },
          [](C::UndoAgentPlan& c) {
            (void)c.reply.try_send(ReplayResult(vantrel_common::Err(std::string(kSessionReplaced))));
            return false;
          },
          [](auto&) { return false; },
      },
      command.value);
  if (!passes) {
    VLOG_WARN(kTarget, "command ignored: made for a project that is no longer open", {"command", command.index()},
              {"session", *command.session}, {"open_session", w.session});
  }
  return passes;
}

void dispatch(WorkerState& w, WorkerCommand command) {
  using C = WorkerCommand;
  w.running_command = command.seq;
  w.refusal.reset();
  w.told.reset();
  if (const ShownPlacement* moved = moved_since_shown(w, command)) {
    // The window shows nothing of the gesture once it is made: the version
    // of the edit that moved the clip shows where it lies.
    VLOG_WARN(kTarget, "command ignored: made for a clip that has changed since the window showed it",
              {"command", command.index()}, {"clip", moved->clip_id});
    if (command.seq != 0) w.commands_done = command.seq;
    w.running_command = 0;
    refuse(w, "the clip changed on the timeline before the edit reached it; try again");
    // The window holds its keys for the version of such a command (a
    // removal of keyframes, say): one comes, as the project stands.
    if (window_waits_for(command)) publish_projection(w);
    tell_window(w, command, w.engine.refusals());
    return;
  }
  const bool edit = edits_clips(command);
  const std::uint64_t published = w.projections, refused = w.engine.refusals();
  // Only what this command cuts is its to say.
  (void)w.engine.take_cut_sounds();
  // Every edit follows the session's switches as they stand now.
  w.engine.set_edit_rules(edit_rules(w.flags));
  // A transition the edit shortens to fit its clips, or takes away when it
  // removes neither of them, is said (one that is the command's aim is not).
  std::optional<vm::TrackTransitions> transitions;
  if (edit && !command.is<C::RemoveTransition>() && w.engine.project().has_transitions()) {
    transitions = w.engine.project().snapshot_transitions();
  }
  std::visit(
      Overloaded{
          [&](C::RequestFrame&) { refuse_drained("frames are handled by the drain below"); },
          [&](C::PreviewTransform&) { refuse_drained("overrides are handled by the drain below"); },
          [&](C::Import& c) { handle_import(w, c); },
          [&](C::DropMedia& c) { handle_drop_media(w, c); },
          [&](C::DropGenerator& c) { handle_drop_generator(w, c); },
          [&](C::MoveClip& c) { handle_move_clip(w, c); },
          [&](C::MoveClipGroup& c) { handle_move_clip_group(w, c); },
          [&](C::TrimClip& c) { handle_trim_clip(w, c); },
          [&](C::DeleteClips& c) { handle_delete_clips(w, c); },
          [&](C::SetGenerator& c) { handle_set_generator(w, c.clip_id, std::move(c.content)); },
          [&](C::SetShapeSize& c) {
            if (auto content = shape_content_with_size(w.engine, c.clip_id, c.width, c.height)) {
              handle_set_generator(w, c.clip_id, std::move(*content));
            }
          },
          [&](C::PreviewShapeSize& c) {
            if (auto content = shape_content_with_size(w.engine, c.clip_id, c.width, c.height)) {
              set_generator_preview(w.engine, c.clip_id, std::move(*content));
              deliver_preview_frame(w.engine, w.rate(), w.ui(), c.tick);
            }
          },
          [&](C::PreviewGenerator& c) {
            set_generator_preview(w.engine, c.clip_id, std::move(c.content));
            deliver_preview_frame(w.engine, w.rate(), w.ui(), c.tick);
          },
          [&](C::SetClipSpeed& c) { handle_set_clip_speed(w, c); },
          [&](C::SetClipPitch& c) { handle_set_clip_pitch(w, c); },
          [&](C::SetDenoise& c) { handle_set_denoise(w, c); },
          [&](C::SetSpeedCurve& c) { handle_set_speed_curve(w, c); },
          [&](C::SetSpeedCurvePoint& c) { handle_set_speed_curve_point(w, c); },
          [&](C::SetClipAudio& c) { handle_set_clip_audio(w, c); },
          [&](C::DuckUnderVoice& c) { handle_duck_under_voice(w, c); },
          [&](C::DetectBeats& c) { handle_detect_beats(w, c); },
          [&](C::ClearBeats& c) { handle_clear_beats(w, c); },
          [&](C::SetClipCrop& c) { handle_set_clip_crop(w, c); },
          [&](C::AddEffect& c) { handle_add_effect(w, c); },
          [&](C::RemoveEffect& c) { handle_remove_effect(w, c); },
          [&](C::SetEffectParam& c) { handle_set_effect_param(w, c); },
          [&](C::AddTransition& c) { handle_add_transition(w, c); },
          [&](C::RemoveTransition& c) { handle_remove_transition(w, c); },
          [&](C::SetTransitionDuration& c) { handle_set_transition_duration(w, c); },
          [&](C::SetCanvas& c) { handle_set_canvas(w, c); },
          [&](C::FitFill& c) {
            handle_fit_fill(w, c);
            deliver_preview_frame(w.engine, w.rate(), w.ui(), c.tick);
          },
          [&](C::ClearTransformPreview& c) {
            w.engine.transform_override().reset();
            deliver_preview_frame(w.engine, w.rate(), w.ui(), c.tick);
          },
          [&](C::ClearGeneratorPreview& c) {
            w.engine.set_generator_preview(std::nullopt);
            deliver_preview_frame(w.engine, w.rate(), w.ui(), c.tick);
          },
          [&](C::SetTransform& c) {
            w.engine.transform_override().reset();
            handle_set_transform(w, c.clip_id, c.transform, c.tick);
            deliver_preview_frame(w.engine, w.rate(), w.ui(), c.tick);
          },
          [&](C::SetParamKeyframe& c) { handle_set_param_keyframe(w, c); },
          [&](C::RemoveParamKeyframe& c) { handle_remove_param_keyframe(w, c); },
          [&](C::RetimeKeyframes& c) { handle_retime_keyframes(w, c); },
          [&](C::RemoveKeyframes& c) { handle_remove_keyframes(w, c); },
          [&](C::SplitClip& c) { handle_split_clip(w, c); },
          [&](C::AddMarker& c) { handle_add_marker(w, c); },
          [&](C::RemoveMarker& c) { handle_remove_marker(w, c); },
          [&](C::Undo&) { handle_history_step(w, false); },
          [&](C::Redo&) { handle_history_step(w, true); },
          [&](C::Copy& c) {
            if (auto block = handle_copy(w.engine, c.clip_ids)) {
              VLOG_INFO(kTarget, "copied clips to clipboard", {"count", block->entries.size()});
              w.clipboard = std::move(block->entries);
            }
          },
          [&](C::Paste& c) {
            if (!w.clipboard) {
              VLOG_INFO(kTarget, "paste ignored: clipboard empty");
              return;
            }
            handle_paste(w, *w.clipboard, c.tick);
          },
          [&](C::Duplicate& c) { handle_duplicate(w, c); },
          [&](C::Unlink& c) { handle_unlink(w, c); },
          [&](C::SetMagnet& c) {
            // Turned on, it packs the main track in the same undo step; a
            // pack refused leaves it off (follow_magnet tells the window).
            // A pair's sound the pack cuts to keep it in sync is said as a
            // retime's is (below).
            if (auto r = w.engine.set_magnet(c.on); !r) {
              VLOG_ERROR(kTarget, "magnet pack failed: " + said(w.engine, r.error()));
            }
            VLOG_INFO(kTarget, "main-track magnet toggled", {"asked", c.on}, {"enabled", w.engine.edit_rules().magnet});
            publish_projection(w);
          },
          [&](C::SetLinkage& c) {
            w.flags.linkage = c.on;
            w.engine.set_edit_rules(edit_rules(w.flags));
            VLOG_INFO(kTarget, "linkage toggled", {"enabled", c.on});
          },
          [&](C::SetTrackFlag& c) { handle_set_track_flag(w, c); },
          [&](C::Export& c) { handle_export(w, c); },
          [&](C::CancelExport&) {
            VLOG_INFO(kTarget, "export cancel requested");
            w.ctx.export_slot.cancel->store(true);
          },
          [&](C::Save& c) { handle_save(w, c); },
          [&](C::Open& c) { handle_open(w, c); },
          [&](C::Relink& c) { handle_relink(w, c); },
          [&](C::RelinkFolder& c) { handle_relink_folder(w, c); },
          [&](C::DeleteMedia& c) { handle_delete_media(w, c); },
          [&](C::NewSession& c) { handle_new_session(w, c); },
          [&](C::Autosave& c) {
            if (c.let_go) let_unsaved_work_go(w);
            handle_autosave(w);
            if (c.keep_left) keep_left_work(w);
            if (c.done) c.done(autosave_outcome(w));
          },
          [&](C::RestoreAutosave& c) { handle_restore_autosave(w, c); },
          [&](C::SnapshotProject& c) {
            (void)c.reply.try_send(vantrel_ai::worker::SessionCopy{w.engine.project(), edit_rules(w.flags)});
          },
          [&](C::ApplyAgentPlan& c) {
            auto result = handle_apply_agent_plan(w, std::move(c.steps));
            (void)c.reply.try_send(std::move(result));
          },
          [&](C::UndoAgentPlan& c) { (void)c.reply.try_send(handle_undo_agent_plan(w)); },
          [&](C::LendAgentIds& c) { (void)c.reply.try_send(w.engine.lend_ids(c.at_least)); },
          [&](C::SettleAgentIds& c) { w.engine.settle_ids(c.lent, c.after); },
          [&](C::CheckMedia&) { handle_check_media(w); },
      },
      command.value);
  // A projection posted while the command ran before its change was made
  // holds only the ones before it.
  if (command.seq != 0) w.commands_done = command.seq;
  w.running_command = 0;
  // An edit the engine refused (a locked track, a rule of the model) still
  // publishes the project as it stands: a pane that shows what it sent
  // until the project comes back shows the stored values again, never a
  // change the project did not take. So does a command the window holds its
  // keys for, whatever stopped it (a duck under voice with no voice beside
  // it): the keys go on at once, not after the wait's limit.
  if (w.projections == published && ((edit && w.engine.refusals() != refused) || window_waits_for(command))) {
    publish_projection(w);
  }
  // Whatever the edit (a Delete, a trim, a move, a paste or Ctrl+D at a
  // cut, a retime, the Magnet's pack), a pair's sound it cut to keep in step
  // with its picture is said in the same words.
  const std::vector<vm::ClipId> cut = w.engine.take_cut_sounds();
  if (edit || command.is<C::SetMagnet>()) tell_cut_sound(w, cut);
  if (transitions) {
    // A transition the command sets or adds is its aim, not a word besides.
    if (!command.is<C::SetTransitionDuration>() && !command.is<C::AddTransition>()) {
      tell_fitted_transitions(w, *transitions);
    }
    tell_lost_transitions(w, *transitions);
  }
  follow_magnet(w, command);
  tell_window(w, command, refused);
}

}  // namespace vantrel_ui::preview_worker
