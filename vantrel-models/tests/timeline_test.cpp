/*
 * Exercises the timeline model from the inside out: clips on one track, then tracks, markers and
 * transitions on a timeline, then whole projects compared with each other. Tests build small
 * projects through the fixture or bare tracks by hand, make one edit, and check both the returned
 * value or error and the state left behind. Time ranges are half-open, and the ticks compared must
 * share a rate. Several tests keep a copy from before an edit to show that a refused or undone one
 * leaves the data equal to it.
 */
#include "fixture.hpp"

#include <functional>
#include <optional>
#include <vector>

#include <vantrel_models/own_audio.hpp>

namespace vantrel_models {
namespace {

using namespace vantrel_models::testing;

const Rational k30{30, 1};

// Builds a clip that belongs to no track yet, with a fresh id. The source range stays 0 to 10
// whatever length is asked for, so only the timeline range matters to the tests using it.
Clip bare_clip(int64_t start, int64_t length, Rational rate = k30) {
  Clip c;
  c.id = ClipId::next();
  c.content = ClipSource::Media{MediaId{1}, range(0, 10, rate)};
  c.timeline = range(start, length, rate);
  return c;
}

TEST(Track, OverlapIsHalfOpen) {
  Track t = make_track(TrackKind::Video);
  const ClipId mid = t.clips.insert(bare_clip(19, 6)).id;
  const std::pair<TimeRange, bool> cases[] = {
      {range(10, 10, k30), true},   // [10,20) vs [19,25)
      {range(25, 5, k30), false},   // starts where the clip ends
      {range(0, 19, k30), false},   // ends where the clip starts
      {range(24, 1, k30), true},
      {range(19, 0, k30), false},   // a zero-length range never overlaps
      {range(19, -3, k30), false},
  };
  for (const auto& [r, expected] : cases) {
    auto got = t.overlaps(r);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, expected) << r.start.value << "+" << r.duration.value;
  }
  // The second argument leaves one clip out of the check. The same range counted as overlapping in
  // the first case above, and here its only rival is the excluded clip.
  EXPECT_FALSE(*t.overlaps(range(10, 10, k30), mid));
  t.clips.insert(bare_clip(40, 0));  // an empty clip never counts
  EXPECT_FALSE(*t.overlaps(range(35, 10, k30)));
}

// The rate check comes before any shortcut for empty or distant ranges: the query is zero long at
// tick 0 and the clip starts at 100, yet the call fails. The query's rate is reported as expected
// and the clip's as got.
TEST(Track, RateMismatchEvenForEmptyRange) {
  Track t = make_track(TrackKind::Video);
  t.clips.insert(bare_clip(100, 5, {25, 1}));
  auto r = t.overlaps(range(0, 0, k30));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), ProjectError(ProjectError::RateMismatch{k30, {25, 1}}));
  auto at = t.clip_at(RationalTime{0, k30});
  ASSERT_FALSE(at.ok());
  EXPECT_EQ(at.error(), ProjectError(ProjectError::RateMismatch{k30, {25, 1}}));
}

TEST(Track, ClipAtSortedEndAndAbut) {
  Track t = make_track(TrackKind::Video);
  const ClipId a = t.clips.insert(bare_clip(0, 10)).id;
  const ClipId b = t.clips.insert(bare_clip(10, 5)).id;
  const ClipId c = t.clips.insert(bare_clip(30, 0)).id;
  EXPECT_EQ((*t.clip_at({9, k30}))->id, a);
  // Tick 10 is the end of the first clip and the start of the second; half-open ranges give it to
  // the second alone.
  EXPECT_EQ((*t.clip_at({10, k30}))->id, b);
  EXPECT_EQ(*t.clip_at({15, k30}), nullptr);
  EXPECT_EQ(*t.clip_at({30, k30}), nullptr);  // zero length covers nothing
  auto sorted = t.sorted_clips();
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0]->id, a);
  EXPECT_EQ(sorted[1]->id, b);
  EXPECT_EQ(sorted[2]->id, c);
  // The zero-length clip covers no tick but still counts towards the end: the other two stop at
  // 15, and this one puts the end at 30 + 0.
  EXPECT_EQ(t.end(), 30);
  EXPECT_TRUE(t.clips_abut(a, b));
  // The order of arguments matters: the first clip must end where the second starts. Here b ends
  // at 15 while a starts at 0.
  EXPECT_FALSE(t.clips_abut(b, a));
  EXPECT_FALSE(t.clips_abut(a, ClipId{999999}));
}

