// Moving, trimming and deleting clips, and packing the main lane. Each
// command is one engine edit (action/arrange.hpp), which brings linked clips
// and the clips the magnet pushes along, and takes away in the same undo step
// the lanes a move or a deletion leaves empty.
#include <algorithm>

#include "vantrel_common/log.hpp"
#include "vantrel_engine/action/arrange.hpp"
#include "dispatch.hpp"
#include "refusals.hpp"
#include "publish.hpp"
#include "lanes.hpp"
#include "arrange.hpp"

namespace vantrel_ui::preview_worker {

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";
}  // namespace

std::vector<vm::ClipId> linked_targets(const ve::Engine& engine, vm::ClipId clip) {
  return ve::action::arrange::link_group(engine.project(), clip);
}

void handle_move_clip(WorkerState& w, const WorkerCommand::MoveClip& c) {
  auto clip = parse_id<vm::ClipId>(c.clip_id);
  if (!clip) {
    VLOG_ERROR(kTarget, "move ignored: unparsable clip id", {"clip", c.clip_id});
    return;
  }
  auto source = w.engine.project().timeline.track_of_clip(*clip);
  if (!source) {
    VLOG_ERROR(kTarget, "move ignored: clip not on the timeline", {"clip_id", clip->value});
    refuse(w, std::string(kClipGone));
    return;
  }

  if (c.insert) {
    auto to = parse_id<vm::TrackId>(c.to_track);
    if (!to) {
      VLOG_ERROR(kTarget, "insert-move ignored: unparsable track id", {"clip_id", clip->value}, {"track", c.to_track});
      return;
    }
    w.engine.begin_group();
    if (auto e = apply_action(w.engine, ve::Action::InsertMove{*clip, *to, w.at(std::max<std::int64_t>(c.start_tick, 0))})) {
      VLOG_ERROR(kTarget, "insert move failed: " + *e, {"clip_id", clip->value}, {"to_track", to->value},
                 {"start_tick", c.start_tick});
      w.engine.rollback_group();
    } else {
      w.engine.commit_group();
      VLOG_INFO(kTarget, "ripple-inserted moved clip", {"clip_id", clip->value}, {"to_track", to->value},
                {"start_tick", c.start_tick});
    }
    publish_projection(w);
    return;
  }

  // Without a track the clip goes to a new lane of its kind, made where the
  // window drew it; the engine makes the lane and moves the clip in one edit,
  // with the main lane as it was before the new lane came.
  const vm::RationalTime at = w.at(std::max<std::int64_t>(c.start_tick, 0));
  const auto to = parse_id<vm::TrackId>(c.to_track);
  ve::Action action = to ? ve::Action(ve::Action::MoveClip{*clip, *to, at})
                         : ve::Action(ve::Action::MoveToNewLane{*clip, lane_index(w.engine.project().timeline, c.lane_pos), at});
  w.engine.begin_group();
  auto r = w.engine.apply(std::move(action));
  if (!r) {
    VLOG_ERROR(kTarget, "move clip failed: " + said(w.engine, r.error()), {"clip_id", clip->value},
               {"to_track", c.to_track}, {"start_tick", c.start_tick});
    w.engine.rollback_group();
    publish_projection(w);
    return;
  }
  const auto* ed = std::get_if<ve::ActionOutcome::Edited>(&r->kind);
  std::optional<vm::TrackId> target = to;
  if (ed && !to && ed->change.is<ve::TimelineChange::CreatedTrack>()) {
    target = ed->change.as<ve::TimelineChange::CreatedTrack>().track;
  }
  if (!ed || !target || (to && !ed->change.is<ve::TimelineChange::Updated>())) {
    VLOG_ERROR(kTarget, "unexpected move-clip outcome: " + r->debug_string(), {"clip_id", clip->value});
    w.engine.rollback_group();
  } else {
    w.engine.commit_group();
    VLOG_INFO(kTarget, "moved clip", {"clip_id", clip->value}, {"to_track", target->value},
              {"start_tick", c.start_tick});
  }
  publish_projection(w);
}

