#include "vantrel_ui/snap/snap.hpp"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "vantrel_engine/action/arrange.hpp"

namespace vantrel_ui::snap {

namespace ve = vantrel_engine;

using timeline::ClipRef;
using timeline::sat_add;

namespace {

// The best proposal so far of the snapping rule.
struct Best {
  bool taken = false;
  std::int64_t distance = 0;
  std::int64_t target = 0;
  std::int64_t start = 0;

  // Start test then end test for one candidate T.
  void offer(std::int64_t t, std::int64_t s, std::int64_t e, std::int64_t length, std::int64_t threshold) {
    consider(std::llabs(static_cast<std::int64_t>(s) - t), t, t, threshold);
    consider(std::llabs(static_cast<std::int64_t>(e) - t), t, sat_add(t, -static_cast<std::int64_t>(length)),
             threshold);
  }
  void consider(std::int64_t d, std::int64_t t, std::int64_t new_start, std::int64_t threshold) {
    if (d <= threshold && (!taken || d < distance)) {
      taken = true;
      distance = d;
      target = t;
      start = new_start;
    }
  }
};

const TrackRow* find_track(const std::vector<TrackRow>& tracks, const std::string& id, int* lane = nullptr) {
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].id == id) {
      if (lane) *lane = static_cast<int>(i);
      return &tracks[i];
    }
  }
  return nullptr;
}

const ClipRow* find_clip(const TrackRow& track, const std::string& id) {
  for (const ClipRow& c : track.clips) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

bool by_lane_then_start(const ClipRef& a, const ClipRef& b) {
  return a.lane != b.lane ? a.lane < b.lane : a.start < b.start;
}

}  // namespace

SpanSnap snap_span(const std::vector<TrackRow>& tracks, const std::string& skip_track_id,
                   const std::string& skip_clip_id, std::int64_t start, std::int64_t length, std::int64_t threshold,
                   std::int64_t playhead) {
  if (threshold <= 0) return {start, start, false};
  const std::int64_t end = sat_add(start, length);
  Best best;
  best.offer(0, start, end, length, threshold);
  best.offer(playhead, start, end, length, threshold);
  for (const TrackRow& track : tracks) {
    for (const ClipRow& clip : track.clips) {
      if (track.id == skip_track_id && clip.id == skip_clip_id) continue;
      best.offer(clip.start, start, end, length, threshold);
      best.offer(sat_add(clip.start, clip.duration), start, end, length, threshold);
      for (std::int64_t beat : clip.beats) best.offer(beat, start, end, length, threshold);
    }
  }
  if (!best.taken) return {start, start, false};
  return {best.target, best.start, true};
}

bool span_is_free(const std::vector<ClipRow>& clips, std::int64_t start, std::int64_t length,
                  const std::optional<std::string>& excluded) {
  const std::int64_t end = sat_add(start, length);
  for (const ClipRow& c : clips) {
    if (excluded && c.id == *excluded) continue;
    if (c.start < end && start < sat_add(c.start, c.duration)) return false;
  }
  return true;
}

std::optional<ClipBounds> clip_bounds(const std::vector<TrackRow>& tracks, const std::string& track_id,
                                      const std::string& clip_id) {
  const TrackRow* track = find_track(tracks, track_id);
  if (!track) return std::nullopt;
  const ClipRow* clip = find_clip(*track, clip_id);
  if (!clip) return std::nullopt;
  ClipBounds b;
  b.start = clip->start;
  b.duration = clip->duration;
  b.head_room = std::max<std::int64_t>(0, clip->head_room);
  b.tail_room = std::max<std::int64_t>(0, clip->tail_room);
  b.prev_end = 0;
  b.next_start = kNoNext;
  const std::int64_t end = sat_add(clip->start, clip->duration);
  for (const ClipRow& other : track->clips) {
    if (&other == clip) continue;
    const std::int64_t other_end = sat_add(other.start, other.duration);
    if (other_end <= clip->start) b.prev_end = std::max(b.prev_end, other_end);
    if (other.start >= end) b.next_start = std::min(b.next_start, other.start);
  }
  return b;
}

bool is_main_track(const std::vector<TrackRow>& tracks, const std::string& track_id) {
  const int lane = timeline::main_track_lane(tracks);
  return lane >= 0 && tracks[static_cast<std::size_t>(lane)].id == track_id;
}

