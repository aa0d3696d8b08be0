// Times the project model on a timeline of 20 tracks x 5,000 clips: lookup by
// id, the clip under a tick, and the add, move, trim and ripple-delete edits.

#include <vantrel_models/project.hpp>

#include <chrono>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

using namespace vantrel_models;
using Clock = std::chrono::steady_clock;

namespace {

// Together these fix the size at 20 * 5,000 = 100,000 clips, and the edit measurements further
// down rely on it for their indices.
constexpr int kTracks = 20;
constexpr int kClipsPerTrack = 5000;
// A clip and the gap after it take 15 ticks, so clip i starts at tick 15 * i. Clip 2 holds ticks
// 30 to 39, and 40 to 44 stay free.
constexpr int64_t kClipLen = 10;
constexpr int64_t kGap = 5;
const Rational kRate{30, 1};

struct Built {
  Project project;
  std::vector<TrackId> tracks;
  std::vector<ClipId> clips;
  MediaId media;
};

Built build() {
  Built b{Project::new_("bench", kRate.num, kRate.den), {}, {}, {}};
  MediaSource m;
  m.id = MediaId::next();
  m.path = "/bench.mp4";
  m.frame_rate = kRate;
  m.duration = {1'000'000'000, kRate};
  b.media = b.project.insert_media(m);
  for (int t = 0; t < kTracks; ++t) {
    Track track;
    track.id = TrackId::next();
    track.kind = TrackKind::Video;
    b.tracks.push_back(b.project.timeline.push_track(std::move(track)));
    for (int i = 0; i < kClipsPerTrack; ++i) {
      auto id = b.project.add_media_clip(b.tracks.back(), b.media, {{0, kRate}, {kClipLen, kRate}},
                                         {i * (kClipLen + kGap), kRate});
      // A failed add ends the program, so no figure is taken on a shorter timeline.
      if (!id) {
        std::fprintf(stderr, "build failed: %s\n", id.error().to_string().c_str());
        std::exit(1);
      }
      // Ids lie track after track: clip i of track t is at index t * 5000 + i. The split and
      // ripple measurements count on this order to reach tracks 2 and 1.
      b.clips.push_back(*id);
    }
  }
  return b;
}

template <class F>
double micros_per(int n, F&& f) {
  // One pair of clock reads spans the whole loop, so the mean also carries what the lambda does
  // besides the model call, such as drawing a random number. n is the divisor and must be above
  // zero.
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) f(i);
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / n;
}

}  // namespace

