/*
 * Finds how far a group of entries must shift later, all by one amount, to land on free space in
 * their tracks. The possible shifts are gathered once, sorted, then tested one by one against the
 * timeline. The candidates carry a cursor, so repeated calls give ever larger fits until none is
 * left.
 */
#include "vantrel_ui/preview_worker/block_placements.hpp"

#include <algorithm>

#include "vantrel_models/time.hpp"
#include "vantrel_models/track.hpp"

namespace vantrel_ui::preview_worker {

namespace {
// Saturating, so a huge shift can never wrap into a false fit.
std::int64_t add(std::int64_t a, std::int64_t b) {
  if (auto r = vantrel_models::checked_add_ticks(a, b)) return *r;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

bool fits(std::int64_t shift, const std::vector<BlockEntry>& entries, const vantrel_models::Timeline& timeline) {
  for (const auto& e : entries) {
    const vantrel_models::Track* track = timeline.track(e.track);
    if (!track) return false;
    const std::int64_t from = add(shift, e.start);
    // An empty entry counts as one tick, so at 100 it still collides with a clip over 100 to 200.
    const std::int64_t to = add(from, std::max<std::int64_t>(e.length, 1));
    for (const vantrel_models::Clip* c : track->sorted_clips()) {
      const std::int64_t start = c->timeline.start.value;
      const std::int64_t end = c->timeline.end_value();
      // Touching is allowed: an entry from 200 may follow a clip ending at 200.
      if (start < to && end > from) return false;
    }
  }
  return true;
}
}  // namespace

CandidateShifts candidate_shifts(const std::vector<BlockEntry>& entries, const vantrel_models::Timeline& timeline) {
  CandidateShifts out;
  out.shifts.push_back(0);
  for (const auto& e : entries) {
    const vantrel_models::Track* track = timeline.track(e.track);
    if (!track) continue;
    for (const auto& [id, c] : track->clips_iter()) {
      std::int64_t shift;
      // A clip ending at 500 and an entry starting at 120 give 380, which butts them together.
      if (__builtin_sub_overflow(c.timeline.end_value(), e.start, &shift)) continue;
      if (shift > 0) out.shifts.push_back(shift);
    }
  }
  std::sort(out.shifts.begin(), out.shifts.end());
  out.shifts.erase(std::unique(out.shifts.begin(), out.shifts.end()), out.shifts.end());
  return out;
}

std::optional<std::int64_t> block_placements(CandidateShifts& candidates, const std::vector<BlockEntry>& entries,
                                             const vantrel_models::Timeline& timeline) {
  while (candidates.next < candidates.shifts.size()) {
    // The cursor moves before the test, so a returned shift isn't offered again.
    const std::int64_t shift = candidates.shifts[candidates.next++];
    if (fits(shift, entries, timeline)) return shift;
  }
  return std::nullopt;
}

}  // namespace vantrel_ui::preview_worker