void handle_move_clip_group(WorkerState& w, const WorkerCommand::MoveClipGroup& c) {
  std::vector<ve::Action::MoveClips::Move> moves;
  for (const auto& m : c.moves) {
    auto clip = parse_id<vm::ClipId>(m.clip_id);
    if (!clip) {
      VLOG_ERROR(kTarget, "group move ignored: unparsable clip id", {"clip", m.clip_id});
      return;
    }
    auto to = parse_id<vm::TrackId>(m.to_track);
    if (!to) {
      VLOG_ERROR(kTarget, "group move ignored: unparsable track id", {"track", m.to_track});
      return;
    }
    if (!w.engine.project().timeline.track_of_clip(*clip)) {
      VLOG_ERROR(kTarget, "group move ignored: clip not on the timeline", {"clip_id", clip->value});
      refuse(w, std::string(kClipGone));
      return;
    }
    moves.push_back({*clip, *to, w.at(std::max<std::int64_t>(m.start_tick, 0))});
  }
  if (moves.empty()) return;

  // The engine lands the whole group at once, so clips of the group may
  // take each other's places.
  w.engine.begin_group();
  const auto first = moves.front();
  const std::uint64_t revision = w.engine.revision();
  if (auto err = apply_action(w.engine, ve::Action::MoveClips{std::move(moves)})) {
    VLOG_ERROR(kTarget, "group move failed landing: " + *err, {"clip_id", first.clip.value},
               {"to_track", first.track.value}, {"start_tick", first.position.value});
    w.engine.rollback_group();
    publish_projection(w);
    return;
  }
  w.engine.commit_group();
  // Under the magnet the main lane closes up behind a group moved along
  // it, which can put every clip back where it was (the last clips dragged
  // later): the drop is said to have moved nothing, not logged as a move.
  if (w.engine.revision() == revision) {
    VLOG_INFO(kTarget, "group move changed nothing", {"count", c.moves.size()}, {"magnet", w.flags.magnet});
    refuse(w, w.flags.magnet ? std::string(kClosedUpAsBefore) : std::string(kAlreadyThere));
  } else {
    VLOG_INFO(kTarget, "moved clip group", {"count", c.moves.size()});
  }
  publish_projection(w);
}

void handle_trim_clip(WorkerState& w, const WorkerCommand::TrimClip& c) {
  auto clip = parse_id<vm::ClipId>(c.clip_id);
  if (!clip) {
    VLOG_ERROR(kTarget, "trim ignored: unparsable clip id", {"clip", c.clip_id});
    return;
  }
  if (!w.engine.project().clip(*clip)) {
    VLOG_ERROR(kTarget, "trim ignored: clip not on the timeline", {"clip_id", clip->value});
    refuse(w, std::string(kClipGone));
    return;
  }
  // Under the magnet a trim that reaches the main track ripples: each clip
  // keeps its start, so a head trim grows its source and moves what follows,
  // and the start asked for may lie before the timeline's (the program
  // judges it). Elsewhere a start before 0 is the timeline's start.
  const auto main = main_lane(w.engine.project());
  bool ripple = false;
  if (w.flags.magnet && main) {
    for (vm::ClipId id : w.flags.linkage ? linked_targets(w.engine, *clip) : std::vector<vm::ClipId>{*clip}) {
      ripple = ripple || w.engine.project().timeline.track_of_clip(id) == main;
    }
  }
  const std::int64_t s1 = ripple ? c.start_tick : std::max<std::int64_t>(c.start_tick, 0);
  const std::int64_t d1 = std::max<std::int64_t>(c.duration_ticks, 1);
  // With linkage the engine trims the partners by as much; under the magnet
  // the later clips follow.
  if (auto e = apply_action(w.engine, ve::Action::TrimClip{*clip, vm::TimeRange{w.at(s1), w.at(d1)}})) {
    VLOG_ERROR(kTarget, "trim clip failed: clip " + std::to_string(clip->value) + ": " + *e, {"clip_id", clip->value});
  } else {
    VLOG_INFO(kTarget, "trimmed clip", {"clip_id", clip->value}, {"start_tick", c.start_tick},
              {"duration_ticks", c.duration_ticks}, {"linkage", w.flags.linkage}, {"ripple", ripple});
  }
  publish_projection(w);
}

void handle_delete_clips(WorkerState& w, const WorkerCommand::DeleteClips& c) {
  std::vector<vm::ClipId> clips;
  for (const auto& text : c.clip_ids) {
    auto clip = parse_id<vm::ClipId>(text);
    if (!clip) {
      VLOG_ERROR(kTarget, "delete ignored: unparsable clip id", {"clip", text});
      return;
    }
    if (!w.engine.project().timeline.track_of_clip(*clip)) {
      VLOG_ERROR(kTarget, "delete ignored: clip not on the timeline", {"clip_id", clip->value});
      refuse(w, std::string(kClipGone));
      return;
    }
    // With linkage the engine takes the clip's link group too, and a lane
    // that only a partner held goes with it.
    clips.push_back(*clip);
  }
  if (clips.empty()) return;
  w.engine.begin_group();
  const vm::ClipId first = clips.front();
  if (auto e = apply_action(w.engine, ve::Action::DeleteClips{std::move(clips)})) {
    VLOG_ERROR(kTarget, "remove clip failed: " + *e, {"clip_id", first.value});
    w.engine.rollback_group();
    publish_projection(w);
    return;
  }
  w.engine.commit_group();
  VLOG_INFO(kTarget, "removed clips", {"count", c.clip_ids.size()});
  publish_projection(w);
}

}  // namespace vantrel_ui::preview_worker