TEST(Timeline, InsertClipChecksKindThenOverlap) {
  Fixture f;
  const TrackId sticker = f.add_track(TrackKind::Sticker);
  const TrackId text = f.add_track(TrackKind::Text);
  Clip words = bare_clip(0, 10);
  // The content decides which track will take a clip. Generated text is refused by a sticker
  // track, a generated shape is accepted there, and media is refused by a text track.
  words.content = ClipSource::Generated{text_generator()};
  auto r = f.project.timeline.insert_clip(sticker, words);
  EXPECT_EQ(r.error(), ProjectError(ProjectError::TrackKindMismatch{sticker, TrackKind::Sticker}));
  Clip shape = bare_clip(0, 10);
  shape.content = ClipSource::Generated{Generator::Shape{Shape::Ellipse, {1, 2, 3, 4}, 10, 10}};
  EXPECT_TRUE(f.project.timeline.insert_clip(sticker, shape).ok());
  EXPECT_EQ(f.project.timeline.insert_clip(text, bare_clip(0, 5)).error(),
            ProjectError(ProjectError::TrackKindMismatch{text, TrackKind::Text}));
  // Covers [5,15) against the shape's [0,10), so the kind is right and the overlap alone causes
  // the refusal.
  Clip again = bare_clip(5, 10);
  again.content = shape.content;
  EXPECT_EQ(f.project.timeline.insert_clip(sticker, again).error(), ProjectError(ProjectError::ClipOverlap{sticker}));
  EXPECT_EQ(f.project.timeline.insert_clip(TrackId{0}, bare_clip(0, 1)).error(),
            ProjectError(ProjectError::UnknownTrack{TrackId{0}}));
  // Only the accepted shape is in the index; the refused inserts left no entry behind.
  EXPECT_EQ(f.project.timeline.clip_index.size(), 1u);
}

TEST(Timeline, TrackOrderKeepsAudioFirst) {
  Timeline tl = Timeline::new_(30, 1);
  const TrackId v1 = tl.push_track(make_track(TrackKind::Video));
  const TrackId a1 = tl.push_track(make_track(TrackKind::Audio));
  const TrackId v2 = tl.push_track(make_track(TrackKind::Video));
  const TrackId a2 = tl.push_track(make_track(TrackKind::Audio));
  EXPECT_EQ(tl.order, (std::vector<TrackId>{a1, a2, v1, v2}));
  // Position 0 would fall among the audio tracks, so the new track lands at the first place after
  // them, index 2.
  const TrackId v3 = tl.insert_track(make_track(TrackKind::Video), 0);
  EXPECT_EQ(tl.order, (std::vector<TrackId>{a1, a2, v3, v1, v2}));
  // A position past the end appends.
  const TrackId t1 = tl.insert_track(make_track(TrackKind::Text), 100);
  EXPECT_EQ(tl.order.back(), t1);
}

TEST(Timeline, InsertTrackReplacingAnIdListsItOnce) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId w = f.add_track(TrackKind::Video);
  const ClipId c = f.media_clip(v, 0, 10);
  // Reusing the id of a track already present replaces it. The id moves from before w to after it
  // and is listed once, and the old track's clip must vanish from the index as well, or a lookup
  // would point at a clip the new track does not hold.
  Track replacement = make_track(TrackKind::Text);
  replacement.id = v;
  f.project.timeline.insert_track(std::move(replacement), 5);
  EXPECT_EQ(f.project.timeline.order, (std::vector<TrackId>{w, v}));
  EXPECT_EQ(f.project.timeline.track(v)->kind, TrackKind::Text);
  EXPECT_FALSE(f.project.timeline.track_of_clip(c));
  EXPECT_EQ(f.project.clip(c), nullptr);
}

