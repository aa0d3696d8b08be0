// Times of the editing engine on a 20-track, 5,000-clip timeline: dispatch plus
// recording of a move, trim, split and ripple delete, the undo and redo of
// each, and a group of 32 edits committed and rolled back; then, with the
// magnet and linkage on, the edits at the start of a main lane of 1,000
// clips each linked to its sound, which move every clip after them.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <vantrel_engine/engine.hpp>

namespace {

namespace vm = vantrel_models;
using vantrel_engine::Action;
using vantrel_engine::Engine;
using Clock = std::chrono::steady_clock;

// The three sizes fix where every clip lies: clip c of a track starts at tick c * 50 and ends at c
// * 50 + 48, so clip 3 covers 150 to 198 and the last, 249, ends at 12498. The move and group
// benches count on this layout.
constexpr int kTracks = 20;
constexpr int kClipsPerTrack = 250;
constexpr int64_t kLength = 48;
constexpr int64_t kStride = 50;  // 2 ticks between clips

// Ticks are frames at 24 a second, so a clip of kLength lasts two seconds.
vm::RationalTime at(int64_t t) { return {t, {24, 1}}; }

// `clips[i]` belongs to `tracks[i]`. The ids are taken once while building and used by every later
// bench, so each bench has to leave the engine's timeline as it found it.
struct Timeline {
  Engine engine;
  std::vector<vm::TrackId> tracks;
  std::vector<std::vector<vm::ClipId>> clips;  // per track, in time order
};

// A 1080p file with sound of `ticks`, put in the project's pool.
vm::MediaSource add_source(vm::Project& project, int64_t ticks) {
  vm::MediaSource media;
  media.id = vm::MediaId::next();
  media.path = "/bench/source.mp4";
  media.width = 1920;
  media.height = 1080;
  media.frame_rate = {24, 1};
  media.duration = at(ticks);
  media.has_audio = true;
  project.insert_media(media);
  return media;
}

Timeline build() {
  Timeline t;
  vm::Project project = vm::Project::new_("bench", 24, 1);
  // The source is twice as long as a lane, 250 * 50 * 2 = 25000 ticks, so the last clip's range,
  // which ends at 12498, lies well inside it.
  const vm::MediaSource media = add_source(project, kClipsPerTrack * kStride * 2);
  for (int i = 0; i < kTracks; ++i) {
    vm::Track track;
    track.id = vm::TrackId::next();
    track.kind = vm::TrackKind::Video;
    track.name = "V" + std::to_string(i + 1);
    t.tracks.push_back(project.timeline.push_track(std::move(track)));
    t.clips.emplace_back();
    for (int c = 0; c < kClipsPerTrack; ++c) {
      // A clip shows the source at the same tick as it has on the timeline, so clips of one track
      // never share a part of the source.
      auto id = project.add_media_clip(t.tracks.back(), media.id, {at(c * kStride), at(kLength)}, at(c * kStride));
      if (!id) std::abort();
      t.clips.back().push_back(id.value());
    }
  }
  // The project is moved away here, so from now on clips are reached by id through the engine.
  t.engine.replace_project(std::move(project));
  return t;
}

double us_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Samples in microseconds, in the order they were taken.
struct Figures {
  std::vector<double> apply, undo, redo;
};

// Takes its samples by value because it sorts them, and needs at least one. The goal is judged by
// the 99th percentile: of 300 samples that is index 297, so the two slowest don't count, but of 40
// it is index 39, the slowest one.
void print(const char* name, std::vector<double> v, double limit_us) {
  std::sort(v.begin(), v.end());
  const double median = v[v.size() / 2];
  const double p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  std::printf("  %-26s median %8.1f us   p99 %8.1f us   max %8.1f us   (goal < %.0f us: %s)\n", name, median, p99,
              v.back(), limit_us, p99 < limit_us ? "met" : "MISSED");
}

// Times one kind of edit on 300 randomly drawn clips. The seed is fixed, so each kind of edit
// meets the same sequence of clips and their figures can be compared.
void bench_edit(Timeline& t, const char* name, const std::function<Action(vm::TrackId, vm::ClipId)>& make) {
  std::mt19937 rng(7);
  Figures f;
  for (int i = 0; i < 300; ++i) {
    const int track = static_cast<int>(rng() % kTracks);
    // Draws from 0 to 248, leaving out the last clip of the track, so the edited clip always has
    // another one after it.
    const int index = static_cast<int>(rng() % (kClipsPerTrack - 1));
    const vm::ClipId clip = t.clips[track][index];
    auto start = Clock::now();
    // `make` runs inside the timed span, so looking up the clip's range counts towards the edit.
    auto done = t.engine.apply(make(t.tracks[track], clip));
    f.apply.push_back(us_since(start));
    if (!done) {
      std::printf("%s failed: %s\n", name, done.error().to_string().c_str());
      std::abort();
    }
    start = Clock::now();
    if (!t.engine.undo()) std::abort();
    f.undo.push_back(us_since(start));
    start = Clock::now();
    if (!t.engine.redo()) std::abort();
    f.redo.push_back(us_since(start));
    if (!t.engine.undo()) std::abort();  // back to the original timeline
  }
  std::printf("%s\n", name);
  print("apply + record", f.apply, 1000);
  print("undo", f.undo, 1000);
  print("redo", f.redo, 1000);
}

// Each round runs the same 32 trims twice, once committed and undone, once rolled back; both ways
// end at the timeline the round began with.
void bench_group(Timeline& t) {
  std::vector<double> commit, rollback, undo;
  // Round 0 warms the allocator up (its first large copies touch fresh pages)
  // and is not counted.
  for (int round = 0; round < 41; ++round) {
    for (bool keep : {true, false}) {
      auto start = Clock::now();
      t.engine.begin_group();
      for (int i = 0; i < 32; ++i) {
        const int track = i % kTracks;
        // Tracks repeat after 20 edits, but the clip index goes on: edits 0 and 20 of round 0 trim
        // clips 0 and 20 of the first track. No clip is trimmed twice in one group.
        const vm::ClipId clip = t.clips[track][(round * 32 + i) % (kClipsPerTrack - 1)];
        // Commits are undone at once, so every round starts from the same timeline.
        const vm::Clip* c = t.engine.project().clip(clip);
        // The range is copied out before the edit, as `c` points into the project that `apply`
        // changes.
        vm::TimeRange range = c->timeline;
        range.duration.value -= 1;
        if (!t.engine.apply(Action::TrimClip{clip, range})) std::abort();
      }
      if (keep) {
        t.engine.commit_group();
        commit.push_back(us_since(start));
        start = Clock::now();
        if (!t.engine.undo()) std::abort();
        undo.push_back(us_since(start));
      } else {
        t.engine.rollback_group();
        rollback.push_back(us_since(start));
      }
    }
  }
  // Every round adds one sample to each list, so dropping the first leaves 40 in each.
  for (auto* v : {&commit, &rollback, &undo}) v->erase(v->begin());
  std::printf("group of 32 trims (the group keeps a copy of the project from before its first edit)\n");
  print("32 edits + commit", commit, 10000);
  print("32 edits + rollback", rollback, 10000);
  print("undo of the group", undo, 10000);
}

// A main lane of `kLinked` clips, each linked to its sound on A1, every
// third cut a cross fade, under the magnet and linkage: an edit of the first
// clip moves all the others and their sounds (a split, none).
constexpr int kLinked = 1000;

void bench_linked_lane() {
  Engine engine;
  vm::Project project = vm::Project::new_("linked", 24, 1);
  const vm::MediaSource media = add_source(project, kLinked * kStride * 2);
  vm::Track video, audio;
  video.id = vm::TrackId::next();
  video.kind = vm::TrackKind::Video;
  video.name = "V1";
  audio.id = vm::TrackId::next();
  audio.kind = vm::TrackKind::Audio;
  audio.name = "A1";
  const vm::TrackId v = project.timeline.push_track(std::move(video));
  const vm::TrackId a = project.timeline.push_track(std::move(audio));
  std::vector<vm::ClipId> pictures;
  for (int c = 0; c < kLinked; ++c) {
    // Clips follow each other by kLength, not kStride, so they touch: clip 0 ends at tick 48,
    // where clip 1 starts. The cross fades are put on these cuts.
    const vm::TimeRange source{at(c * kLength), at(kLength)};
    auto picture = project.add_media_clip(v, media.id, source, at(c * kLength));
    auto sound = project.add_media_clip(a, media.id, source, at(c * kLength));
    if (!picture || !sound) std::abort();
    pictures.push_back(picture.value());
  }
  engine.replace_project(std::move(project));
  for (int c = 0; c < kLinked; ++c) {
    const vm::ClipId picture = pictures[c];
    // Looked up afresh on each pass, because the edits below change the project. Picture c and
    // sound c were added at the same time, so the sound's place in time order finds its partner.
    const auto* t = engine.project().timeline.track(a);
    const vm::ClipId sound = t->sorted_clips()[c]->id;
    if (!engine.apply(Action::LinkClips{{picture, sound}})) std::abort();
    // True for c = 1, 4, 7 and so on, which puts the fade on clips 0, 3, 6; the clip edited below
    // therefore has one.
    if (c % 3 == 1 && !engine.apply(Action::AddTransition{pictures[c - 1], "crossfade"})) std::abort();
  }
  // Set only once the links and fades are in place, so it is the measured edits that run under
  // these rules.
  engine.set_edit_rules({.magnet = true, .linkage = true});
  const vm::ClipId first = pictures.front();
  struct Edit {
    const char* name;
    std::function<Action()> make;
  };
  const std::vector<Edit> edits{
      {"delete the first clip", [&] { return Action(Action::DeleteClips{{first}}); }},
      {"trim its right edge", [&] {
         // Read on every call; the undo that ends each run has brought the length back to 48, so
         // each trim goes to 44.
         vm::TimeRange range = engine.project().clip(first)->timeline;
         range.duration.value -= 4;
         return Action(Action::TrimClip{first, range});
       }},
      {"set it to 2x", [&] { return Action(Action::SetClipSpeed{first, {2, 1}, false}); }},
      {"split it in the middle", [&] { return Action(Action::SplitClip{first, at(kLength / 2)}); }},
      {"move it to the lane's middle", [&] { return Action(Action::InsertMove{first, v, at(kLinked / 2 * kLength)}); }},
  };
  std::printf("linked main lane: %d clips and their sounds, the magnet and linkage on\n", kLinked);
  for (const Edit& e : edits) {
    Figures f;
    for (int i = 0; i < 40; ++i) {
      auto start = Clock::now();
      auto done = engine.apply(e.make());
      f.apply.push_back(us_since(start));
      if (!done) {
        std::printf("%s failed: %s\n", e.name, done.error().to_string().c_str());
        std::abort();
      }
      start = Clock::now();
      if (!engine.undo()) std::abort();
      f.undo.push_back(us_since(start));
      start = Clock::now();
      if (!engine.redo()) std::abort();
      f.redo.push_back(us_since(start));
      // Takes back the redo, so the next run, and the next kind of edit, finds the first clip in
      // place.
      if (!engine.undo()) std::abort();
    }
    std::printf("%s\n", e.name);
    print("apply + record", f.apply, 16000);
    print("undo", f.undo, 16000);
    print("redo", f.redo, 16000);
  }
}

}  // namespace