std::int32_t new_track_row(const std::vector<TrackRow>& tracks, std::uint8_t track_kind, std::int64_t lane) {
  const auto count = static_cast<std::int64_t>(tracks.size());
  std::int64_t row = std::clamp<std::int64_t>(lane, 0, count);
  if (track_kind == timeline::kAudio) {
    std::int64_t below_others = 0;
    for (std::int64_t i = 0; i < count; ++i) {
      if (tracks[static_cast<std::size_t>(i)].kind != timeline::kAudio) below_others = i + 1;
    }
    row = std::max(row, below_others);
  } else {
    std::int64_t first_audio = 0;
    while (first_audio < count && tracks[static_cast<std::size_t>(first_audio)].kind != timeline::kAudio) ++first_audio;
    row = std::min(row, first_audio);
    // A new picture track never goes below the main track, which keeps the
    // magnet: the engine puts one asked for there just above it.
    if (track_kind == timeline::kVideo) {
      if (const int main = timeline::main_track_lane(tracks); main >= 0) row = std::min<std::int64_t>(row, main);
    }
  }
  return static_cast<std::int32_t>(row);
}

MagneticInsert magnetic_insert(const std::vector<ClipRow>& clips, const std::optional<std::string>& excluded,
                               std::int64_t proposed_start) {
  // The engine's rule, which lands the assistant's clips as well.
  std::vector<ve::action::arrange::LaneSpan> others;
  std::optional<ve::action::arrange::LaneSpan> moved;
  others.reserve(clips.size());
  for (const ClipRow& c : clips) {
    const ve::action::arrange::LaneSpan span{c.start, c.duration};
    if (excluded && c.id == *excluded) {
      moved = span;
    } else {
      others.push_back(span);
    }
  }
  const auto cut = ve::action::arrange::magnet_cut(std::move(others), moved, proposed_start);
  return {cut.insert_tick, cut.start, cut.same_slot};
}

namespace {

// Whether the move `out` of `clip` (from `source`) cannot land for the
// linked partners it brings along. The program brings each partner of a clip the move
// shifts by as much on its own track, the clips a magnetic insert shifts
// along the main track included, and refuses the move when one of them
// would start before 0, sit on a locked track or run into a clip there.
bool partners_held(const std::vector<TrackRow>& tracks, const TrackRow& source, const ClipRow& clip,
                   const ClipMoveResult& out) {
  struct Moved {
    const TrackRow* track;
    const ClipRow* clip;
    std::int64_t start;
  };
  std::vector<Moved> moved;
  auto is_moved = [&](const ClipRow* c) {
    return std::any_of(moved.begin(), moved.end(), [&](const Moved& m) { return m.clip == c; });
  };
  moved.push_back({nullptr, &clip, out.start});
  if (out.insert) {
    const TrackRow* main = find_track(tracks, out.track_id);
    if (main == nullptr) return false;
    for (const ClipRow& o : main->clips) {
      if (&o == &clip) continue;
      std::int64_t now = o.start;
      if (main == &source && now >= clip.start) now = sat_add(now, -clip.duration);  // the hole closes
      if (now >= out.start) now = sat_add(now, clip.duration);                       // the room opens
      if (now != o.start) moved.push_back({main, &o, now});
    }
  }
  std::vector<Moved> partners;
  for (std::size_t i = 0; i < moved.size(); ++i) {
    const Moved m = moved[i];
    const std::int64_t d = sat_add(m.start, -m.clip->start);
    if (m.clip->link_group.empty() || d == 0) continue;
    for (const TrackRow& t : tracks) {
      for (const ClipRow& c : t.clips) {
        if (c.link_group != m.clip->link_group || is_moved(&c)) continue;
        moved.push_back({&t, &c, sat_add(c.start, d)});
        partners.push_back(moved.back());
      }
    }
  }
  for (const Moved& p : partners) {
    if (p.track->locked) return true;
    // Under the magnet a sound leading its picture on the main track loses
    // the part of its lead that would fall before 0 or onto a sound there:
    // only from its picture's start on must it land free.
    std::int64_t from = p.start;
    if (out.insert) {
      for (const Moved& m : moved) {
        const bool on_main = m.track == nullptr || m.track->id == out.track_id;
        if (on_main && m.clip->link_group == p.clip->link_group && m.start > from) from = m.start;
      }
    }
    const std::int64_t end = sat_add(p.start, p.clip->duration);
    if (from >= end) from = p.start;  // no lead: a sound wholly before its picture
    if (from < 0) return true;
    for (const ClipRow& c : p.track->clips) {
      if (&c == p.clip) continue;
      std::int64_t s = c.start;
      for (const Moved& m : moved) {
        if (m.clip == &c) s = m.start;
      }
      // The dragged clip lands on its target track, not necessarily here.
      if (&c == &clip && out.track_id != p.track->id) continue;
      if (s < end && from < sat_add(s, c.duration)) return true;
    }
  }
  return false;
}

ClipMoveResult resolve_move_alone(const TimelineRecord& timeline, const std::string& track_id,
                                  const std::string& clip_id, std::int64_t delta, std::int32_t target_lane,
                                  std::int64_t playhead, std::int64_t threshold, bool magnet);

}  // namespace

