/*
 * Reads a timeline record to list its clips in one flat order, find the main video lane and work
 * out where the last clip ends. Ends are computed in ticks of the timeline's rate, and sums that
 * leave the int64 range stop at its limits instead of wrapping.
 */
#include "vantrel_ui/timeline/rows.hpp"

#include <algorithm>
#include <limits>
#include <optional>

namespace vantrel_ui::timeline {

// An overflow needs both numbers to have the same sign, so the sign of b tells which limit was
// passed.
std::int64_t sat_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

std::vector<ClipRef> flatten_clips(const TimelineRecord& timeline) {
  std::vector<ClipRef> out;
  for (std::size_t lane = 0; lane < timeline.tracks.size(); ++lane) {
    const TrackRow& track = timeline.tracks[lane];
    for (const ClipRow& clip : track.clips) {
      out.push_back(ClipRef{track.id, clip.id, clip.link_group, static_cast<std::int32_t>(lane), track.colour,
                            clip.start, clip.duration, track.kind, track.locked});
    }
  }
  return out;
}

// Searches from the end, so the last video track wins; -1 means there is none.
int main_track_lane(const std::vector<TrackRow>& tracks) {
  for (int i = static_cast<int>(tracks.size()) - 1; i >= 0; --i) {
    if (tracks[static_cast<std::size_t>(i)].kind == kVideo) return i;
  }
  return -1;
}

namespace {

using i128 = __int128;

std::int64_t sat64(i128 v) {
  constexpr i128 lo = std::numeric_limits<std::int64_t>::min();
  constexpr i128 hi = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v < lo ? lo : (v > hi ? hi : v));
}

// (S·Sd/Sn + L·Ld/Ln)·Tn/Td as one fraction, rounded up when not negative.
std::optional<std::int64_t> converted_end(const ClipRow& clip, Rate tl) {
  const Rate s = clip.start_rate;
  const Rate l = clip.duration_rate;
  if (s.num <= 0 || s.den <= 0 || l.num <= 0 || l.den <= 0 || tl.num <= 0 || tl.den <= 0) return std::nullopt;
  const i128 num = (static_cast<i128>(clip.start) * s.den * l.num + static_cast<i128>(clip.duration) * l.den * s.num) *
                   tl.num;
  const i128 den = static_cast<i128>(s.num) * l.num * tl.den;
  i128 q = num / den;
  // Division cuts off the fraction, so a part of a tick is rounded up to keep the clip's tail
  // inside. A clip from 0 lasting 25 at 24 per second ends on a timeline of 30 at 18000 / 576 =
  // 31.25, hence 32.
  if (num >= 0 && num % den != 0) ++q;
  return sat64(q);
}

}  // namespace

EndTick end_tick(const TimelineRecord& timeline) {
  std::int64_t end = 0;
  for (const TrackRow& track : timeline.tracks) {
    for (const ClipRow& clip : track.clips) {
      std::int64_t clip_end = 0;
      if (clip.start_rate == timeline.rate && clip.duration_rate == timeline.rate) {
        clip_end = sat_add(clip.start, clip.duration);
      } else if (auto e = converted_end(clip, timeline.rate)) {
        clip_end = *e;
      } else {
        // A clip with a rate that is not positive has no usable end and is left out.
        continue;
      }
      end = std::max(end, clip_end);
    }
  }
  return EndTick{timeline.rate.den, timeline.rate.num, end};
}

}  // namespace vantrel_ui::timeline
