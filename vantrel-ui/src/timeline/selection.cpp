#include "vantrel_ui/timeline/selection.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vantrel_ui::timeline {

namespace {

// These answers are asked on every click and, for the marquee, on every
// pointer move: each walks the record's tracks and clips in place, in the
// order of the flattened list (tracks from the top row, clips in order),
// and keeps nothing of it but what it answers.

// One clip where it stands in the record.
struct Seen {
  const TrackRow* track = nullptr;
  const ClipRow* clip = nullptr;
  std::int32_t lane = 0;
  explicit operator bool() const { return clip != nullptr; }
};

bool lane_start_less(std::int32_t lane_a, std::int64_t start_a, std::int32_t lane_b, std::int64_t start_b) {
  return lane_a != lane_b ? lane_a < lane_b : start_a < start_b;
}
bool lane_start_less(const ClipRef& a, const ClipRef& b) { return lane_start_less(a.lane, a.start, b.lane, b.start); }
bool lane_start_less(const Seen& a, const Seen& b) {
  return lane_start_less(a.lane, a.clip->start, b.lane, b.clip->start);
}

// Calls f(seen) for every clip in flattened order until it returns true.
template <class F>
void each_clip(const TimelineRecord& timeline, F&& f) {
  for (std::size_t lane = 0; lane < timeline.tracks.size(); ++lane) {
    const TrackRow& track = timeline.tracks[lane];
    for (const ClipRow& clip : track.clips) {
      if (f(Seen{&track, &clip, static_cast<std::int32_t>(lane)})) return;
    }
  }
}

// The first clip with that id.
Seen find(const TimelineRecord& timeline, const std::string& id) {
  Seen found;
  each_clip(timeline, [&](const Seen& s) {
    if (s.clip->id != id) return false;
    found = s;
    return true;
  });
  return found;
}

const ClipRef* find(const std::vector<ClipRef>& clips, const std::string& id) {
  for (const ClipRef& c : clips) {
    if (c.clip_id == id) return &c;
  }
  return nullptr;
}

// The clips of a link group sorted by lane, then start (stable: in
// flattened order on equal keys), as ids.
std::vector<std::string> group_ids(std::vector<Seen> group) {
  std::stable_sort(group.begin(), group.end(), [](const Seen& a, const Seen& b) { return lane_start_less(a, b); });
  std::vector<std::string> out;
  out.reserve(group.size());
  for (const Seen& s : group) out.push_back(s.clip->id);
  return out;
}

// The clip alone, or with `linked` its whole link group.
std::vector<std::string> link_group_in(const TimelineRecord& timeline, const std::string& clip_id, bool linked) {
  const Seen clip = linked ? find(timeline, clip_id) : Seen{};
  if (!clip || clip.clip->link_group.empty()) return {clip_id};
  const std::string& link = clip.clip->link_group;
  std::vector<Seen> group;
  each_clip(timeline, [&](const Seen& s) {
    if (s.clip->link_group == link) group.push_back(s);
    return false;
  });
  return group_ids(std::move(group));
}

// The selected clip with the smallest (lane, start); the first in flattened
// order on equal keys.
SelectionState with_first_primary(const TimelineRecord& timeline, std::vector<std::string> ids) {
  const std::unordered_set<std::string> chosen(ids.begin(), ids.end());
  Seen best;
  each_clip(timeline, [&](const Seen& s) {
    if (chosen.count(s.clip->id) && (!best || lane_start_less(s, best))) best = s;
    return false;
  });
  SelectionState out;
  if (best) {
    out.clip_id = best.clip->id;
    out.track_id = best.track->id;
  }
  out.clip_ids = std::move(ids);
  return out;
}

}  // namespace

