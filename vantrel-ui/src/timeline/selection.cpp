#include "vantrel_ui/timeline/selection.hpp"

#include <algorithm>
#include <unordered_set>

namespace vantrel_ui::timeline {

namespace {

bool lane_start_less(const ClipRef& a, const ClipRef& b) {
  return a.lane != b.lane ? a.lane < b.lane : a.start < b.start;
}

const ClipRef* find(const std::vector<ClipRef>& clips, const std::string& id) {
  for (const ClipRef& c : clips) {
    if (c.clip_id == id) return &c;
  }
  return nullptr;
}

// The selected clip with the smallest (lane, start); the first in flattened
// order on equal keys.
SelectionState with_first_primary(const std::vector<ClipRef>& clips, std::vector<std::string> ids) {
  const std::unordered_set<std::string> chosen(ids.begin(), ids.end());
  const ClipRef* best = nullptr;
  for (const ClipRef& c : clips) {
    if (chosen.count(c.clip_id) && (!best || lane_start_less(c, *best))) best = &c;
  }
  SelectionState out;
  if (best) {
    out.clip_id = best->clip_id;
    out.track_id = best->track_id;
  }
  out.clip_ids = std::move(ids);
  return out;
}

}  // namespace

bool contains_id(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool selection_has_links(const TimelineRecord& timeline, const std::vector<std::string>& selection) {
  for (const ClipRef& c : flatten_clips(timeline)) {
    if (!c.link_group.empty() && contains_id(selection, c.clip_id)) return true;
  }
  return false;
}

std::vector<std::string> link_group_of(const std::vector<ClipRef>& clips, const std::string& clip_id, bool linked) {
  const ClipRef* clip = find(clips, clip_id);
  if (!linked || !clip || clip->link_group.empty()) return {clip_id};
  std::vector<ClipRef> group;
  for (const ClipRef& c : clips) {
    if (c.link_group == clip->link_group) group.push_back(c);
  }
  std::stable_sort(group.begin(), group.end(), lane_start_less);
  std::vector<std::string> out;
  for (const ClipRef& c : group) out.push_back(c.clip_id);
  return out;
}

SelectionState select_clip(const TimelineRecord& timeline, const std::string& track_id, const std::string& clip_id,
                           bool linked) {
  return {clip_id, track_id, link_group_of(flatten_clips(timeline), clip_id, linked)};
}

SelectionState toggle_clip(const TimelineRecord& timeline, const std::vector<std::string>& current,
                           const std::string& track_id, const std::string& clip_id, bool linked) {
  const std::vector<ClipRef> clips = flatten_clips(timeline);
  const std::vector<std::string> group = link_group_of(clips, clip_id, linked);
  std::vector<std::string> remaining;
  for (const std::string& id : current) {
    if (!contains_id(group, id)) remaining.push_back(id);
  }
  if (contains_id(current, clip_id)) return with_first_primary(clips, std::move(remaining));
  remaining.insert(remaining.end(), group.begin(), group.end());
  return {clip_id, track_id, std::move(remaining)};
}

SelectionState reconcile_selection(const TimelineRecord& timeline, const std::vector<std::string>& selection,
                                   const std::string& primary_clip_id) {
  const std::vector<ClipRef> clips = flatten_clips(timeline);
  std::vector<std::string> kept;
  for (const std::string& id : selection) {
    if (find(clips, id)) kept.push_back(id);
  }
  if (const ClipRef* primary = find(clips, primary_clip_id); primary && contains_id(kept, primary_clip_id)) {
    return {primary->clip_id, primary->track_id, std::move(kept)};
  }
  return with_first_primary(clips, std::move(kept));
}

SelectionState select_in_rect(const TimelineRecord& timeline, std::int64_t first_tick, std::int64_t last_tick,
                              float top_lane, float bottom_lane, bool linked) {
  const std::vector<ClipRef> clips = flatten_clips(timeline);
  std::vector<ClipRef> matches;
  for (const ClipRef& c : clips) {
    if (c.locked) continue;
    const float lane = static_cast<float>(c.lane);
    if (!(top_lane < lane + 1.0f && bottom_lane > lane)) continue;
    if (!(c.start < last_tick && first_tick < c.end())) continue;
    matches.push_back(c);
  }
  std::stable_sort(matches.begin(), matches.end(), lane_start_less);
  SelectionState out;
  if (!matches.empty()) {
    out.clip_id = matches.front().clip_id;
    out.track_id = matches.front().track_id;
  }
  std::unordered_set<std::string> seen;
  for (const ClipRef& m : matches) {
    for (std::string& id : link_group_of(clips, m.clip_id, linked)) {
      if (seen.insert(id).second) out.clip_ids.push_back(std::move(id));
    }
  }
  return out;
}

}  // namespace vantrel_ui::timeline