TEST(Timeline, RemoveAndRestoreTrack) {
  Fixture f;
  const TrackId a = f.add_track(TrackKind::Audio);
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId v2 = f.add_track(TrackKind::Video);
  const ClipId c1 = f.media_clip(v, 0, 10);
  const ClipId c2 = f.media_clip(v, 10, 10);
  // A full copy, so that the comparison after restoring covers the order and clip index along with
  // the tracks.
  const Timeline before = f.project.timeline;
  auto removed = f.project.timeline.remove_track(v);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->clips.size(), 2u);
  EXPECT_FALSE(f.project.timeline.track_of_clip(c1));
  EXPECT_EQ(f.project.timeline.order, (std::vector<TrackId>{a, v2}));
  EXPECT_FALSE(f.project.timeline.remove_track(v));

  // Taken before the track is moved back in, because the retry below needs the contents again.
  Track copy = *removed;
  // Position 1 is where the track stood, between a and v2; another place would give a different
  // order and break the equality below.
  ASSERT_TRUE(f.project.timeline.restore_track(std::move(*removed), 1).ok());
  EXPECT_EQ(f.project.timeline, before);
  EXPECT_EQ(f.project.timeline.restore_track(copy, 1).error(), ProjectError(ProjectError::InvalidTimeRange{}));
  // A clip id already present refuses a restore too.
  copy.id = TrackId::next();
  EXPECT_EQ(f.project.timeline.restore_track(copy, 0).error(), ProjectError(ProjectError::InvalidTimeRange{}));
  EXPECT_EQ(f.project.timeline, before);
  (void)c2;
}

TEST(Timeline, MarkersStaySortedAndConvertToTimelineRate) {
  Timeline tl = Timeline::new_(25, 1);
  const MarkerId m1{MarkerId::next()};
  ASSERT_TRUE(tl.insert_marker(Marker{m1, {15, k30}, "a", MarkerColor::red}).ok());
  // 15 ticks at 30 per second become 15 * 25 / 30 = 12.5 ticks at 25.
  EXPECT_EQ(tl.marker(m1)->tick, (RationalTime{13, {25, 1}}));  // 12.5 rounds up
  // Refuses a negative tick, a rate with a zero denominator and a negative rate, all with the same
  // error.
  for (RationalTime bad : {RationalTime{-1, {25, 1}}, RationalTime{10, {30, 0}}, RationalTime{10, {-30, 1}}})
    EXPECT_EQ(tl.insert_marker(Marker{MarkerId::next(), bad, "", {}}).error(), ProjectError(ProjectError::InvalidTimeRange{}));
  EXPECT_EQ(tl.insert_marker(Marker{m1, {1, {25, 1}}, "dup", {}}).error(), ProjectError(ProjectError::InvalidTimeRange{}));

  const MarkerId m2 = MarkerId::next();
  const MarkerId m3 = MarkerId::next();
  // With m1 already converted to tick 13, three markers now share that tick. They go in as m1, m3,
  // m2 and come out as m1, m2, m3, so ties do not follow the order of insertion.
  ASSERT_TRUE(tl.insert_marker(Marker{m3, {13, {25, 1}}, "c", {}}).ok());
  ASSERT_TRUE(tl.insert_marker(Marker{m2, {13, {25, 1}}, "b", {}}).ok());
  ASSERT_EQ(tl.markers.size(), 3u);
  EXPECT_EQ(tl.markers[0].id, m1);
  EXPECT_EQ(tl.markers[1].id, m2);
  EXPECT_EQ(tl.markers[2].id, m3);

  // Changing the tick also re-sorts the list: m3 goes from last at 13 to first at 2.
  ASSERT_TRUE(tl.update_marker(m3, {2, {25, 1}}, "moved", MarkerColor::green).ok());
  EXPECT_EQ(tl.markers[0].id, m3);
  EXPECT_EQ(tl.markers[0].name, "moved");
  const auto before = tl.markers;
  // A refused update must leave the list exactly as it was, which is why it is compared whole and
  // not just by the one marker.
  EXPECT_EQ(tl.update_marker(m3, {-2, {25, 1}}, "x", {}).error(), ProjectError(ProjectError::InvalidTimeRange{}));
  EXPECT_EQ(tl.markers, before);
  EXPECT_EQ(tl.update_marker(MarkerId{0}, {2, {25, 1}}, "x", {}).error(),
            ProjectError(ProjectError::UnknownMarker{MarkerId{0}}));
  EXPECT_EQ(tl.remove_marker(m2)->name, "b");
  EXPECT_FALSE(tl.remove_marker(m2));
}

