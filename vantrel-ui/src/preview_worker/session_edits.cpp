// Undo and redo, the assistant's plan replay, canvas, markers and track flags.
#include <unordered_set>
#include <utility>

#include "vantrel_common/log.hpp"
#include "dispatch.hpp"
#include "publish.hpp"
#include "project_files.hpp"
#include "session_edits.hpp"

namespace vantrel_ui::preview_worker {

namespace {
// Carries out the commands that act on the session as a whole: history steps, the assistant's plan
// and its undo, canvas, markers and track flags. Handlers for single edits apply an action to the
// engine, log and return early on failure, and publish the projection only after success. A plan
// is replayed inside one engine group, so it becomes a single undo step or none, and that step is
// remembered in w.agent_plan with the media epoch. The plan's undo later checks both against the
// engine's history before it steps back.
constexpr const char* kTarget = "vantrel_ui::preview_worker";
using vantrel_ai::validate::CreatedEntity;

// Tells three cases apart: empty when the outcome is no edit at all, a filled entity when the edit
// created a clip, track or marker, and a default one when it created none of these. The replay
// treats only the first as a failure.
std::optional<CreatedEntity> created_by(const ve::ActionOutcome& outcome) {
  const auto* ed = std::get_if<ve::ActionOutcome::Edited>(&outcome.kind);
  if (!ed) return std::nullopt;
  const auto& ch = ed->change;
  if (ch.is<ve::TimelineChange::Created>()) return CreatedEntity{CreatedEntity::Kind::Clip, ch.as<ve::TimelineChange::Created>().clip.value};
  if (ch.is<ve::TimelineChange::CreatedTrack>()) {
    return CreatedEntity{CreatedEntity::Kind::Track, ch.as<ve::TimelineChange::CreatedTrack>().track.value};
  }
  if (ch.is<ve::TimelineChange::CreatedMarker>()) {
    return CreatedEntity{CreatedEntity::Kind::Marker, ch.as<ve::TimelineChange::CreatedMarker>().marker.value};
  }
  return CreatedEntity{};
}

// Names are matched exactly, in lower case. An unknown or empty name gives no colour, and the
// marker is still added.
std::optional<vm::MarkerColor> marker_colour(const std::string& name) {
  static const std::pair<const char*, vm::MarkerColor> kNames[] = {
      {"teal", vm::MarkerColor::teal},     {"blue", vm::MarkerColor::blue},     {"purple", vm::MarkerColor::purple},
      {"pink", vm::MarkerColor::pink},     {"red", vm::MarkerColor::red},       {"orange", vm::MarkerColor::orange},
      {"yellow", vm::MarkerColor::yellow}, {"green", vm::MarkerColor::green}};
  for (const auto& [n, c] : kNames) {
    if (name == n) return c;
  }
  return std::nullopt;
}
}  // namespace

void handle_history_step(WorkerState& w, bool redo) {
  // The media ids are noted before the step, because afterwards nothing tells which ones it
  // brought back.
  std::unordered_set<vm::MediaId> pool;
  for (const auto& [id, media] : w.engine.project().media_iter()) pool.insert(id);
  const bool stepped = redo ? w.engine.redo() : w.engine.undo();
  VLOG_INFO(kTarget, "history step", {"redo", redo}, {"stepped", stepped});
  publish_projection(w);
  // Removing a media dropped its pictures from the caches: a step that
  // brings it back asks for them again.
  for (const auto& [id, media] : w.engine.project().media_iter()) {
    if (!pool.contains(id)) announce_media(w, id);
  }
}

PlanReplayResult handle_apply_agent_plan(WorkerState& w, std::vector<ReplayStep> steps) {
  using vantrel_common::Err;
  // These map ids from the plan's sandbox run to the ids this engine gave the same entities. They
  // start empty and grow as steps create things.
  vantrel_ai::wire::IdMap clips, tracks, markers;
  const std::size_t n = steps.size();
  w.engine.begin_group();
  // Any failure takes back the whole group, not just the failing step. Publishing again is needed
  // because the earlier steps were already shown to the window.
  auto fail = [&](std::string message) -> PlanReplayResult {
    w.engine.rollback_group();
    publish_projection(w);
    return Err(std::move(message));
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::string step = "step " + std::to_string(i + 1) + "/" + std::to_string(n) + ": ";
    // Only the command is moved out; the step's rules, lent ids and created entity are still read
    // below.
    vantrel_ai::wire::WireCommand command = std::move(steps[i].command);
    // Must come before validation, which looks ids up in the real project. If the sandbox made
    // clip 7 and this engine made it 12, a later step naming 7 is rewritten to 12 here.
    command.remap_ids(clips, tracks, markers);
    // What the sandbox made with ids lent from here gets them again, under
    // the switches it was made under.
    const vantrel_ai::validate::RulesFor rules(w.engine, steps[i].rules);
    // Checked against the project as the previous steps left it, so a step may rely on what an
    // earlier one made.
    auto action = vantrel_ai::validate::validate_command(command, w.engine.project(), steps[i].rules);
    if (!action) return fail(step + action.error());
    auto r = steps[i].lent ? w.engine.apply_lent(std::move(action).value(), *steps[i].lent)
                           : w.engine.apply(std::move(action).value());
    if (!r) return fail(step + said(w.engine, r.error()));
    auto created = created_by(*r);
    if (!created) return fail(step + "unexpected engine outcome " + r->debug_string());
    const CreatedEntity& sandbox = steps[i].created;
    // An id is mapped only when both runs created the same kind of entity; otherwise the two ids
    // would not stand for the same thing.
    if (created->kind != CreatedEntity::Kind::Nothing && created->kind == sandbox.kind) {
      auto& map = created->kind == CreatedEntity::Kind::Clip    ? clips
                  : created->kind == CreatedEntity::Kind::Track ? tracks
                                                                : markers;
      map[sandbox.id] = created->id;
    }
    // The UI follows the replay step by step.
    publish_projection(w);
    // publish_projection may only owe the projection, so the flush is what makes each step show.
    flush_projection(w);
  }
  // A plan that leaves the project as it was (no edit, or edits that cancel
  // out) leaves no undo step: the plan's "Undo" would step back whatever
  // came before it, so the last plan's stays as it was, and the answer says
  // that nothing changed.
  const bool recorded = w.engine.commit_group();
  // Read right after the commit, while the newest undo step is still the plan's own.
  if (recorded) w.agent_plan = WorkerState::AgentPlan{w.engine.history().newest_undo_step(), w.media_epoch};
  VLOG_INFO(kTarget, "agent plan applied", {"steps", n}, {"recorded", recorded});
  publish_projection(w);
  return recorded;
}

namespace {
// Why the last plan's own undo cannot run now; nothing when it can.
std::optional<std::string> agent_plan_refusal(const WorkerState& w) {
  const auto& plan = w.agent_plan;
  const ve::History& history = w.engine.history();
  // The order of these checks decides the reason given. The epoch comes before the history, and
  // the redo side before the undo side, so a plan already undone is called that and not merely
  // missing.
  if (!plan) return "it is no longer in the undo history";
  if (plan->epoch != w.media_epoch) return "the project it changed was closed";
  if (history.redo_holds(plan->step)) return "it was already undone";
  if (!history.undo_holds(plan->step)) return "it is no longer in the undo history";
  // Engine undo takes back only the newest step, so with later edits on top it would undo one of
  // those instead of the plan.
  if (history.newest_undo_step() != plan->step) return "later edits were made after it";
  return std::nullopt;
}
}  // namespace

// Looser than agent_plan_refusal: still true when later edits lie on top of the plan, in which
// case handle_undo_agent_plan refuses and gives the reason.
bool agent_plan_undoable(const WorkerState& w) {
  return w.agent_plan && w.agent_plan->epoch == w.media_epoch && w.engine.history().undo_holds(w.agent_plan->step);
}

ReplayResult handle_undo_agent_plan(WorkerState& w) {
  using vantrel_common::Err;
  if (auto refusal = agent_plan_refusal(w)) {
    VLOG_INFO(kTarget, "agent plan undo refused", {"reason", *refusal});
    return Err(std::move(*refusal));
  }
  if (!w.engine.undo()) return Err(std::string("its undo step did not run"));
  VLOG_INFO(kTarget, "agent plan undone");
  publish_projection(w);
  return {};
}

void handle_set_canvas(WorkerState& w, const WorkerCommand::SetCanvas& c) {
  // Keeps the cast below within 0 to 5: an aspect of 7 becomes 0.
  const std::uint32_t index = c.aspect > 5 ? 0 : c.aspect;
  vm::CanvasSettings canvas{static_cast<vm::CanvasAspect>(index), c.background};
  if (auto e = apply_action(w.engine, ve::Action::SetCanvas{canvas})) {
    VLOG_ERROR(kTarget, "set canvas failed: " + *e);
    return;
  }
  VLOG_INFO(kTarget, "set canvas settings", {"aspect", std::string(vm::canvas_aspect_name(canvas.aspect))},
            {"background", fmt::format("{},{},{}", c.background[0], c.background[1], c.background[2])});
  publish_projection(w);
}

void handle_add_marker(WorkerState& w, const WorkerCommand::AddMarker& c) {
  // One marker at a tick: a second one there would hide under the first's
  // flag and be an undo step of its own for nothing the user can see.
  const std::int64_t at = std::max<std::int64_t>(c.at_tick, 0);
  if (const vm::Marker* m = w.engine.project().timeline.marker_at(w.at(at))) {
    VLOG_INFO(kTarget, "add-marker ignored: a marker is at the tick already", {"marker_id", m->id.value},
              {"at_tick", at});
    return;
  }
  auto r = w.engine.apply(ve::Action::AddMarker{w.at(at), c.label, marker_colour(c.colour)});
  if (!r) {
    VLOG_ERROR(kTarget, "add marker failed: " + said(w.engine, r.error()), {"at_tick", c.at_tick});
    return;
  }
  const auto* ed = std::get_if<ve::ActionOutcome::Edited>(&r->kind);
  // The engine can accept the action and still report another outcome. That is logged, and nothing
  // is published.
  if (!ed || !ed->change.is<ve::TimelineChange::CreatedMarker>()) {
    VLOG_ERROR(kTarget, "unexpected add-marker outcome: " + r->debug_string(), {"at_tick", c.at_tick});
    return;
  }
  VLOG_INFO(kTarget, "added timeline marker", {"id", ed->change.as<ve::TimelineChange::CreatedMarker>().marker.value},
            {"at_tick", c.at_tick});
  publish_projection(w);
}

void handle_remove_marker(WorkerState& w, const WorkerCommand::RemoveMarker& c) {
  auto id = parse_id<vm::MarkerId>(c.marker_id);
  if (!id) {
    VLOG_ERROR(kTarget, "remove-marker ignored: unparsable marker id", {"marker", c.marker_id});
    return;
  }
  if (auto e = apply_action(w.engine, ve::Action::RemoveMarker{*id})) {
    VLOG_ERROR(kTarget, "remove marker failed: " + *e, {"marker_id", id->value});
    return;
  }
  VLOG_INFO(kTarget, "removed timeline marker", {"marker_id", id->value});
  publish_projection(w);
}

void handle_set_track_flag(WorkerState& w, const WorkerCommand::SetTrackFlag& c) {
  auto id = parse_id<vm::TrackId>(c.track_id);
  if (!id) {
    VLOG_ERROR(kTarget, "set-track-flag ignored: unparsable track id", {"track", c.track_id});
    return;
  }
  // DuckSource leaves the switch and is handled by the return after it, so the lambda returns an
  // action on every path.
  auto action = [&]() -> ve::Action {
    switch (c.flag) {
      case TrackFlag::Enabled: return ve::Action::SetTrackEnabled{*id, c.value};
      case TrackFlag::Muted: return ve::Action::SetTrackMuted{*id, c.value};
      case TrackFlag::Locked: return ve::Action::SetTrackLocked{*id, c.value};
      case TrackFlag::DuckSource: break;
    }
    return ve::Action::SetTrackDuckSource{*id, c.value};
  }();
  auto r = w.engine.apply(std::move(action));
  if (!r) {
    VLOG_ERROR(kTarget, "set track flag failed: " + said(w.engine, r.error()), {"track_id", id->value});
    return;
  }
  const auto* ed = std::get_if<ve::ActionOutcome::Edited>(&r->kind);
  if (!ed || !ed->change.is<ve::TimelineChange::UpdatedTrack>()) {
    VLOG_ERROR(kTarget, "unexpected set-track-flag outcome: " + r->debug_string(), {"track_id", id->value});
    return;
  }
  VLOG_INFO(kTarget, "set track flag", {"track_id", id->value}, {"value", c.value});
  publish_projection(w);
}

}  // namespace vantrel_ui::preview_worker
