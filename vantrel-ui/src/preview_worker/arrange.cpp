// Moving, trimming and deleting clips, and packing the main lane.
#include <algorithm>

#include "vantrel_common/log.hpp"
#include "vantrel_ui/preview_worker/handlers.hpp"

namespace vantrel_ui::preview_worker {

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";

std::optional<std::string> shift(WorkerState& w, vm::TrackId track, std::int64_t at, std::int64_t delta) {
  return apply_action(w.engine, ve::Action::ShiftClips{track, w.at(at), w.at(delta)});
}

std::optional<std::string> move(WorkerState& w, vm::ClipId clip, vm::TrackId track, std::int64_t start) {
  return apply_action(w.engine, ve::Action::MoveClip{clip, track, w.at(start)});
}

std::optional<std::string> trim(WorkerState& w, vm::ClipId clip, std::int64_t start, std::int64_t length) {
  return apply_action(w.engine, ve::Action::TrimClip{clip, vm::TimeRange{w.at(start), w.at(length)}});
}

// An insert move: the clip is taken out of its place and the clips from `at`
// on make room for it.
std::optional<std::string> insert_move(WorkerState& w, vm::ClipId clip, vm::TrackId source, vm::TrackId target,
                                       std::int64_t at) {
  const vm::Clip* c = w.engine.project().clip(clip);
  if (!c) return "clip not on the timeline";
  const std::int64_t old_start = c->timeline.start.value;
  const std::int64_t length = c->timeline.duration.value;
  if (target == source) {
    const vm::Track* t = w.engine.project().timeline.track(source);
    if (!t) return "main lane missing";
    if (auto e = move(w, clip, source, t->end())) return e;
    if (auto e = shift(w, source, old_start, -length)) return e;
    if (auto e = shift(w, source, at, length)) return e;
    return move(w, clip, source, at);
  }
  if (auto e = shift(w, target, at, length)) return e;
  if (!w.engine.project().clip(clip)) return "clip not on the timeline";
  if (auto e = move(w, clip, target, at)) return e;
  remove_emptied_track(w.engine, source);
  return std::nullopt;
}
}  // namespace