int main() {
  const auto t0 = Clock::now();
  Built b = build();
  const double build_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  std::printf("timeline: %d tracks x %d clips, built in %.1f ms\n", kTracks, kClipsPerTrack, build_ms);

  // The fixed seed repeats the same sequence of draws from run to run.
  std::mt19937_64 rng(42);
  std::uniform_int_distribution<size_t> pick(0, b.clips.size() - 1);
  // This is 5,000 * 15 = 75,000 ticks. About a third of the ticks drawn fall in a gap, so misses
  // are timed as well as hits.
  const int64_t span = kClipsPerTrack * (kClipLen + kGap);
  std::uniform_int_distribution<int64_t> tick(0, span - 1);
  // Writes to a volatile must be carried out, which keeps the measured results in use and stops
  // the optimizer from discarding them.
  volatile int64_t sink = 0;

  const double lookup = micros_per(200000, [&](int) { sink = sink + std::as_const(b.project).clip(b.clips[pick(rng)])->timeline.start.value; });
  std::printf("clip lookup by id:           %8.3f us\n", lookup);

  const Track& track0 = *b.project.timeline.track(b.tracks[0]);
  const double at = micros_per(20000, [&](int) {
    auto c = track0.clip_at({tick(rng), kRate});
    sink = sink + (*c ? 1 : 0);
  });
  std::printf("clip_at on a 5,000-clip track: %8.3f us\n", at);

  const double frame = micros_per(2000, [&](int) {
    const RationalTime t{tick(rng), kRate};
    for (TrackId id : b.project.timeline.order) sink = sink + (*b.project.timeline.track(id)->clip_at(t) ? 1 : 0);
  });
  std::printf("clip_at on all 20 tracks:    %8.3f us\n", frame);

  // Edits on track 0. Each add goes into a gap, each move and trim stays in
  // the clip's own place so the edits always succeed.
  const TrackId t0id = b.tracks[0];
  const double add = micros_per(2000, [&](int i) {
    // The new clip is one tick long and starts where clip i was built to end: i = 2 gives 2 * 15 +
    // 10 + 0 = 40. The last term is 0 for these 2,000 calls; from i = 5000 it would step to the
    // next tick of the gap.
    auto id = b.project.add_media_clip(t0id, b.media, {{0, kRate}, {1, kRate}},
                                       {(i % kClipsPerTrack) * (kClipLen + kGap) + kClipLen + (i / kClipsPerTrack), kRate});
    sink = sink + (id ? 1 : 0);
  });
  std::printf("add one clip:                %8.3f us\n", add);

  const double move = micros_per(2000, [&](int i) {
    const ClipId id = b.clips[static_cast<size_t>(i) % kClipsPerTrack];
    const int64_t start = std::as_const(b.project).clip(id)->timeline.start.value;
    auto r = b.project.move_clip(id, t0id, {start + ((i & 1) ? -1 : 1), kRate});
    sink = sink + (r ? 1 : 0);
  });
  std::printf("move one clip:               %8.3f us\n", move);

  const double trim = micros_per(2000, [&](int i) {
    const ClipId id = b.clips[static_cast<size_t>(i) % kClipsPerTrack];
    const TimeRange r = std::as_const(b.project).clip(id)->timeline;
    // The start is kept and only the length varies: 9 ticks for an even i, 10 for an odd one.
    auto ok = b.project.trim_clip(id, {r.start, {kClipLen - 1 + (i & 1), kRate}});
    sink = sink + (ok ? 1 : 0);
  });
  std::printf("trim one clip:               %8.3f us\n", trim);

  const double split = micros_per(2000, [&](int i) {
    // Index 10,000 + i is clip i of track 2, which the earlier edits left alone. Each is split
    // once, at tick 5 of its 10.
    const ClipId id = b.clips[2 * kClipsPerTrack + static_cast<size_t>(i)];
    auto r = b.project.split_clip(id, {std::as_const(b.project).clip(id)->timeline.start.value + 5, kRate});
    sink = sink + (r ? 1 : 0);
  });
  std::printf("split one clip:              %8.3f us\n", split);

  const double shift = micros_per(20, [&](int i) {
    // The tick argument advances by 100 clips a call: i = 3 gives 3 * 100 * 15 = 4,500, where clip
    // 300 was built. The modulo would keep it inside the 75,000 ticks if the call count were
    // raised.
    auto r = b.project.shift_clips(b.tracks[3], {(i % 50) * 100 * (kClipLen + kGap), kRate}, {1, kRate});
    sink = sink + (r ? 1 : 0);
  });
  std::printf("shift_clips on 5,000 clips:  %8.3f us\n", shift);

  const TrackId t1id = b.tracks[1];
  const double ripple = micros_per(20, [&](int i) {
    // Index 5,000 + 100 * i picks clips of track 1, so i = 3 deletes its clip 300. Going by id,
    // the choice does not depend on where earlier deletes left the clips.
    auto r = b.project.ripple_delete(b.clips[kClipsPerTrack + static_cast<size_t>(i) * 100]);
    sink = sink + (r ? 1 : 0);
  });
  std::printf("ripple_delete on 5,000 clips: %8.3f us\n", ripple);
  (void)t1id;
  return sink == 42 ? 1 : 0;
}