int main() {
  auto start = Clock::now();
  Timeline t = build();
  std::printf("timeline: %d tracks, %d clips, built in %.1f ms\n", kTracks, kTracks * kClipsPerTrack,
              us_since(start) / 1000);

  bench_edit(t, "move (to a free place on another track)", [&](vm::TrackId, vm::ClipId clip) {
    // Tick 12600 lies past the end of the last clip, and each move is undone before the next, so
    // the place is free every time.
    return Action::MoveClip{clip, t.tracks[0], at(kClipsPerTrack * kStride + 100)};
  });
  bench_edit(t, "trim (one tick shorter)", [&](vm::TrackId, vm::ClipId clip) {
    vm::TimeRange range = t.engine.project().clip(clip)->timeline;
    range.duration.value -= 1;
    return Action::TrimClip{clip, range};
  });
  bench_edit(t, "split (in the middle)", [&](vm::TrackId, vm::ClipId clip) {
    const vm::TimeRange range = t.engine.project().clip(clip)->timeline;
    // The split point is a timeline position, not an offset into the clip: clip 3 starts at 150
    // and is cut at 174.
    return Action::SplitClip{clip, at(range.start.value + kLength / 2)};
  });
  bench_edit(t, "ripple delete", [&](vm::TrackId, vm::ClipId clip) { return Action::RippleDelete{clip}; });
  bench_group(t);
  bench_linked_lane();
  return 0;
}