ClipMoveResult resolve_move(const TimelineRecord& timeline, const std::string& track_id, const std::string& clip_id,
                            std::int64_t delta, std::int32_t target_lane, std::int64_t playhead,
                            std::int64_t threshold, bool magnet, bool linked) {
  ClipMoveResult out = resolve_move_alone(timeline, track_id, clip_id, delta, target_lane, playhead, threshold, magnet);
  if (!out.valid || out.unchanged) return out;
  const auto& tracks = timeline.tracks;
  const TrackRow* source = find_track(tracks, track_id);
  const ClipRow& clip = *find_clip(*source, clip_id);
  // A clip with a partner on the main track moves as that partner would
  // under the magnet: the partner goes in at the cut nearest to where the
  // drag takes it, and the clip follows it by as much (the program's rule).
  const int main_lane = timeline::main_track_lane(tracks);
  if (magnet && linked && !out.insert && !out.new_track && !clip.link_group.empty() && main_lane >= 0) {
    const TrackRow& main = tracks[static_cast<std::size_t>(main_lane)];
    const ClipRow* lead = nullptr;
    if (&main != source && main.id != out.track_id) {
      for (const ClipRow& c : main.clips) {
        if (c.link_group == clip.link_group) {
          lead = &c;
          break;
        }
      }
    }
    if (lead != nullptr) {
      const std::int64_t proposed = std::max<std::int64_t>(0, sat_add(lead->start, sat_add(out.start, -clip.start)));
      const auto ins = magnetic_insert(main.clips, lead->id, proposed);
      const std::int64_t by = sat_add(ins.start, -lead->start);
      out.sent = out.start;
      out.start = sat_add(clip.start, by);
      out.snapped = false;
      out.snap_target = 0;
      // The drag asks for a move (the clip alone would land elsewhere): one
      // its partner cannot make (before the timeline's start, or back into
      // its own place) is sent all the same, and the program refuses it
      // with why, as it does the assistant's.
      out.unchanged = false;
      if (by == 0 && out.track_id == track_id) return out;
      ClipMoveResult as_lead = out;
      as_lead.track_id = main.id;
      as_lead.start = ins.start;
      as_lead.insert = true;
      out.held = main.locked || partners_held(tracks, main, *lead, as_lead);
      return out;
    }
  }
  out.held = partners_held(tracks, *source, clip, out);
  return out;
}