TEST(Timeline, FailedMarkerUpdateKeepsMarkerOnBrokenRate) {
  // A timeline whose rate is unusable (only a file can hold one) still keeps
  // the old marker when an update fails.
  Timeline tl = Timeline::new_(0, 0);
  // Pushed straight into the list, since insert_marker refuses ticks with a zero denominator.
  tl.markers.push_back(Marker{MarkerId{77}, {5, {0, 0}}, "kept", MarkerColor::blue});
  EXPECT_FALSE(tl.update_marker(MarkerId{77}, {3, {0, 1}}, "new", {}).ok());
  ASSERT_EQ(tl.markers.size(), 1u);
  EXPECT_EQ(tl.markers[0].name, "kept");
}

// The question about one clip and the one answered for every clip at once
// (OwnAudio) agree.
TEST(Timeline, ClipPlaysOwnAudio) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId a = f.add_track(TrackKind::Audio);
  const TrackId t = f.add_track(TrackKind::Text);
  const ClipId pic = f.media_clip(v, 0, 10);
  const ClipId snd = f.media_clip(a, 0, 10);
  const ClipId words = f.text_clip(t, 0, 10);
  const ClipId other_pic = f.media_clip(v, 20, 10);
  // Asks both forms about one clip and returns the single-clip answer. The comparison runs only
  // when the clip is found on its track, because OwnAudio takes the track and clip themselves and
  // not an id.
  const auto plays = [&](ClipId id) {
    const Timeline& tl = f.project.timeline;
    const bool one = tl.clip_plays_own_audio(id);
    const auto track = tl.track_of_clip(id);
    const Track* on = track ? tl.track(*track) : nullptr;
    if (const Clip* clip = on ? on->clip(id) : nullptr) {
      EXPECT_EQ(OwnAudio(tl).plays(*on, *clip), one) << "clip " << id.value;
    }
    return one;
  };
  EXPECT_TRUE(plays(pic));
  const LinkId link = LinkId::next();
  f.project.clip(pic)->link = link;
  f.project.clip(snd)->link = link;
  // Once linked to a clip on an audio track, the picture gives up its own sound and the linked
  // clip plays instead, so the sound is not heard twice.
  EXPECT_FALSE(plays(pic));
  EXPECT_TRUE(plays(snd));
  // Linked to a picture alone, a picture keeps its sound.
  const LinkId pictures = LinkId::next();
  f.project.clip(other_pic)->link = pictures;
  EXPECT_TRUE(plays(other_pic));
  f.project.remove_clip(snd);
  // The picture still carries its link number, but no audio clip shares it any more, so its own
  // sound returns. The answer depends on the clips present, not on the link being set.
  EXPECT_TRUE(plays(pic));
  EXPECT_FALSE(plays(words));
  // An unknown id answers false and is asked directly, as there is no clip to hand to OwnAudio.
  EXPECT_FALSE(f.project.timeline.clip_plays_own_audio(ClipId{0}));
}

TEST(Timeline, DurationAndTransitionsPrune) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  f.add_track(TrackKind::Audio);
  // Tracks without clips give a duration of tick 0 at the project's rate.
  EXPECT_EQ(f.project.timeline.duration(), f.at(0));
  const ClipId a = f.media_clip(v, 0, 10);
  const ClipId b = f.media_clip(v, 10, 10);
  EXPECT_EQ(f.project.timeline.duration(), f.at(20));
  Track& track = *f.project.timeline.track(v);
  // Added directly to the list. Clip a ends at 10 where b starts, so pruning finds nothing to drop
  // and returns false.
  track.transitions.push_back(Transition{a, b, "crossfade", 24});
  EXPECT_FALSE(track.prune_transitions());
  EXPECT_EQ(track.transitions.size(), 1u);
  EXPECT_TRUE(f.project.has_transitions());
  // Starting b at 11 leaves a gap of one tick. The move itself keeps the transition; it is the
  // pruning call afterwards that removes it and returns true.
  ASSERT_TRUE(f.project.move_clip(b, v, f.at(11)).ok());
  EXPECT_TRUE(track.prune_transitions());
  EXPECT_TRUE(track.transitions.empty());
}