bool contains_id(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool selection_has_links(const TimelineRecord& timeline, const std::vector<std::string>& selection) {
  if (selection.empty()) return false;
  bool linked = false;
  each_clip(timeline, [&](const Seen& s) {
    linked = !s.clip->link_group.empty() && contains_id(selection, s.clip->id);
    return linked;
  });
  return linked;
}

std::string split_target(const TimelineRecord& timeline, const std::vector<std::string>& selection,
                         const std::string& primary_clip_id, std::int64_t tick) {
  const auto under = [&](const Seen& s) { return s.clip->start < tick && tick < s.clip->start + s.clip->duration; };
  if (const Seen primary = find(timeline, primary_clip_id); primary && under(primary)) return primary.clip->id;
  Seen best;
  each_clip(timeline, [&](const Seen& s) {
    if (contains_id(selection, s.clip->id) && under(s) && (!best || lane_start_less(s, best))) best = s;
    return false;
  });
  return best ? best.clip->id : std::string();
}

std::vector<std::string> link_group_of(const std::vector<ClipRef>& clips, const std::string& clip_id, bool linked) {
  const ClipRef* clip = find(clips, clip_id);
  if (!linked || !clip || clip->link_group.empty()) return {clip_id};
  std::vector<ClipRef> group;
  for (const ClipRef& c : clips) {
    if (c.link_group == clip->link_group) group.push_back(c);
  }
  std::stable_sort(group.begin(), group.end(), [](const ClipRef& a, const ClipRef& b) { return lane_start_less(a, b); });
  std::vector<std::string> out;
  for (const ClipRef& c : group) out.push_back(c.clip_id);
  return out;
}

SelectionState select_clip(const TimelineRecord& timeline, const std::string& track_id, const std::string& clip_id,
                           bool linked) {
  return {clip_id, track_id, link_group_in(timeline, clip_id, linked)};
}

SelectionState toggle_clip(const TimelineRecord& timeline, const std::vector<std::string>& current,
                           const std::string& track_id, const std::string& clip_id, bool linked) {
  const std::vector<std::string> group = link_group_in(timeline, clip_id, linked);
  std::vector<std::string> remaining;
  for (const std::string& id : current) {
    if (!contains_id(group, id)) remaining.push_back(id);
  }
  if (contains_id(current, clip_id)) return with_first_primary(timeline, std::move(remaining));
  remaining.insert(remaining.end(), group.begin(), group.end());
  return {clip_id, track_id, std::move(remaining)};
}

SelectionState reconcile_selection(const TimelineRecord& timeline, const std::vector<std::string>& selection,
                                   const std::string& primary_clip_id) {
  // One walk finds which of the selected ids are still clips, and where the
  // primary is.
  std::unordered_set<std::string> wanted(selection.begin(), selection.end());
  std::unordered_set<std::string> present;
  Seen primary;
  each_clip(timeline, [&](const Seen& s) {
    if (wanted.count(s.clip->id)) present.insert(s.clip->id);
    if (!primary && s.clip->id == primary_clip_id) primary = s;
    return false;
  });
  std::vector<std::string> kept;
  for (const std::string& id : selection) {
    if (present.count(id)) kept.push_back(id);
  }
  if (primary && contains_id(kept, primary_clip_id)) {
    return {primary.clip->id, primary.track->id, std::move(kept)};
  }
  return with_first_primary(timeline, std::move(kept));
}

SelectionState select_in_rect(const TimelineRecord& timeline, std::int64_t first_tick, std::int64_t last_tick,
                              float top_lane, float bottom_lane, bool linked) {
  std::vector<Seen> matches;
  // The first clip of each id, and with `linked` the clips of every link
  // group, gathered in the same walk.
  std::unordered_map<std::string_view, const ClipRow*> first_of;
  std::unordered_map<std::string_view, std::vector<Seen>> groups;
  each_clip(timeline, [&](const Seen& s) {
    if (linked) {
      first_of.emplace(s.clip->id, s.clip);
      if (!s.clip->link_group.empty()) groups[s.clip->link_group].push_back(s);
    }
    if (s.track->locked) return false;
    const float lane = static_cast<float>(s.lane);
    if (!(top_lane < lane + 1.0f && bottom_lane > lane)) return false;
    if (!(s.clip->start < last_tick && first_tick < sat_add(s.clip->start, s.clip->duration))) return false;
    matches.push_back(s);
    return false;
  });
  std::stable_sort(matches.begin(), matches.end(), [](const Seen& a, const Seen& b) { return lane_start_less(a, b); });
  SelectionState out;
  if (!matches.empty()) {
    out.clip_id = matches.front().clip->id;
    out.track_id = matches.front().track->id;
  }
  std::unordered_set<std::string> seen;
  auto add = [&](const std::string& id) {
    if (seen.insert(id).second) out.clip_ids.push_back(id);
  };
  for (const Seen& m : matches) {
    const ClipRow* first = linked ? first_of.at(m.clip->id) : nullptr;
    if (!first || first->link_group.empty()) {
      add(m.clip->id);
      continue;
    }
    for (const std::string& id : group_ids(groups.at(first->link_group))) add(id);
  }
  return out;
}

}  // namespace vantrel_ui::timeline