namespace {

ClipMoveResult resolve_move_alone(const TimelineRecord& timeline, const std::string& track_id,
                                  const std::string& clip_id, std::int64_t delta, std::int32_t target_lane,
                                  std::int64_t playhead, std::int64_t threshold, bool magnet) {
  ClipMoveResult out;
  const auto& tracks = timeline.tracks;
  const TrackRow* source = find_track(tracks, track_id);
  const ClipRow* clip = source ? find_clip(*source, clip_id) : nullptr;
  if (!clip) return out;
  const std::int64_t proposed = std::max<std::int64_t>(0, sat_add(clip->start, delta));
  const std::uint8_t kind = source->kind;
  out.duration = clip->duration;
  out.valid = true;

  const int main_lane = timeline::main_track_lane(tracks);
  if (magnet && kind == timeline::kVideo && main_lane >= 0 && main_lane == target_lane &&
      !tracks[static_cast<std::size_t>(main_lane)].locked) {
    const TrackRow& main = tracks[static_cast<std::size_t>(main_lane)];
    const auto ins = magnetic_insert(main.clips, &main == source ? std::optional(clip_id) : std::nullopt, proposed);
    out.track_id = main.id;
    out.insert_tick = ins.insert_tick;
    out.start = ins.start;
    out.lane = target_lane;
    out.insert = true;
    out.unchanged = ins.same_slot;
    return out;
  }

  const SpanSnap snapped = snap_span(tracks, track_id, clip_id, proposed, clip->duration, threshold, playhead);
  const std::int64_t r = std::max<std::int64_t>(0, snapped.start);
  const auto count = static_cast<std::int64_t>(tracks.size());
  if (target_lane >= 0 && target_lane < count) {
    const TrackRow& target = tracks[static_cast<std::size_t>(target_lane)];
    if (target.kind == kind && !target.locked) {
      const auto excl = &target == source ? std::optional(clip_id) : std::nullopt;
      std::optional<std::int64_t> landing;
      bool used_snap = snapped.snapped;
      if (span_is_free(target.clips, r, clip->duration, excl)) {
        landing = r;
      } else if (snapped.snapped && r != proposed && span_is_free(target.clips, proposed, clip->duration, excl)) {
        landing = proposed;
        used_snap = false;
      }
      if (landing) {
        out.track_id = target.id;
        out.start = *landing;
        out.snapped = used_snap;
        out.snap_target = used_snap ? snapped.target : 0;
        out.lane = target_lane;
        out.unchanged = *landing == clip->start && &target == source;
        return out;
      }
    }
  }
  out.start = r;
  out.snapped = snapped.snapped;
  out.snap_target = snapped.snapped ? snapped.target : 0;
  out.lane = new_track_row(tracks, kind, target_lane);
  out.new_track = true;
  out.unchanged = false;
  return out;
}

}  // namespace

namespace {

struct Limits {
  std::int64_t lower, upper;
  // What holds each bound, for the refusal of a trim that finds no room.
  const char* lower_why = nullptr;
  const char* upper_why = nullptr;
};

// The room of one clip's edge. Under a ripple the clips after the edge move
// with it, so only the clip's media bounds it, and the start of the timeline
// while the trim reaches more than one clip (`grouped`): the program then
// keeps every edge of the group it leaves alone where it is, so none of the
// group's starts may pass 0. A rippling head trim of one clip keeps its
// start and grows its source, so its edge may pass the timeline's start.
Limits trim_limits(const ClipBounds& b, bool start_edge, bool ripple, bool partner, bool grouped) {
  const std::int64_t start = b.start;
  const std::int64_t end = static_cast<std::int64_t>(b.start) + b.duration;
  const char* no_frames = "a clip keeps at least one frame";
  if (start_edge) {
    const std::int64_t media = sat_add(start, -b.head_room);
    const bool from_zero = !ripple || grouped;
    std::int64_t floor_start = from_zero ? std::max<std::int64_t>(0, media) : media;
    const char* why = media >= 0 || !from_zero
                          ? (partner ? "its linked clip's media has no earlier frames" : "its media has no earlier frames")
                          : "the timeline starts there";
    if (!ripple && b.prev_end > floor_start) {
      floor_start = b.prev_end;
      why = partner ? "the clip before its linked clip leaves no room" : "the clip before it leaves no room";
    }
    return {floor_start - start, static_cast<std::int64_t>(b.duration) - 1, why, no_frames};
  }
  std::int64_t upper = b.tail_room;
  const char* why = partner ? "its linked clip's media has no later frames" : "its media has no later frames";
  if (!ripple && b.next_start != kNoNext && b.next_start - end < upper) {
    upper = b.next_start - end;
    why = partner ? "the clip after its linked clip leaves no room" : "the clip after it leaves no room";
  }
  return {1 - static_cast<std::int64_t>(b.duration), upper, no_frames, why};
}

}  // namespace

namespace {

// The trim of the clip alone within its own limits, for a group a locked
// partner holds.
TrimResult locked_trim(const ClipBounds& b, bool start_edge, std::int64_t delta, const Limits& own) {
  TrimResult out;
  const std::int64_t applied = own.lower <= own.upper ? std::clamp(delta, own.lower, own.upper) : 0;
  const std::int64_t end = sat_add(b.start, b.duration);
  out.start = start_edge ? sat_add(b.start, applied) : b.start;
  out.duration = start_edge ? sat_add(end, -out.start) : sat_add(b.duration, applied);
  out.ghost_start = out.start;
  out.unchanged = applied == 0;
  out.locked = true;
  return out;
}

}  // namespace

