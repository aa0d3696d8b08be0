// Copy, paste, duplicate, split and unlink.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "vantrel_common/log.hpp"
#include "vantrel_ui/preview_worker/block_placements.hpp"
#include "dispatch.hpp"
#include "refusals.hpp"
#include "publish.hpp"
#include "lanes.hpp"
#include "arrange.hpp"
#include "clipboard.hpp"

namespace vantrel_ui::preview_worker {

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";
}  // namespace

std::optional<ClipboardBlock> handle_copy(const ve::Engine& engine, const std::vector<std::string>& ids) {
  ClipboardBlock block;
  std::vector<std::int64_t> starts;
  const vm::Timeline& tl = engine.project().timeline;
  for (const auto& text : ids) {
    auto id = parse_id<vm::ClipId>(text);
    if (!id) continue;
    auto track_id = tl.track_of_clip(*id);
    if (!track_id) continue;
    const vm::Track* track = tl.track(*track_id);
    const vm::Clip* clip = engine.project().clip(*id);
    if (!track || !clip) continue;
    block.entries.push_back(
        {clip->link, clip->content, *track_id, clip->timeline.duration.value, clip->timeline.start.value, track->kind});
  }
  if (block.entries.empty()) return std::nullopt;
  // offset holds the start until the origin is known
  std::stable_sort(block.entries.begin(), block.entries.end(),
                   [](const ClipboardEntry& a, const ClipboardEntry& b) { return a.offset < b.offset; });
  block.origin = block.entries.front().offset;
  for (auto& e : block.entries) e.offset -= block.origin;
  return block;
}

std::optional<std::string> plan_block_placement(ve::Engine& engine, const std::vector<Placement>& placements) {
  std::vector<BlockEntry> spans;
  for (const auto& p : placements) spans.push_back({p.track, p.start, std::max<std::int64_t>(p.entry->length, 1)});
  CandidateShifts candidates = candidate_shifts(spans, engine.project().timeline);
  auto shift = block_placements(candidates, spans, engine.project().timeline);
  if (!shift) return std::string("no place on the timeline fits the whole block");

  std::vector<vm::ClipId> created;
  for (const auto& p : placements) {
    auto r = add_content_clip(engine, p.track, p.entry->content, p.entry->length, p.start + *shift);
    if (!r) return r.error();
    created.push_back(r.value());
  }
  std::vector<vm::LinkId> links;
  for (const auto& p : placements) {
    if (p.entry->link && std::find(links.begin(), links.end(), *p.entry->link) == links.end()) {
      links.push_back(*p.entry->link);
    }
  }
  for (vm::LinkId link : links) {
    std::vector<vm::ClipId> group;
    for (std::size_t i = 0; i < placements.size(); ++i) {
      if (placements[i].entry->link == link) group.push_back(created[i]);
    }
    if (group.size() >= 2) {
      if (auto e = apply_action(engine, ve::Action::LinkClips{std::move(group)})) return e;
    }
  }
  return std::nullopt;
}