std::vector<vm::ClipId> linked_targets(const ve::Engine& engine, vm::ClipId clip) {
  const vm::Clip* c = engine.project().clip(clip);
  if (!c || !c->link) return {clip};
  std::vector<vm::ClipId> out;
  const vm::Timeline& tl = engine.project().timeline;
  for (vm::TrackId id : tl.order) {
    const vm::Track* t = tl.track(id);
    if (!t) continue;
    for (const vm::Clip* other : t->sorted_clips()) {
      if (other->link == c->link) out.push_back(other->id);
    }
  }
  return out;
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
  const vm::Clip& placed = *w.engine.project().clip(*clip);
  const std::int64_t old_start = placed.timeline.start.value;
  const std::int64_t old_length = placed.timeline.duration.value;
  const vm::TrackKind source_kind = w.engine.project().timeline.track(*source)->kind;
  const bool leaves_main = w.flags.magnet && main_lane(w.engine.project()) == source;

  if (c.insert) {
    auto to = parse_id<vm::TrackId>(c.to_track);
    if (!to) {
      VLOG_ERROR(kTarget, "insert-move ignored: unparsable track id", {"clip_id", clip->value}, {"track", c.to_track});
      return;
    }
    w.engine.begin_group();
    if (auto e = insert_move(w, *clip, *source, *to, std::max<std::int64_t>(c.start_tick, 0))) {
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

  w.engine.begin_group();
  vm::TrackId target;
  if (auto to = parse_id<vm::TrackId>(c.to_track)) {
    target = *to;
  } else {
    auto made = create_lane(w.engine, source_kind, c.lane_pos);
    if (!made) {
      VLOG_ERROR(kTarget, "move failed creating " + std::string(vm::track_kind_name(source_kind)) +
                              " track: " + made.error(),
                 {"clip_id", clip->value});
      w.engine.rollback_group();
      return;
    }
    target = made.value();
  }
  auto r = w.engine.apply(ve::Action::MoveClip{*clip, target, w.at(std::max<std::int64_t>(c.start_tick, 0))});
  if (!r) {
    VLOG_ERROR(kTarget, "move clip failed: " + said(w.engine, r.error()), {"clip_id", clip->value},
               {"to_track", target.value}, {"start_tick", c.start_tick});
    w.engine.rollback_group();
  } else if (const auto* ed = std::get_if<ve::ActionOutcome::Edited>(&r->kind);
             !ed || !ed->change.is<ve::TimelineChange::Updated>()) {
    VLOG_ERROR(kTarget, "unexpected move-clip outcome: " + r->debug_string(), {"clip_id", clip->value});
    w.engine.rollback_group();
  } else {
    if (target != *source) {
      if (leaves_main) {
        if (auto e = shift(w, *source, old_start, -old_length)) {
          VLOG_ERROR(kTarget, "move failed closing main-lane gap: " + *e, {"clip_id", clip->value});
          w.engine.rollback_group();
          publish_projection(w);
          return;
        }
      }
      remove_emptied_track(w.engine, *source);
    }
    w.engine.commit_group();
    VLOG_INFO(kTarget, "moved clip", {"clip_id", clip->value}, {"to_track", target.value},
              {"start_tick", c.start_tick});
  }
  publish_projection(w);
}

void handle_move_clip_group(WorkerState& w, const WorkerCommand::MoveClipGroup& c) {
  struct Entry {
    vm::ClipId clip;
    vm::TrackId target, source;
    std::int64_t start;
  };
  std::vector<Entry> entries;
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
    auto source = w.engine.project().timeline.track_of_clip(*clip);
    if (!source) {
      VLOG_ERROR(kTarget, "group move ignored: clip not on the timeline", {"clip_id", clip->value});
      refuse(w, std::string(kClipGone));
      return;
    }
    entries.push_back({*clip, *to, *source, std::max<std::int64_t>(m.start_tick, 0)});
  }
  if (entries.empty()) return;

  std::int64_t cursor = 0;
  for (vm::TrackId id : w.engine.project().timeline.order) {
    if (const vm::Track* t = w.engine.project().timeline.track(id)) cursor = std::max(cursor, t->end());
  }
  w.engine.begin_group();
  for (const auto& e : entries) {
    const vm::Clip* clip = w.engine.project().clip(e.clip);
    const std::int64_t length = clip ? clip->timeline.duration.value : 1;
    if (auto err = move(w, e.clip, e.target, cursor)) {
      VLOG_ERROR(kTarget, "group move failed parking: " + *err, {"clip_id", e.clip.value}, {"to_track", e.target.value});
      w.engine.rollback_group();
      publish_projection(w);
      return;
    }
    cursor += length;
  }
  for (const auto& e : entries) {
    if (auto err = move(w, e.clip, e.target, e.start)) {
      VLOG_ERROR(kTarget, "group move failed landing: " + *err, {"clip_id", e.clip.value},
                 {"to_track", e.target.value}, {"start_tick", e.start});
      w.engine.rollback_group();
      publish_projection(w);
      return;
    }
  }
  std::vector<vm::TrackId> sources;
  for (const auto& e : entries) sources.push_back(e.source);
  remove_emptied_tracks(w.engine, std::move(sources));
  w.engine.commit_group();
  VLOG_INFO(kTarget, "moved clip group", {"count", entries.size()});
  publish_projection(w);
}

void handle_trim_clip(WorkerState& w, const WorkerCommand::TrimClip& c) {
  auto clip = parse_id<vm::ClipId>(c.clip_id);
  if (!clip) {
    VLOG_ERROR(kTarget, "trim ignored: unparsable clip id", {"clip", c.clip_id});
    return;
  }
  const vm::Clip* trimmed = w.engine.project().clip(*clip);
  if (!trimmed) {
    VLOG_ERROR(kTarget, "trim ignored: clip not on the timeline", {"clip_id", clip->value});
    refuse(w, std::string(kClipGone));
    return;
  }
  struct Target {
    vm::ClipId clip;
    std::int64_t start, length;
  };
  const std::int64_t s1 = std::max<std::int64_t>(c.start_tick, 0);
  const std::int64_t d1 = std::max<std::int64_t>(c.duration_ticks, 1);
  // Every clip of the trim moves its start by `dstart` and its length by `dlen`.
  std::int64_t dstart = s1 - trimmed->timeline.start.value;
  std::int64_t dlen = d1 - trimmed->timeline.duration.value;
  const bool end_kept = dlen == -dstart;  // a left-edge trim
  std::vector<Target> targets{{*clip, trimmed->timeline.start.value, trimmed->timeline.duration.value}};
  if (w.flags.linkage) {
    for (vm::ClipId id : linked_targets(w.engine, *clip)) {
      if (id == *clip) continue;
      const vm::Clip* p = w.engine.project().clip(id);
      if (!p) continue;
      targets.push_back({id, p->timeline.start.value, p->timeline.duration.value});
    }
  }
  // A partner that would start before 0 or lose all its length limits the
  // trim of every clip, so that each edge the trim leaves alone stays where
  // it is. Dragging the left edge of a clip at 30..90 to 0 with a partner at
  // 10..70:
  //
  //   before   clip        |30=========90|     partner  |10======70|
  //   asked    clip |0=================90|     partner would start at -20
  //   done     clip    |20=============90|     partner |0=======70|
  std::int64_t lowest_start = targets.front().start, shortest = targets.front().length;
  for (const auto& t : targets) {
    lowest_start = std::min(lowest_start, t.start);
    shortest = std::min(shortest, t.length);
  }
  if (dstart < -lowest_start) {
    const std::int64_t cut = -lowest_start - dstart;
    dstart += cut;
    dlen -= cut;
  }
  if (dlen < 1 - shortest) {
    const std::int64_t cut = (1 - shortest) - dlen;
    if (end_kept) dstart -= cut;
    dlen += cut;
  }
  for (auto& t : targets) {
    t.start += dstart;
    t.length += dlen;
  }
  std::vector<vm::ClipId> ids;
  for (const auto& t : targets) ids.push_back(t.clip);
  const bool ripple = magnet_ripples(w, ids);

  w.engine.begin_group();
  std::optional<std::pair<vm::ClipId, std::string>> failure;
  for (const auto& t : targets) {
    const vm::Clip* cur = w.engine.project().clip(t.clip);
    if (!cur) {
      failure = {t.clip, "clip is not on the timeline"};
      break;
    }
    auto track = w.engine.project().timeline.track_of_clip(t.clip);
    if (!track) {
      failure = {t.clip, "clip has no track"};
      break;
    }
    const std::int64_t s = cur->timeline.start.value, d = cur->timeline.duration.value;
    const std::int64_t delta = t.length - d;
    std::optional<std::string> e;
    if (!ripple) {
      e = trim(w, t.clip, t.start, t.length);
    } else if (t.start == s) {
      e = apply_moving_later_clips(w, t.clip, t.length,
                                   ve::Action::TrimClip{t.clip, vm::TimeRange{w.at(t.start), w.at(t.length)}});
    } else {
      if (delta > 0) {
        e = shift(w, *track, s, delta);
        if (!e) e = trim(w, t.clip, s, t.length);
      } else {
        e = trim(w, t.clip, t.start, t.length);
        if (!e && s - t.start != 0) e = shift(w, *track, t.start, s - t.start);
      }
    }
    if (e) {
      failure = {t.clip, *e};
      break;
    }
  }
  if (failure) {
    w.engine.rollback_group();
    VLOG_ERROR(kTarget, "trim clip failed: clip " + std::to_string(failure->first.value) + ": " + failure->second,
               {"clip_id", clip->value});
  } else {
    w.engine.commit_group();
    VLOG_INFO(kTarget, "trimmed clip", {"clip_id", clip->value}, {"start_tick", c.start_tick},
              {"duration_ticks", c.duration_ticks}, {"linkage", w.flags.linkage}, {"ripple", ripple});
  }
  publish_projection(w);
}

void handle_delete_clips(WorkerState& w, const WorkerCommand::DeleteClips& c) {
  const auto main = main_lane(w.engine.project());
  std::vector<std::pair<vm::ClipId, vm::TrackId>> entries;
  for (const auto& text : c.clip_ids) {
    auto clip = parse_id<vm::ClipId>(text);
    if (!clip) {
      VLOG_ERROR(kTarget, "delete ignored: unparsable clip id", {"clip", text});
      return;
    }
    auto track = w.engine.project().timeline.track_of_clip(*clip);
    if (!track) {
      VLOG_ERROR(kTarget, "delete ignored: clip not on the timeline", {"clip_id", clip->value});
      refuse(w, std::string(kClipGone));
      return;
    }
    entries.emplace_back(*clip, *track);
  }
  if (entries.empty()) return;
  w.engine.begin_group();
  if (auto failed = remove_clips(w, entries, main)) {
    VLOG_ERROR(kTarget, "remove clip failed: " + failed->second, {"clip_id", failed->first.value});
    w.engine.rollback_group();
    publish_projection(w);
    return;
  }
  std::vector<vm::TrackId> tracks;
  for (const auto& e : entries) tracks.push_back(e.second);
  remove_emptied_tracks(w.engine, std::move(tracks));
  w.engine.commit_group();
  VLOG_INFO(kTarget, "removed clips", {"count", c.clip_ids.size()});
  publish_projection(w);
}

bool magnet_ripples(const WorkerState& w, const std::vector<vm::ClipId>& clips) {
  const auto main = main_lane(w.engine.project());
  if (!w.flags.magnet || !main) return false;
  return std::any_of(clips.begin(), clips.end(),
                     [&](vm::ClipId c) { return w.engine.project().timeline.track_of_clip(c) == main; });
}

// A clip at 0..30 followed by one at 30..50, given 20 ticks (a trim of its
// right edge, or twice its speed), then 40:
//
//   before  |0====30|30==50|
//   20      |0==20|20==40|            the change, then the later clips
//   40      |0=======40|40==60|       the later clips, then the change
std::optional<std::string> apply_moving_later_clips(WorkerState& w, vm::ClipId clip, std::int64_t length,
                                                    ve::Action change) {
  const vm::Clip* c = w.engine.project().clip(clip);
  if (!c) return "clip is not on the timeline";
  auto track = w.engine.project().timeline.track_of_clip(clip);
  if (!track) return "clip has no track";
  const std::int64_t end = c->timeline.start.value + c->timeline.duration.value;
  const std::int64_t delta = length - c->timeline.duration.value;
  // Making room parts the clip from the next one for a moment, which drops
  // the transition between them; once the clip reaches the next one again,
  // the transition comes back as it was.
  std::optional<vm::Transition> joined;
  if (delta > 0) {
    const vm::Track* t = w.engine.project().timeline.track(*track);
    if (const vm::Transition* tr = t ? t->transition_from(clip) : nullptr) joined = *tr;
    if (auto e = shift(w, *track, end, delta)) return e;
  }
  if (auto e = apply_action(w.engine, std::move(change))) return e;
  if (delta < 0) return shift(w, *track, end, delta);
  if (joined) {
    const vm::Track* t = w.engine.project().timeline.track(*track);
    if (t && !t->transition_from(clip) && t->clips_abut(joined->left, joined->right)) {
      if (auto e = apply_action(w.engine, ve::Action::AddTransition{clip, joined->transition_id})) return e;
      return apply_action(w.engine, ve::Action::SetTransition{clip, joined->duration});
    }
  }
  return std::nullopt;
}

std::optional<std::pair<vm::ClipId, std::string>> remove_clips(WorkerState& w,
                                                               std::vector<std::pair<vm::ClipId, vm::TrackId>> clips,
                                                               std::optional<vm::TrackId> main) {
  if (clips.size() > 1) {
    auto start_of = [&](vm::ClipId id) {
      const vm::Clip* cl = w.engine.project().clip(id);
      return cl ? cl->timeline.start.value : 0;
    };
    std::stable_sort(clips.begin(), clips.end(),
                     [&](const auto& a, const auto& b) { return start_of(a.first) > start_of(b.first); });
  }
  for (const auto& [clip, track] : clips) {
    const bool ripple = w.flags.magnet && main && track == *main;
    auto err = ripple ? apply_action(w.engine, ve::Action::RippleDelete{clip})
                      : apply_action(w.engine, ve::Action::RemoveClip{clip});
    if (err) return std::pair{clip, *err};
  }
  return std::nullopt;
}

void remove_emptied_tracks(ve::Engine& engine, std::vector<vm::TrackId> tracks) {
  std::sort(tracks.begin(), tracks.end());
  tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());
  for (vm::TrackId t : tracks) remove_emptied_track(engine, t);
}

void pack_main_track(WorkerState& w) {
  const auto main = main_lane(w.engine.project());
  if (!main) return;
  std::vector<std::pair<std::int64_t, std::int64_t>> snapshot;
  for (const vm::Clip* cl : w.engine.project().timeline.track(*main)->sorted_clips()) {
    snapshot.emplace_back(cl->timeline.start.value, cl->timeline.duration.value);
  }
  w.engine.begin_group();
  std::int64_t cursor = 0, moved = 0;
  for (const auto& [s, d] : snapshot) {
    const std::int64_t now = s - moved;
    if (now > cursor) {
      if (auto e = shift(w, *main, now, cursor - now)) {
        VLOG_ERROR(kTarget, "magnet pack failed: " + *e, {"track", main->value});
        w.engine.rollback_group();
        publish_projection(w);
        return;
      }
      moved = s - cursor;
    }
    cursor += d;
  }
  w.engine.commit_group();
  publish_projection(w);
}

}  // namespace vantrel_ui::preview_worker