TrimResult resolve_trim(const TimelineRecord& timeline, const std::string& track_id, const std::string& clip_id,
                        bool start_edge, std::int64_t delta, std::int64_t playhead, std::int64_t threshold,
                        bool linked, bool magnet) {
  TrimResult out;
  const auto& tracks = timeline.tracks;
  const auto bounds = clip_bounds(tracks, track_id, clip_id);
  if (!bounds) return out;
  const std::int64_t end = sat_add(bounds->start, bounds->duration);
  const std::int64_t edge = start_edge ? bounds->start : end;

  const ClipRow* own = find_clip(*find_track(tracks, track_id), clip_id);
  std::vector<ClipRef> partners;
  if (linked && !own->link_group.empty()) {
    for (const ClipRef& ref : timeline::flatten_clips(timeline)) {
      if (ref.link_group != own->link_group) continue;
      if (ref.track_id == track_id && ref.clip_id == clip_id) continue;
      if (!clip_bounds(tracks, ref.track_id, ref.clip_id)) continue;
      partners.push_back(ref);
    }
  }
  // Under the magnet a trim that reaches the main track, by the clip or by a
  // partner the trim takes along, ripples every track it trims: each clip's
  // later neighbours, and their partners, follow its edge. The neighbours
  // then bound no edge; whether what is pushed may move is the program's
  // to say when the trim is sent.
  bool ripple = magnet && is_main_track(tracks, track_id);
  for (const ClipRef& p : partners) ripple = ripple || (magnet && is_main_track(tracks, p.track_id));
  const bool grouped = !partners.empty();
  const Limits own_room = trim_limits(*bounds, start_edge, ripple, false, grouped);
  Limits lim = own_room;
  for (const ClipRef& p : partners) {
    // A partner on a locked track holds the whole group, as in a drag.
    if (find_track(tracks, p.track_id)->locked) return locked_trim(*bounds, start_edge, delta, own_room);
    const Limits l = trim_limits(*clip_bounds(tracks, p.track_id, p.clip_id), start_edge, ripple, true, grouped);
    if (l.lower > lim.lower) {
      lim.lower = l.lower;
      lim.lower_why = l.lower_why;
    }
    if (l.upper < lim.upper) {
      lim.upper = l.upper;
      lim.upper_why = l.upper_why;
    }
  }

  const SpanSnap snapped = snap_span(tracks, track_id, clip_id, sat_add(edge, delta), 0, threshold, playhead);
  const std::int64_t wanted = static_cast<std::int64_t>(snapped.start) - edge;
  std::int64_t applied = 0;
  bool kept_snap = false;
  if (lim.lower <= lim.upper) {
    applied = std::clamp(wanted, lim.lower, lim.upper);
    kept_snap = snapped.snapped && applied == wanted;
  }
  if (applied == 0 && wanted != 0) {
    const char* why = wanted < 0 ? lim.lower_why : lim.upper_why;
    out.blocked = why != nullptr ? why : "there is no room for its edge";
  }
  const std::int64_t new_edge = sat_add(edge, applied);
  if (start_edge) {
    out.start = new_edge;
    out.duration = sat_add(end, -new_edge);
  } else {
    out.start = bounds->start;
    out.duration = sat_add(new_edge, -bounds->start);
  }
  // A rippling head trim keeps each clip's place and moves what follows, so
  // its ghost stays where the clip starts.
  const bool keeps_place = start_edge && ripple;
  out.ghost_start = keeps_place ? bounds->start : out.start;
  for (const ClipRef& p : partners) {
    if (start_edge) {
      out.linked.push_back(
          {p.colour, sat_add(p.duration, -applied), p.lane, keeps_place ? p.start : sat_add(p.start, applied)});
    } else {
      out.linked.push_back({p.colour, sat_add(p.duration, applied), p.lane, p.start});
    }
  }
  out.snapped = kept_snap;
  out.snap_target = kept_snap ? snapped.target : 0;
  out.unchanged = out.duration == bounds->duration && out.start == bounds->start;
  out.valid = true;
  return out;
}

