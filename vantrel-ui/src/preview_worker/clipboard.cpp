// Copy, paste, duplicate, split and unlink.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "vantrel_common/log.hpp"
#include "vantrel_models/clip_rate.hpp"
#include "vantrel_ui/preview_worker/block_placements.hpp"
#include "dispatch.hpp"
#include "refusals.hpp"
#include "publish.hpp"
#include "lanes.hpp"
#include "arrange.hpp"
#include "clipboard.hpp"
#include "project_files.hpp"

namespace vantrel_ui::preview_worker {

namespace {
constexpr const char* kTarget = "vantrel_ui::preview_worker";
}  // namespace

std::optional<ClipboardBlock> handle_copy(const ve::Engine& engine, const std::vector<std::string>& ids) {
  ClipboardBlock block;
  const vm::Timeline& tl = engine.project().timeline;
  for (const auto& text : ids) {
    auto id = parse_id<vm::ClipId>(text);
    if (!id) continue;
    auto track_id = tl.track_of_clip(*id);
    if (!track_id) continue;
    const vm::Track* track = tl.track(*track_id);
    const vm::Clip* clip = engine.project().clip(*id);
    if (!track || !clip) continue;
    ClipboardEntry entry{*clip, *track_id, clip->timeline.duration.value, clip->timeline.start.value, track->kind};
    if (const auto* m = clip->content.media()) {
      if (const vm::MediaSource* source = engine.project().media_source(m->media)) entry.media = *source;
    }
    block.entries.push_back(std::move(entry));
  }
  if (block.entries.empty()) return std::nullopt;
  // A transition between two of the clips copied goes with them.
  for (auto& e : block.entries) {
    const vm::Track* track = tl.track(e.track);
    const vm::Transition* tr = track ? track->transition_from(e.clip.id) : nullptr;
    if (tr == nullptr) continue;
    if (std::any_of(block.entries.begin(), block.entries.end(),
                    [&](const ClipboardEntry& o) { return o.clip.id == tr->right && o.track == e.track; })) {
      e.fade = *tr;
    }
  }
  // offset holds the start until the origin is known
  std::stable_sort(block.entries.begin(), block.entries.end(),
                   [](const ClipboardEntry& a, const ClipboardEntry& b) { return a.offset < b.offset; });
  block.origin = block.entries.front().offset;
  for (auto& e : block.entries) e.offset -= block.origin;
  return block;
}

namespace {

// The copies of the placements' clips, each at its start moved by `shift`,
// as one engine edit (Action::AddCopies); the first copy's id, or why not.
vantrel_common::Result<vm::ClipId, std::string> add_copies(ve::Engine& engine, const std::vector<Placement>& placements,
                                                           std::int64_t shift, bool insert) {
  const vm::Rational rate = engine.project().timeline.frame_rate;
  ve::Action::AddCopies add;
  add.insert = insert;
  for (const auto& p : placements) {
    vm::Clip copy = p.entry->clip;
    copy.timeline.start = vm::RationalTime{p.start + shift, rate};
    add.copies.push_back({p.track, std::move(copy)});
    if (p.entry->fade) add.transitions.push_back(*p.entry->fade);
  }
  auto r = engine.apply(std::move(add));
  if (!r) return vantrel_common::Err(said(engine, r.error()));
  const auto* edited = std::get_if<ve::ActionOutcome::Edited>(&r->kind);
  if (!edited || !edited->change.is<ve::TimelineChange::Created>()) {
    return vantrel_common::Err("unexpected add outcome: " + r->debug_string());
  }
  return edited->change.as<ve::TimelineChange::Created>().clip;
}

// "2.50 s": a tick of the timeline in seconds, as the notices say it.
std::string seconds_text(const vm::Project& p, std::int64_t tick) {
  const vm::Rational rate = p.timeline.frame_rate;
  const double seconds = rate.num > 0 ? static_cast<double>(tick) * rate.den / rate.num : 0.0;
  return fmt::format("{:.2f} s", seconds);
}

// The first track on which a placement, where the paste was asked for,
// would overlap a clip there.
std::optional<vm::TrackId> taken_at(const vm::Project& p, const std::vector<Placement>& placements) {
  for (const auto& placement : placements) {
    const vm::Track* t = p.timeline.track(placement.track);
    if (t == nullptr) continue;
    const std::int64_t end = placement.start + std::max<std::int64_t>(placement.entry->length, 1);
    for (const vm::Clip* c : t->sorted_clips()) {
      if (c->timeline.start.value < end && placement.start < c->timeline.end_value()) return placement.track;
    }
  }
  return std::nullopt;
}

bool reaches(const std::vector<Placement>& placements, vm::TrackId lane) {
  return std::any_of(placements.begin(), placements.end(), [&](const Placement& p) { return p.track == lane; });
}

// Under the magnet a block that puts clips on the main lane goes in at
// `point`, a cut of that lane: its clips there one after another from the
// cut, every other copy as far from the main-lane copy it is linked to (else
// the first one) as its clip was.
std::vector<Placement> at_a_cut(std::vector<Placement> placements, vm::TrackId main, std::int64_t point) {
  struct Anchor {
    std::int64_t offset, start;
  };
  std::optional<Anchor> first;
  std::map<vm::LinkId, Anchor> linked;
  std::int64_t cursor = point;
  for (auto& p : placements) {
    if (p.track != main) continue;
    p.start = cursor;
    const Anchor a{p.entry->offset, cursor};
    if (!first) first = a;
    if (p.entry->clip.link) linked.try_emplace(*p.entry->clip.link, a);
    cursor += std::max<std::int64_t>(p.entry->length, 1);
  }
  for (auto& p : placements) {
    if (p.track == main || !first) continue;
    const auto& link = p.entry->clip.link;
    const Anchor a = link && linked.contains(*link) ? linked.at(*link) : *first;
    p.start = a.start + (p.entry->offset - a.offset);
  }
  return placements;
}

}  // namespace

std::optional<std::string> plan_block_placement(ve::Engine& engine, const std::vector<Placement>& placements,
                                                std::int64_t* shifted) {
  std::vector<BlockEntry> spans;
  for (const auto& p : placements) spans.push_back({p.track, p.start, std::max<std::int64_t>(p.entry->length, 1)});
  CandidateShifts candidates = candidate_shifts(spans, engine.project().timeline);
  auto shift = block_placements(candidates, spans, engine.project().timeline);
  if (!shift) return std::string("no place on the timeline fits the whole block");
  if (shifted != nullptr) *shifted = *shift;
  // The engine links the copies of linked clips anew.
  auto r = add_copies(engine, placements, *shift, false);
  if (!r) return r.error();
  return std::nullopt;
}

namespace {

// The media of this project's pool that holds `source`, the file a copied
// clip read: the same entry, one of the same file, or the file imported into
// the pool now (in the paste's undo step). A file that cannot come, or that
// counts its time otherwise now, is said in `missing`.
std::optional<vm::MediaId> media_here(WorkerState& w, const vm::MediaSource& source, std::vector<std::string>& missing) {
  const vm::Project& p = w.engine.project();
  if (const vm::MediaSource* same = p.media_source(source.id); same && same->path == source.path) return source.id;
  for (const auto& [id, media] : p.media_iter()) {
    if (media.path == source.path && media.frame_rate == source.frame_rate) return id;
  }
  // A file that is gone is said as such, without asking the engine (whose
  // refusal would stand for the whole paste's).
  std::error_code ec;
  if (!std::filesystem::is_regular_file(source.path, ec)) {
    missing.push_back(source.path.filename().string() + " (the file is gone)");
    return std::nullopt;
  }
  auto r = w.engine.apply(ve::Action::Project{ve::ProjectAction::Import{source.path}});
  if (!r) {
    missing.push_back(source.path.filename().string() + " (" + said(w.engine, r.error()) + ")");
    return std::nullopt;
  }
  const auto* imported = std::get_if<ve::ActionOutcome::Imported>(&r->kind);
  if (imported == nullptr) return std::nullopt;
  const vm::MediaSource* now = w.engine.project().media_source(imported->media);
  if (now == nullptr || !(now->frame_rate == source.frame_rate)) {
    missing.push_back(source.path.filename().string() + " (the file is not the one the clip was copied from)");
    return std::nullopt;
  }
  announce_media(w, imported->media);
  return imported->media;
}

// The entries as this project holds them: each media clip reading its file
// from this pool. An entry whose file cannot come is left out.
std::vector<ClipboardEntry> entries_here(WorkerState& w, const std::vector<ClipboardEntry>& entries,
                                         std::vector<std::string>& missing) {
  std::map<vm::MediaId, std::optional<vm::MediaId>> found;
  std::vector<ClipboardEntry> out;
  const vm::Rational rate = w.engine.project().timeline.frame_rate;
  for (const ClipboardEntry& e : entries) {
    ClipboardEntry here = e;
    // Copied from a timeline at another rate: its place, length and offset
    // in the block count at this one's, so the block lies and makes room as
    // the engine will put it. The offset is taken between the converted
    // places (the block's start converted as the clip's is), so clips that
    // touched still touch and a J or L cut keeps its lead.
    if (auto at = vm::clip_at_rate(e.clip, rate); at && !(at.value() == e.clip)) {
      const vm::RationalTime origin{e.clip.timeline.start.value - e.offset, e.clip.timeline.start.rate};
      here.clip = std::move(at).value();
      here.length = here.clip.timeline.duration.value;
      here.offset = here.clip.timeline.start.value - origin.rescale(rate).value;
      // Its fade into the next copy lasts as long in time.
      if (here.fade) {
        here.fade->duration = std::max<std::int64_t>(
            vm::RationalTime{e.fade->duration, e.clip.timeline.start.rate}.rescale(rate).value, 1);
      }
    }
    if (auto* m = here.clip.content.media(); m != nullptr && e.media) {
      auto it = found.find(m->media);
      if (it == found.end()) it = found.emplace(m->media, media_here(w, *e.media, missing)).first;
      if (!it->second) continue;
      m->media = *it->second;
      here.media = *w.engine.project().media_source(*it->second);
    }
    out.push_back(std::move(here));
  }
  return out;
}

}  // namespace

void handle_paste(WorkerState& w, const std::vector<ClipboardEntry>& copied, std::int64_t tick) {
  w.engine.begin_group();
  std::vector<std::string> missing;
  const std::vector<ClipboardEntry> entries = entries_here(w, copied, missing);
  std::string without;
  for (const std::string& m : missing) without += (without.empty() ? "" : ", ") + m;
  if (entries.empty()) {
    VLOG_ERROR(kTarget, "paste failed: no media of the clipboard could come", {"missing", without});
    w.engine.rollback_group();
    refuse(w, "the media of the copied clips could not come into this project: " + without);
    publish_projection(w);
    return;
  }
  if (!missing.empty()) tell(w, "Pasted without the clips of media that could not come into this project: " + without);
  std::map<vm::TrackId, vm::TrackId> lanes;
  for (const auto& e : entries) {
    if (lanes.contains(e.track)) continue;
    // The track it was copied from, while it is there (in another project a
    // track of the same id may be of another kind).
    if (const vm::Track* t = w.engine.project().timeline.track(e.track); t != nullptr && t->kind == e.kind) {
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
  std::vector<Placement> placements;
  for (const auto& e : entries) placements.push_back({lanes[e.track], std::max<std::int64_t>(tick, 0) + e.offset, &e});
  const auto main = main_lane(w.engine.project());
  if (w.flags.magnet && main && reaches(placements, *main)) {
    // At the cut of the main lane nearest to the tick (its end only when
    // strictly nearer than every clip's start).
    const std::int64_t at = std::max<std::int64_t>(tick, 0);
    const vm::Track* lane = w.engine.project().timeline.track(*main);
    std::int64_t point = 0;
    std::optional<std::int64_t> best;
    for (const vm::Clip* c : lane->sorted_clips()) {
      const std::int64_t d = std::llabs(c->timeline.start.value - at);
      if (!best || d < *best) {
        point = c->timeline.start.value;
        best = d;
      }
    }
    if (!best || std::llabs(lane->end() - at) < *best) point = lane->end();
    auto r = add_copies(w.engine, at_a_cut(std::move(placements), *main, point), 0, true);
    if (!r) {
      VLOG_ERROR(kTarget, "paste failed: " + r.error(), {"track", main->value}, {"start_tick", point});
      w.engine.rollback_group();
    } else {
      w.engine.commit_group();
      VLOG_INFO(kTarget, "ripple-pasted clip", {"clip_id", r->value}, {"track", main->value}, {"start_tick", point});
      if (point != at) {
        tell(w, "Pasted at " + seconds_text(w.engine.project(), point) + ": the magnet puts it in at a cut of track " +
                    w.engine.project().timeline.track_title(*main));
      }
    }
    publish_projection(w);
    return;
  }

  // Where the playhead's place is taken the block goes to the first place
  // after it where the whole block fits, and the window says where.
  const auto taken = taken_at(w.engine.project(), placements);
  std::int64_t shift = 0;
  if (auto err = plan_block_placement(w.engine, placements, &shift)) {
    VLOG_ERROR(kTarget, "paste failed: " + *err, {"tick", tick});
    w.engine.rollback_group();
  } else {
    w.engine.commit_group();
    VLOG_INFO(kTarget, "pasted clipboard block", {"count", entries.size()}, {"tick", tick}, {"shift", shift});
    if (shift != 0 && taken) {
      const vm::Project& p = w.engine.project();
      tell(w, "Pasted at " + seconds_text(p, std::max<std::int64_t>(tick, 0) + shift) +
                  ", the first place with room: at the playhead it would overlap a clip on track " +
                  p.timeline.track_title(*taken));
    }
  }
  publish_projection(w);
}

void handle_duplicate(WorkerState& w, const WorkerCommand::Duplicate& c) {
  const auto main = main_lane(w.engine.project());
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
    const vm::Clip& clip = *w.engine.project().clip(*id);
    const ClipboardEntry entry{clip, *track, clip.timeline.duration.value, 0,
                               w.engine.project().timeline.track(*track)->kind};
    const std::int64_t length = std::max<std::int64_t>(entry.length, 1);
    const std::int64_t end = clip.timeline.start.value + clip.timeline.duration.value;
    if (w.flags.magnet && main && *track == *main) {
      // The later clips move by the copy's own length.
      auto r = add_copies(w.engine, {{*main, end, &entry}}, 0, true);
      if (!r) {
        VLOG_ERROR(kTarget, "duplicate failed: " + r.error(), {"clip_id", id->value}, {"start_tick", end});
      } else {
        VLOG_INFO(kTarget, "ripple-duplicated clip", {"clip_id", id->value}, {"copy_id", r->value},
                  {"track", main->value}, {"start_tick", end});
      }
    } else {
      const std::int64_t p = first_fit(*w.engine.project().timeline.track(*track), end, length);
      auto r = add_copies(w.engine, {{*track, p, &entry}}, 0, false);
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
  std::optional<std::string> err;
  if (w.flags.magnet && main && reaches(placements, *main)) {
    // After the last copied clip of the main lane, which makes room.
    std::int64_t point = 0;
    for (const auto& e : block->entries) {
      if (e.track == *main) point = std::max(point, block->origin + e.offset + e.length);
    }
    if (auto r = add_copies(w.engine, at_a_cut(std::move(placements), *main, point), 0, true); !r) err = r.error();
  } else {
    err = plan_block_placement(w.engine, placements);
  }
  if (err) {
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
