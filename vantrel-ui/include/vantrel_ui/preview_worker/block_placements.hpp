#pragma once
// Where a pasted or duplicated block of clips can go: the smallest listed shift
// along the timeline at which none of its clips overlaps a clip on its track.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "vantrel_models/ids.hpp"
#include "vantrel_models/timeline.hpp"

namespace vantrel_ui::preview_worker {

// One clip of the block: its track, its absolute start on the timeline (the
// paste or duplicate position plus the clip's offset in the block) and its
// length, in timeline ticks. A length below 1 counts as 1, so a zero-length
// copy can never be placed inside an existing clip.
struct BlockEntry {
  vantrel_models::TrackId track;
  std::int64_t start = 0;
  std::int64_t length = 0;
};

// Candidate shifts in ascending order, read from the front; `next` is the cursor.
struct CandidateShifts {
  std::vector<std::int64_t> shifts;
  std::size_t next = 0;
};

// The shifts worth trying for a block: 0, and for every entry and every clip
// on its track the shift that puts the entry right after that clip, when it is
// above 0; ascending, without duplicates.
CandidateShifts candidate_shifts(const std::vector<BlockEntry>& entries, const vantrel_models::Timeline& timeline);

// The first candidate (from the cursor on) at which every entry's span
// [shift + start, shift + start + max(length, 1)) is free on its track; the
// cursor then stands after it. None when the list is used up (the caller then
// refuses the placement); a missing track rejects every candidate.
std::optional<std::int64_t> block_placements(CandidateShifts& candidates, const std::vector<BlockEntry>& entries,
                                             const vantrel_models::Timeline& timeline);

}  // namespace vantrel_ui::preview_worker