void handle_paste(WorkerState& w, const std::vector<ClipboardEntry>& entries, std::int64_t tick) {
  w.engine.begin_group();
  std::map<vm::TrackId, vm::TrackId> lanes;
  for (const auto& e : entries) {
    if (lanes.contains(e.track)) continue;
    if (w.engine.project().timeline.track(e.track)) {
      lanes[e.track] = e.track;
      continue;
    }
    auto made = create_lane(w.engine, e.kind, 0);
    if (!made) {
      VLOG_ERROR(kTarget, "paste failed creating " + std::string(vm::track_kind_name(e.kind)) + " track: " + made.error());
      w.engine.rollback_group();
      return;
    }
    lanes[e.track] = made.value();
  }
  const auto main = main_lane(w.engine.project());
  if (entries.size() == 1 && w.flags.magnet && main && lanes[entries[0].track] == *main) {
    const auto& e = entries[0];
    const std::int64_t at = std::max<std::int64_t>(tick, 0);
    const vm::Track* lane = w.engine.project().timeline.track(*main);
    std::int64_t point = 0;
    bool first = true;
    std::int64_t best = 0;
    auto consider = [&](std::int64_t candidate, bool strictly) {
      const std::int64_t d = std::llabs(candidate - at);
      if (first || d < best || (!strictly && d < best)) {
        point = candidate;
        best = d;
        first = false;
      }
    };
    for (const vm::Clip* c : lane->sorted_clips()) consider(c->timeline.start.value, false);
    consider(lane->end(), true);
    const std::int64_t length = std::max<std::int64_t>(e.length, 1);
    std::optional<std::string> err =
        apply_action(w.engine, ve::Action::ShiftClips{*main, w.at(point), w.at(length)});
    vm::ClipId created{};
    if (!err) {
      auto r = add_content_clip(w.engine, *main, e.content, e.length, point);
      if (r) created = r.value();
      else err = r.error();
    }
    if (err) {
      VLOG_ERROR(kTarget, "paste failed: " + *err, {"track", main->value}, {"start_tick", point});
      w.engine.rollback_group();
    } else {
      w.engine.commit_group();
      VLOG_INFO(kTarget, "ripple-pasted clip", {"clip_id", created.value}, {"track", main->value},
                {"start_tick", point});
    }
    publish_projection(w);
    return;
  }

  std::vector<Placement> placements;
  for (const auto& e : entries) placements.push_back({lanes[e.track], std::max<std::int64_t>(tick, 0) + e.offset, &e});
  if (auto err = plan_block_placement(w.engine, placements)) {
    VLOG_ERROR(kTarget, "paste failed: " + *err, {"tick", tick});
    w.engine.rollback_group();
  } else {
    w.engine.commit_group();
    VLOG_INFO(kTarget, "pasted clipboard block", {"count", entries.size()}, {"tick", tick});
  }
  publish_projection(w);
}

void handle_duplicate(WorkerState& w, const WorkerCommand::Duplicate& c) {
  if (c.clip_ids.size() == 1) {
    auto id = parse_id<vm::ClipId>(c.clip_ids[0]);
    if (!id) {
      VLOG_ERROR(kTarget, "duplicate ignored: unparsable clip id", {"clip", c.clip_ids[0]});
      return;
    }
    auto track = w.engine.project().timeline.track_of_clip(*id);
    if (!track) {
      VLOG_ERROR(kTarget, "duplicate ignored: clip not on the timeline", {"clip_id", id->value});
      refuse(w, std::string(kClipGone));
      return;
    }
    const vm::Clip clip = *w.engine.project().clip(*id);
    const std::int64_t length = std::max<std::int64_t>(clip.timeline.duration.value, 1);
    const std::int64_t end = clip.timeline.start.value + clip.timeline.duration.value;
    const auto main = main_lane(w.engine.project());
    if (w.flags.magnet && main && *track == *main) {
      w.engine.begin_group();
      auto err = apply_action(w.engine, ve::Action::ShiftClips{*main, w.at(end), w.at(length)});
      vm::ClipId copy{};
      if (!err) {
        auto r = add_content_clip(w.engine, *main, clip.content, length, end);
        if (r) copy = r.value();
        else err = r.error();
      }
      if (err) {
        VLOG_ERROR(kTarget, "duplicate failed: " + *err, {"clip_id", id->value}, {"start_tick", end});
        w.engine.rollback_group();
      } else {
        w.engine.commit_group();
        VLOG_INFO(kTarget, "ripple-duplicated clip", {"clip_id", id->value}, {"copy_id", copy.value},
                  {"track", main->value}, {"start_tick", end});
      }
    } else {
      const std::int64_t p = first_fit(*w.engine.project().timeline.track(*track), end, length);
      auto r = add_content_clip(w.engine, *track, clip.content, length, p);
      if (r) {
        VLOG_INFO(kTarget, "duplicated clip", {"clip_id", id->value}, {"copy_id", r->value}, {"track", track->value},
                  {"start_tick", p});
      } else {
        VLOG_ERROR(kTarget, "duplicate failed: " + r.error(), {"clip_id", id->value}, {"start_tick", p});
      }
    }
    publish_projection(w);
    return;
  }

  auto block = handle_copy(w.engine, c.clip_ids);
  if (!block) {
    VLOG_INFO(kTarget, "duplicate ignored: no valid clips in selection");
    return;
  }
  std::int64_t block_length = 0;
  for (const auto& e : block->entries) {
    block_length = std::max(block_length, e.offset + std::max<std::int64_t>(e.length, 1));
  }
  const std::int64_t base = block->origin + block_length;
  std::vector<Placement> placements;
  for (const auto& e : block->entries) placements.push_back({e.track, base + e.offset, &e});
  w.engine.begin_group();
  if (auto err = plan_block_placement(w.engine, placements)) {
    VLOG_ERROR(kTarget, "duplicate failed: " + *err);
    w.engine.rollback_group();
  } else {
    w.engine.commit_group();
    VLOG_INFO(kTarget, "duplicated clip block", {"count", block->entries.size()});
  }
  publish_projection(w);
}

