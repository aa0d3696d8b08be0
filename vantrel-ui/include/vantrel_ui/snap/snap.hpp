#pragma once
// Where a dragged thing lands on the timeline: one clip moved in time and
// between lanes, a trimmed edge (with its linked clips), a moved selection, an
// item dropped from the library, or a plain span such as the playhead under
// the ruler pointer. Answers the pure callbacks of `TimelineSnap`
// (`snap_tick`, `snap_move`, `group_drop_targets`, `lane_at`,
// `snap_candidates`, `snap_span`). Pure; any thread.
//
// Positions, lengths, deltas and thresholds are timeline ticks; a threshold of
// 0 or less turns snapping off. Candidates are tried in a fixed order (tick 0,
// the playhead, then every clip's start, end and beats in track and clip
// order); for each candidate the start of the span is tested before its end,
// and only a strictly closer proposal replaces an earlier one.

#include "vantrel_ui/timeline/rows.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantrel_ui::snap {

using timeline::ClipRow;
using timeline::TimelineRecord;
using timeline::TrackRow;

struct SpanSnap {
  std::int64_t target = 0;  // the tick snapped to (the start when not snapped)
  std::int64_t start = 0;   // new start of the span
  bool snapped = false;
  bool operator==(const SpanSnap&) const = default;
};

// The box the panel draws for a clip during a drag.
struct GhostRow {
  std::uint32_t colour = 0;
  std::int64_t duration = 0;
  std::int32_t lane = 0;
  std::int64_t start = 0;
  bool operator==(const GhostRow&) const = default;
};

struct MoveRow {
  std::string clip_id;
  std::string track_id;
  std::int64_t start = 0;
  bool operator==(const MoveRow&) const = default;
};

// `TimelineSnap.snap_tick`.
struct ClipMoveResult {
  std::string track_id;  // empty: no existing track fits; a new lane is meant
  std::int64_t insert_tick = 0;  // magnetic insert: where in the current layout
  std::int64_t duration = 0;
  std::int64_t start = 0;
  std::int64_t snap_target = 0;  // 0 when not snapped
  std::int32_t lane = 0;
  bool snapped = false;
  bool insert = false;     // magnetic insert into the main track
  bool new_track = false;  // no existing track fits at the lane
  bool unchanged = true;
  bool valid = false;      // false only when the clip was not found
  // With linkage the move cannot land: a partner brought along by as much
  // would start before 0, go onto a locked track or run into a clip there.
  bool held = false;
  // The start to send when it is not where the clip lands: a clip whose
  // partner on the main track goes in at a cut lands as the program puts it
  // (`start`), from the start the drag asked for (-1: send `start`).
  std::int64_t sent = -1;
  bool operator==(const ClipMoveResult&) const = default;
};

// `TimelineSnap.snap_move` (an edge trim).
struct TrimResult {
  std::vector<GhostRow> linked;
  std::int64_t duration = 0;
  std::int64_t start = 0;
  // Where the trimmed clip is drawn while the edge is held: `start`, except
  // for a head trim that ripples, which keeps the clip's place on the
  // timeline and moves what follows (the linked ghosts likewise).
  std::int64_t ghost_start = 0;
  std::int64_t snap_target = 0;
  bool snapped = false;
  bool unchanged = true;
  bool valid = false;
  // A linked partner lies on a locked track, which holds the whole group:
  // nothing is shown landing (`valid` false), and `start` and `duration` are
  // the trim of the clip alone as the pointer asks for it, unsnapped, so that
  // the gesture, sent as asked, comes back refused with the reason;
  // `unchanged` when it asks for none.
  bool locked = false;
  // Why the edge stays where it is though the pointer moved it (empty when
  // it moves): said on release, where nothing is sent.
  std::string blocked;
  bool operator==(const TrimResult&) const = default;
};

// `TimelineSnap.group_drop_targets`.
struct GroupMoveResult {
  std::vector<GhostRow> ghosts;
  std::vector<MoveRow> moves;
  std::int64_t delta = 0;
  std::int32_t lane_offset = 0;
  std::int64_t snap_target = 0;
  bool snapped = false;
  bool unchanged = true;
  bool valid = false;
  // No placement wins and a selected clip lies on a locked track: nothing is
  // shown landing (`valid` false), and `moves` are each clip on its own track
  // by the move the pointer asks for, unsnapped, so that the gesture, sent as
  // asked, comes back refused with the reason; `unchanged` when it asks for
  // no move.
  bool locked = false;
  bool operator==(const GroupMoveResult&) const = default;
};