GroupMoveResult resolve_group_move(const TimelineRecord& timeline, const std::vector<std::string>& selection,
                                   const std::string& anchor_track_id, const std::string& anchor_clip_id,
                                   std::int64_t delta, std::int32_t target_lane, std::int64_t playhead,
                                   std::int64_t threshold) {
  const auto& tracks = timeline.tracks;
  const std::unordered_set<std::string> chosen(selection.begin(), selection.end());
  // Only the selected clips are copied out of the record; the others are
  // read where they are.
  std::vector<ClipRef> selected;
  for (std::size_t lane = 0; !chosen.empty() && lane < tracks.size(); ++lane) {
    const TrackRow& track = tracks[lane];
    for (const ClipRow& clip : track.clips) {
      if (!chosen.count(clip.id)) continue;
      selected.push_back(ClipRef{track.id, clip.id, clip.link_group, static_cast<std::int32_t>(lane), track.colour,
                                 clip.start, clip.duration, track.kind, track.locked});
    }
  }
  const ClipRef* anchor = nullptr;
  for (const ClipRef& r : selected) {
    if (r.track_id == anchor_track_id && r.clip_id == anchor_clip_id) {
      anchor = &r;
      break;
    }
  }
  if (!anchor) return {};

  bool same_kind = true;
  for (const ClipRef& r : selected) same_kind = same_kind && r.kind == selected.front().kind;
  const std::int64_t lane_delta = same_kind ? static_cast<std::int64_t>(target_lane) - anchor->lane : 0;
  std::int64_t min_start = selected.front().start;
  for (const ClipRef& r : selected) min_start = std::min<std::int64_t>(min_start, r.start);
  const std::int64_t plain = std::max<std::int64_t>(delta, -min_start);

  std::optional<std::int64_t> snapped_delta;
  std::int64_t snap_target = 0;
  if (threshold >= 1) {
    const std::int64_t s = sat_add(anchor->start, plain);
    const std::int64_t e = sat_add(s, anchor->duration);
    Best best;
    best.offer(0, s, e, anchor->duration, threshold);
    best.offer(playhead, s, e, anchor->duration, threshold);
    for (const TrackRow& track : tracks) {
      for (const ClipRow& clip : track.clips) {
        if (chosen.count(clip.id)) continue;
        best.offer(clip.start, s, e, anchor->duration, threshold);
        best.offer(sat_add(clip.start, clip.duration), s, e, anchor->duration, threshold);
      }
    }
    if (best.taken) {
      const std::int64_t d = plain + (static_cast<std::int64_t>(best.start) - s);
      if (d >= -min_start) {
        snapped_delta = d;
        snap_target = best.target;
      }
    }
  }

  auto valid = [&](std::int64_t d, std::int64_t ld) {
    for (const ClipRef& r : selected) {
      const std::int64_t lane = r.lane + ld;
      if (lane < 0 || lane >= static_cast<std::int64_t>(tracks.size())) return false;
      const TrackRow& t = tracks[static_cast<std::size_t>(lane)];
      if (t.kind != r.kind || t.locked) return false;
      const std::int64_t start = sat_add(r.start, d);
      const std::int64_t end = sat_add(start, r.duration);
      for (const ClipRow& c : t.clips) {
        if (chosen.count(c.id)) continue;
        if (c.start < end && start < sat_add(c.start, c.duration)) return false;
      }
    }
    return true;
  };
  struct Placement {
    std::int64_t delta, lanes;
    bool snapped;
  };
  std::vector<Placement> tries;
  if (snapped_delta) tries.push_back({*snapped_delta, lane_delta, true});
  tries.push_back({plain, lane_delta, false});
  if (lane_delta != 0) {
    if (snapped_delta) tries.push_back({*snapped_delta, 0, true});
    tries.push_back({plain, 0, false});
  }
  for (const Placement& p : tries) {
    if (!valid(p.delta, p.lanes)) continue;
    std::vector<ClipRef> moved = selected;
    for (ClipRef& r : moved) r.lane = static_cast<std::int32_t>(r.lane + p.lanes);
    std::stable_sort(moved.begin(), moved.end(), by_lane_then_start);
    GroupMoveResult out;
    for (const ClipRef& r : moved) {
      const std::size_t lane = static_cast<std::size_t>(std::max(0, r.lane));
      const bool has_row = lane < tracks.size();
      out.moves.push_back({r.clip_id, has_row ? tracks[lane].id : std::string(), sat_add(r.start, p.delta)});
      out.ghosts.push_back({has_row ? tracks[lane].colour : r.colour, r.duration, r.lane, sat_add(r.start, p.delta)});
    }
    out.delta = p.delta;
    out.lane_offset = static_cast<std::int32_t>(p.lanes);
    out.snapped = p.snapped;
    out.snap_target = p.snapped ? snap_target : 0;
    out.unchanged = p.delta == 0 && p.lanes == 0;
    out.valid = true;
    return out;
  }
  GroupMoveResult out;
  for (const ClipRef& r : selected) out.locked = out.locked || r.locked;
  if (!out.locked) return {};
  std::vector<ClipRef> asked = selected;
  std::stable_sort(asked.begin(), asked.end(), by_lane_then_start);
  for (const ClipRef& r : asked) out.moves.push_back({r.clip_id, r.track_id, sat_add(r.start, plain)});
  out.delta = plain;
  out.unchanged = plain == 0;
  return out;
}