// Two projects are the same but for link numbers when the same clips are
// grouped together under other numbers, and in nothing else.
TEST(Project, SameButLinkNumbers) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId a = f.add_track(TrackKind::Audio);
  const ClipId p1 = f.media_clip(v, 0, 10), p2 = f.media_clip(v, 10, 10);
  const ClipId s1 = f.media_clip(a, 0, 10), s2 = f.media_clip(a, 10, 10);
  // Sets or clears a link number in place, through the accessor meant for changes that leave the
  // clip's range alone; range changes go through set_range in the next helper.
  const auto link = [](Project& p, ClipId c, std::optional<uint64_t> group) {
    Track& t = *p.timeline.track(*p.timeline.track_of_clip(c));
    t.clips.find_keeping_range(c)->link = group ? std::optional(LinkId{*group}) : std::nullopt;
  };
  // The starting point is two groups, each a picture with the sound below it: p1 and s1 under 1,
  // p2 and s2 under 2.
  for (auto [c, g] : {std::pair{p1, 1}, {s1, 1}, {p2, 2}, {s2, 2}}) link(f.project, c, g);
  const auto shift = [](Project& p, ClipId c, int64_t by) {
    TimeRange r = p.clip(c)->timeline;
    r.start.value += by;
    // A failed assertion leaves only this lambda, so the case goes on and its comparison still
    // runs.
    ASSERT_TRUE(p.timeline.track(*p.timeline.track_of_clip(c))->clips.set_range(c, r));
  };
  struct Case {
    const char* what;
    std::function<void(Project&)> change;
    bool same;
  };
  const std::vector<Case> cases{
      {"nothing", [](Project&) {}, true},
      {"the two numbers swapped",
       [&](Project& p) {
         // The numbers change but the partners do not: p1 is still with s1 and p2 with s2, which
         // is all that counts.
         for (auto [c, g] : {std::pair{p1, 2}, {s1, 2}, {p2, 1}, {s2, 1}}) link(p, c, g);
       },
       true},
      {"a group under a new number", [&](Project& p) { link(p, p1, 9); link(p, s1, 9); }, true},
      {"a sound taken into the other group", [&](Project& p) { link(p, s1, 2); }, false},
      {"two groups made one under a new number",
       [&](Project& p) {
         // Both old numbers map to 9 without conflict when read from old to new. Only the way
         // back, where 9 would have to be 1 and 2 at once, shows that the groups were merged.
         for (ClipId c : {p1, s1, p2, s2}) link(p, c, 9);
       },
       false},
      {"a clip unlinked", [&](Project& p) { link(p, s2, std::nullopt); }, false},
      {"every clip moved, numbers kept", [&](Project& p) { for (ClipId c : {p2, s2, p1, s1}) shift(p, c, 30); }, false},
      {"renumbered and moved", [&](Project& p) { link(p, p1, 9); link(p, s1, 9); shift(p, s2, 30); }, false},
      {"renumbered and louder", [&](Project& p) {
         // The renumbering alone would pass, as an earlier case shows; the changed volume is what
         // must make the projects differ.
         link(p, p1, 9);
         link(p, s1, 9);
         p.timeline.track(a)->clips.find_keeping_range(s1)->volume = ScalarParam::constant(0.5f);
       }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from carrying over into the next.
    Project changed = f.project;
    c.change(changed);
    EXPECT_EQ(same_but_link_numbers(f.project, changed), c.same) << c.what;
    // Asked both ways round because a check that maps numbers in one direction only could accept a
    // merge one way and refuse it the other.
    EXPECT_EQ(same_but_link_numbers(changed, f.project), c.same) << c.what << ", the other way";
  }
}

}  // namespace
}  // namespace vantrel_models