// `TimelineSnap.lane_at` (a library drop).
struct DropResult {
  std::string track_id;  // empty when the lane holds no suitable track
  std::int64_t insert_tick = 0;
  std::int64_t start = 0;
  std::int64_t snap_target = 0;
  std::int32_t lane = 0;
  bool snapped = false;
  bool insert = false;
  bool operator==(const DropResult&) const = default;
};

// The common snapping rule. The clip whose track id and clip id both equal
// (skip_track_id, skip_clip_id) is no candidate. length 0 snaps one tick.
SpanSnap snap_span(const std::vector<TrackRow>& tracks, const std::string& skip_track_id,
                   const std::string& skip_clip_id, std::int64_t start, std::int64_t length,
                   std::int64_t threshold, std::int64_t playhead);

// True when [start, start + length) overlaps no clip of `clips` other than
// `excluded` (touching clips do not overlap).
bool span_is_free(const std::vector<ClipRow>& clips, std::int64_t start, std::int64_t length,
                  const std::optional<std::string>& excluded);

struct ClipBounds {
  std::int64_t start = 0;
  std::int64_t duration = 0;
  std::int64_t head_room = 0;      // floored at 0
  std::int64_t tail_room = 0;      // floored at 0
  std::int64_t prev_end = 0;       // nearest other end at or before the start (0: none)
  std::int64_t next_start = 0;     // nearest other start at or after the end (kNoNext: none)
  bool operator==(const ClipBounds&) const = default;
};
inline constexpr std::int64_t kNoNext = std::numeric_limits<std::int64_t>::max();
std::optional<ClipBounds> clip_bounds(const std::vector<TrackRow>& tracks, const std::string& track_id,
                                      const std::string& clip_id);

bool is_main_track(const std::vector<TrackRow>& tracks, const std::string& track_id);

// The row a new track of `track_kind` is made at when it is asked for at
// insertion index `lane` (0 = above the first row, n = below the last of n):
// the project keeps every audio track below the other kinds, so an audio track
// goes no higher than just below the last other row, and any other kind no
// lower than just above the first audio row.
std::int32_t new_track_row(const std::vector<TrackRow>& tracks, std::uint8_t track_kind, std::int64_t lane);

struct MagneticInsert {
  std::int64_t insert_tick = 0;  // where the clip goes in the track's current layout
  std::int64_t start = 0;        // its start once the track is packed again
  bool same_slot = false;        // the excluded clip goes back into its own slot
  bool operator==(const MagneticInsert&) const = default;
};
MagneticInsert magnetic_insert(const std::vector<ClipRow>& clips, const std::optional<std::string>& excluded,
                               std::int64_t proposed_start);

// One clip dragged by `delta` ticks towards `target_lane`; `linked`: the
// linkage switch (a clip whose partner lies on the main track lands, under
// the magnet, as that partner goes in at a cut).
ClipMoveResult resolve_move(const TimelineRecord& timeline, const std::string& track_id,
                            const std::string& clip_id, std::int64_t delta, std::int32_t target_lane,
                            std::int64_t playhead, std::int64_t threshold, bool magnet, bool linked = false);

// An edge of a clip dragged by `delta` ticks. When the clip's own limits cross
// (only overlapping or zero-length rows produce that) the edge stays put.
TrimResult resolve_trim(const TimelineRecord& timeline, const std::string& track_id, const std::string& clip_id,
                        bool start_edge, std::int64_t delta, std::int64_t playhead, std::int64_t threshold,
                        bool linked, bool magnet);

// The selection dragged by the clip under the pointer (the anchor).
GroupMoveResult resolve_group_move(const TimelineRecord& timeline, const std::vector<std::string>& selection,
                                   const std::string& anchor_track_id, const std::string& anchor_clip_id,
                                   std::int64_t delta, std::int32_t target_lane, std::int64_t playhead,
                                   std::int64_t threshold);

// A new item of `track_kind` (TrackKindIndex) and `length` ticks dropped at
// `proposed_start` over `target_lane`.
DropResult resolve_drop(const TimelineRecord& timeline, std::uint8_t track_kind, std::int64_t length,
                        std::int64_t proposed_start, std::int32_t target_lane, std::int64_t playhead,
                        std::int64_t threshold, bool magnet);

// The boxes of the selected clips, sorted by lane then start.
std::vector<GhostRow> selection_ghosts(const TimelineRecord& timeline, const std::vector<std::string>& selection);

}  // namespace vantrel_ui::snap