namespace {
// The earliest start at or after `desired` where `length` ticks overlap no
// clip of `clips`.
std::int64_t first_fit(const std::vector<ClipRow>& clips, std::int64_t desired, std::int64_t length) {
  std::vector<const ClipRow*> sorted;
  for (const ClipRow& c : clips) sorted.push_back(&c);
  std::stable_sort(sorted.begin(), sorted.end(), [](const ClipRow* a, const ClipRow* b) { return a->start < b->start; });
  std::int64_t p = desired;
  for (const ClipRow* c : sorted) {
    if (sat_add(p, length) <= c->start) break;
    p = std::max(p, sat_add(c->start, c->duration));
  }
  return p;
}
}  // namespace

DropResult resolve_drop(const TimelineRecord& timeline, std::uint8_t track_kind, std::int64_t length,
                        std::int64_t proposed_start, std::int32_t target_lane, std::int64_t playhead,
                        std::int64_t threshold, bool magnet) {
  const auto& tracks = timeline.tracks;
  const bool usable = target_lane >= 0 && target_lane < static_cast<std::int64_t>(tracks.size()) &&
                      tracks[static_cast<std::size_t>(target_lane)].kind == track_kind &&
                      !tracks[static_cast<std::size_t>(target_lane)].locked;
  DropResult out;
  out.lane = target_lane;
  if (track_kind == timeline::kVideo && magnet && usable && timeline::main_track_lane(tracks) == target_lane) {
    const TrackRow& main = tracks[static_cast<std::size_t>(target_lane)];
    const auto ins = magnetic_insert(main.clips, std::nullopt, std::max<std::int64_t>(0, proposed_start));
    out.track_id = main.id;
    out.insert_tick = ins.insert_tick;
    out.start = ins.start;
    out.insert = true;
    return out;
  }
  const SpanSnap s = snap_span(tracks, {}, {}, proposed_start, length, threshold, playhead);
  out.start = std::max<std::int64_t>(0, s.start);
  out.snapped = s.snapped && s.target >= 0;
  if (usable) {
    // The item goes into the first gap that holds it from there on, as the
    // worker places it; a landing moved off the snap is no longer snapped.
    const TrackRow& target = tracks[static_cast<std::size_t>(target_lane)];
    out.track_id = target.id;
    const std::int64_t fit = first_fit(target.clips, out.start, length);
    if (fit != out.start) out.snapped = false;
    out.start = fit;
  } else {
    // A track of the item's kind is made above the lane under the pointer (or
    // below the last one), held on its side of the audio rows.
    out.lane = new_track_row(tracks, track_kind, target_lane);
  }
  out.snap_target = out.snapped ? s.target : 0;
  return out;
}

std::vector<GhostRow> selection_ghosts(const TimelineRecord& timeline, const std::vector<std::string>& selection) {
  const std::unordered_set<std::string> chosen(selection.begin(), selection.end());
  std::vector<ClipRef> picked;
  // Only the chosen clips are copied out of the record.
  for (std::size_t lane = 0; !chosen.empty() && lane < timeline.tracks.size(); ++lane) {
    const auto& track = timeline.tracks[lane];
    for (const ClipRow& clip : track.clips) {
      if (!chosen.count(clip.id)) continue;
      picked.push_back(ClipRef{track.id, clip.id, clip.link_group, static_cast<std::int32_t>(lane), track.colour,
                               clip.start, clip.duration, track.kind, track.locked});
    }
  }
  std::stable_sort(picked.begin(), picked.end(), by_lane_then_start);
  std::vector<GhostRow> out;
  for (const ClipRef& r : picked) out.push_back({r.colour, r.duration, r.lane, r.start});
  return out;
}

}  // namespace vantrel_ui::snap