void handle_split_clip(WorkerState& w, const WorkerCommand::SplitClip& c) {
  auto id = parse_id<vm::ClipId>(c.clip_id);
  if (!id) {
    VLOG_ERROR(kTarget, "split ignored: unparsable clip id", {"clip", c.clip_id});
    return;
  }
  // With linkage the engine splits every clip of the group that spans the
  // tick and links the right parts.
  std::size_t tails = 0;
  for (vm::ClipId t : w.flags.linkage ? linked_targets(w.engine, *id) : std::vector<vm::ClipId>{*id}) {
    const vm::Clip* clip = w.engine.project().clip(t);
    tails += clip && clip->timeline.start.value < c.at_tick && c.at_tick < clip->timeline.end_value() ? 1 : 0;
  }
  if (w.flags.linkage && tails == 0) {
    VLOG_ERROR(kTarget, "split ignored: tick outside the clip", {"clip_id", id->value}, {"at_tick", c.at_tick});
    refuse(w, w.engine.project().clip(*id) ? "the playhead is not over the clip" : std::string(kClipGone));
    return;
  }
  auto r = w.engine.apply(ve::Action::SplitClip{*id, w.at(c.at_tick)});
  if (!r) {
    VLOG_ERROR(kTarget, "split clip failed: " + said(w.engine, r.error()), {"member", id->value}, {"at_tick", c.at_tick});
    return;
  }
  const auto* ed = std::get_if<ve::ActionOutcome::Edited>(&r->kind);
  if (!ed || !ed->change.is<ve::TimelineChange::Created>()) {
    VLOG_ERROR(kTarget, "unexpected split-clip outcome: " + r->debug_string(), {"member", id->value});
    return;
  }
  VLOG_INFO(kTarget, "split clip", {"clip_id", id->value}, {"tails", tails}, {"at_tick", c.at_tick});
  publish_projection(w);
}

void handle_unlink(WorkerState& w, const WorkerCommand::Unlink& c) {
  std::vector<vm::LinkId> groups;
  for (const auto& text : c.clip_ids) {
    auto id = parse_id<vm::ClipId>(text);
    if (!id) continue;
    const vm::Clip* clip = w.engine.project().clip(*id);
    if (!clip || !clip->link) continue;
    if (std::find(groups.begin(), groups.end(), *clip->link) == groups.end()) groups.push_back(*clip->link);
  }
  if (groups.empty()) {
    VLOG_INFO(kTarget, "unlink ignored: selection has no linked clips");
    return;
  }
  std::vector<vm::ClipId> members;
  const vm::Timeline& tl = w.engine.project().timeline;
  for (vm::TrackId tid : tl.order) {
    const vm::Track* t = tl.track(tid);
    if (!t) continue;
    for (const vm::Clip* clip : t->sorted_clips()) {
      if (clip->link && std::find(groups.begin(), groups.end(), *clip->link) != groups.end()) {
        members.push_back(clip->id);
      }
    }
  }
  w.engine.begin_group();
  for (vm::ClipId m : members) {
    if (auto e = apply_action(w.engine, ve::Action::LinkClips{{m}})) {
      VLOG_ERROR(kTarget, "unlink failed: " + *e, {"member", m.value});
      w.engine.rollback_group();
      publish_projection(w);
      return;
    }
  }
  w.engine.commit_group();
  VLOG_INFO(kTarget, "unlinked clip groups", {"groups", groups.size()}, {"members", members.size()});
  publish_projection(w);
}

}  // namespace vantrel_ui::preview_worker
