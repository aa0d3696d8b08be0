#pragma once
// The timeline's selection after a click, a toggle, a marquee drag or a
// project change (`ModelLookup` pure callbacks `update_row`, `replace_row`,
// `rows_matching`, `row_index`, `contains_id`, `selection_has_links`,
// `split_target`).
// Pure; any thread.

#include "vantrel_ui/timeline/rows.hpp"

#include <string>
#include <vector>

namespace vantrel_ui::timeline {

struct SelectionState {
  std::string clip_id;   // primary clip; empty when nothing is selected
  std::string track_id;  // its track
  std::vector<std::string> clip_ids;
  bool operator==(const SelectionState&) const = default;
};

bool contains_id(const std::vector<std::string>& ids, const std::string& id);
bool selection_has_links(const TimelineRecord& timeline, const std::vector<std::string>& selection);
// `ModelLookup.split_target`: the selected clip a split at `tick` cuts: the
// primary one when it lies under the tick, else the first selected one that
// does (a pair's sound under the playhead where its picture is not); empty
// when none does.
std::string split_target(const TimelineRecord& timeline, const std::vector<std::string>& selection,
                         const std::string& primary_clip_id, std::int64_t tick);

// The clip alone, or with `linked` its whole link group sorted by lane then start.
std::vector<std::string> link_group_of(const std::vector<ClipRef>& clips, const std::string& clip_id, bool linked);

// `ModelLookup.update_row`: a click.
SelectionState select_clip(const TimelineRecord& timeline, const std::string& track_id, const std::string& clip_id,
                           bool linked);
// `ModelLookup.replace_row`: a toggling click.
SelectionState toggle_clip(const TimelineRecord& timeline, const std::vector<std::string>& current,
                           const std::string& track_id, const std::string& clip_id, bool linked);
// `ModelLookup.row_index`: after a project change.
SelectionState reconcile_selection(const TimelineRecord& timeline, const std::vector<std::string>& selection,
                                   const std::string& primary_clip_id);
// `ModelLookup.rows_matching`: a marquee over ticks [first_tick, last_tick)
// and lanes (top_lane, bottom_lane). Locked tracks are never selected.
SelectionState select_in_rect(const TimelineRecord& timeline, std::int64_t first_tick, std::int64_t last_tick,
                              float top_lane, float bottom_lane, bool linked);

}  // namespace vantrel_ui::timeline
