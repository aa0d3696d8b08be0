#include "vantrel_ui/snap/snap.hpp"

#include <gtest/gtest.h>

using namespace vantrel_ui::snap;
using namespace vantrel_ui::timeline;

namespace {

ClipRow clip(std::string id, std::int32_t start, std::int32_t duration, std::string link = {}) {
  ClipRow c;
  c.id = std::move(id);
  c.start = start;
  c.duration = duration;
  c.link_group = std::move(link);
  c.head_room = 536'870'911;
  c.tail_room = 536'870'911;
  return c;
}

TrackRow track(std::string id, std::uint8_t kind, std::vector<ClipRow> clips, bool locked = false) {
  return TrackRow{std::move(id), 0xff000000u + kind, kind, locked, std::move(clips)};
}

}  // namespace

TEST(SnapSpan, CandidateOrderAndTies) {
  // Lane 0: a [100, 150) with a beat at 130; lane 1: b [300, 400).
  auto a = clip("a", 100, 50);
  a.beats = {130};
  const std::vector<TrackRow> tracks{track("v1", kVideo, {a}), track("v2", kVideo, {clip("b", 300, 100)})};
  struct Case {
    const char* name;
    std::int32_t start, length, threshold, playhead;
    std::string skip_track, skip_clip;
    SpanSnap want;
  } cases[] = {
      {"off at 0", 103, 10, 0, 0, "", "", {103, 103, false}},
      {"off when negative", 103, 10, -5, 0, "", "", {103, 103, false}},
      {"start to clip start", 103, 10, 5, 999, "", "", {100, 100, true}},
      {"end to clip start", 85, 10, 5, 999, "", "", {100, 90, true}},
      {"tick 0 first", 3, 10, 5, 0, "", "", {0, 0, true}},
      {"playhead before clips", 96, 0, 5, 98, "", "", {98, 98, true}},
      // Both the clip start 100 and the playhead 104 are 2 away: the playhead
      // is met first.
      {"tie: earlier candidate wins", 102, 0, 5, 104, "", "", {104, 104, true}},
      {"beat", 128, 0, 3, 999, "", "", {130, 130, true}},
      {"skipped clip", 103, 0, 5, 999, "v1", "a", {103, 103, false}},
      // Start test before end test for one candidate: start 300 - 0, end 300 + 0.
      {"start before end, zero length", 299, 0, 5, 999, "", "", {300, 300, true}},
      {"only a strictly closer one replaces", 148, 4, 2, 999, "", "", {150, 150, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(snap_span(tracks, c.skip_track, c.skip_clip, c.start, c.length, c.threshold, c.playhead), c.want)
        << c.name;
  }
}

TEST(SpanIsFree, HalfOpenSpans) {
  const std::vector<ClipRow> clips{clip("a", 100, 50), clip("b", 200, 10)};
  EXPECT_TRUE(span_is_free(clips, 150, 50, std::nullopt));   // touches both
  EXPECT_FALSE(span_is_free(clips, 149, 2, std::nullopt));
  EXPECT_TRUE(span_is_free(clips, 120, 10, std::string("a")));
  EXPECT_FALSE(span_is_free(clips, 120, 90, std::string("a")));
}

TEST(ClipBounds, NeighboursAndRoom) {
  auto c = clip("c", 100, 50);
  c.head_room = -5;
  c.tail_room = 30;
  const std::vector<TrackRow> tracks{track("v", kVideo, {clip("a", 0, 60), c, clip("b", 180, 10)})};
  EXPECT_EQ(clip_bounds(tracks, "v", "c"), (ClipBounds{100, 50, 0, 30, 60, 180}));
  EXPECT_EQ(clip_bounds(tracks, "v", "b")->next_start, kNoNext);
  EXPECT_FALSE(clip_bounds(tracks, "v", "zz"));
  EXPECT_FALSE(clip_bounds(tracks, "nope", "c"));
}

TEST(MagneticInsert, Slots) {
  // Packed track: a [0,100) b [100,150) c [150,250).
  const std::vector<ClipRow> clips{clip("a", 0, 100), clip("b", 100, 50), clip("c", 150, 100)};
  struct Case {
    const char* name;
    std::optional<std::string> excluded;
    std::int32_t proposed;
    MagneticInsert want;
  } cases[] = {
      {"new clip before everything", std::nullopt, 10, {0, 0, false}},
      {"new clip past a's middle", std::nullopt, 60, {100, 100, false}},
      {"new clip at the end", std::nullopt, 240, {250, 250, false}},
      {"b dropped back in its own slot", "b", 90, {100, 100, true}},
      // b moved after c: c moves up by 50, so b lands at 200 where c ended.
      {"b moved to the end", "b", 230, {250, 200, false}},
      {"c moved to the front", "c", 0, {0, 0, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(magnetic_insert(clips, c.excluded, c.proposed), c.want) << c.name;
  EXPECT_EQ(magnetic_insert({clip("only", 40, 10)}, std::string("only"), 500), (MagneticInsert{40, 0, true}));
  EXPECT_EQ(magnetic_insert({}, std::nullopt, 500), (MagneticInsert{0, 0, false}));
}

TEST(ResolveMove, LanesKindsLocksAndSnapping) {
  TimelineRecord tl;
  tl.tracks = {track("t", kText, {clip("x", 0, 30)}), track("v1", kVideo, {clip("a", 0, 100), clip("b", 200, 50)}),
               track("v2", kVideo, {clip("c", 300, 100)}), track("lk", kVideo, {}, /*locked=*/true),
               track("au", kAudio, {clip("s", 0, 40)})};
  // Main track is lane 3 (last video), which is locked.
  struct Case {
    const char* name;
    std::string track, clip;
    std::int32_t delta, lane, threshold;
    bool magnet;
    ClipMoveResult want;
  } cases[] = {
      {"missing clip", "v1", "zz", 0, 1, 5, false, {}},
      {"unchanged in place", "v1", "b", 0, 1, 5, false, {"v1", 0, 50, 200, 0, 1, false, false, false, true, true}},
      {"snap end to c's start on lane 2", "v1", "b", 48, 2, 5, false,
       {"v2", 0, 50, 250, 300, 2, true, false, false, false, true}},
      {"below zero clamps, onto a", "v1", "b", -500, 1, 0, false, {"", 0, 50, 0, 0, 1, false, false, true, false, true}},
      {"occupied: new lane", "v1", "b", 100, 2, 0, false, {"", 0, 50, 300, 0, 2, false, false, true, false, true}},
      {"wrong kind: a new track over it", "v1", "b", 0, 0, 0, false,
       {"", 0, 50, 200, 0, 0, false, false, true, false, true}},
      // A new picture track goes no lower than just above the main track.
      {"an audio lane: a new track above the main track", "v1", "b", 0, 4, 0, false,
       {"", 0, 50, 200, 0, 3, false, false, true, false, true}},
      {"locked", "v1", "b", 0, 3, 0, false, {"", 0, 50, 200, 0, 3, false, false, true, false, true}},
      {"beyond the last lane: above the main track", "v1", "b", 0, 9, 0, false,
       {"", 0, 50, 200, 0, 3, false, false, true, false, true}},
      {"negative lane", "v1", "b", 0, -3, 0, false, {"", 0, 50, 200, 0, 0, false, false, true, false, true}},
      {"an audio clip above the top lane: below the other rows", "au", "s", 0, -1, 0, false,
       {"", 0, 40, 0, 0, 4, false, false, true, false, true}},
      {"an audio clip onto a video lane: below the other rows", "au", "s", 10, 1, 0, false,
       {"", 0, 40, 10, 0, 4, false, false, true, false, true}},
      {"an audio clip below the last lane", "au", "s", 10, 7, 0, false,
       {"", 0, 40, 10, 0, 5, false, false, true, false, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_move(tl, c.track, c.clip, c.delta, c.lane, 999, c.threshold, c.magnet), c.want) << c.name;
  }
}

TEST(ResolveMove, SnapsOnlyWhereTheClipFits) {
  TimelineRecord tl;
  tl.tracks = {track("v", kVideo, {clip("a", 0, 100), clip("m", 104, 30)})};
  // Raw [136, 236): its start snaps to m's end at 134, which is free.
  auto r = resolve_move(tl, "v", "a", 136, 0, 999, 5, false);
  EXPECT_EQ(r.start, 134);
  EXPECT_TRUE(r.snapped);
  EXPECT_EQ(r.snap_target, 134);
  // Raw [106, 206) overlaps m, and so does the snapped start 104: a new lane.
  r = resolve_move(tl, "v", "a", 106, 0, 999, 5, false);
  EXPECT_TRUE(r.new_track);
  EXPECT_EQ(r.track_id, "");
  EXPECT_EQ(r.start, 104);
  // Its own old start is no candidate: m dragged by -3 snaps to a's end.
  r = resolve_move(tl, "v", "m", -3, 0, 999, 5, false);
  EXPECT_EQ(r.start, 100);
  EXPECT_FALSE(r.unchanged);
}

TEST(ResolveMove, MagneticInsertIntoTheMainTrack) {
  TimelineRecord tl;
  tl.tracks = {track("v2", kVideo, {clip("o", 0, 40)}),
               track("main", kVideo, {clip("a", 0, 100), clip("b", 100, 50), clip("c", 150, 100)})};
  auto r = resolve_move(tl, "main", "b", -10, 1, 999, 5, true);
  EXPECT_TRUE(r.insert);
  EXPECT_TRUE(r.unchanged);  // back over its own slot
  EXPECT_EQ(r.track_id, "main");
  r = resolve_move(tl, "main", "b", 130, 1, 999, 5, true);
  EXPECT_EQ(r, (ClipMoveResult{"main", 250, 50, 200, 0, 1, false, true, false, false, true}));
  // From another track nothing is excluded.
  r = resolve_move(tl, "v2", "o", 60, 1, 999, 5, true);
  EXPECT_EQ(r, (ClipMoveResult{"main", 100, 40, 100, 0, 1, false, true, false, false, true}));
  // Magnet off: an ordinary move.
  EXPECT_FALSE(resolve_move(tl, "main", "b", 500, 1, 999, 5, false).insert);
}

// The sound of a linked pair dragged under the magnet lands where the engine
// puts it: as its picture on the main track goes in at a cut, by as much,
// and its ghost is not held for the clips the picture passes.
TEST(ResolveMove, TheSoundOfAPairLandsAsItsPictureGoesInAtACut) {
  TimelineRecord tl;
  // main: a [0,30) linked to s, b [30,60), c [60,90); A1: s [0,30).
  tl.tracks = {track("main", kVideo, {clip("a", 0, 30, "7"), clip("b", 30, 30), clip("c", 60, 30)}),
               track("a1", kAudio, {clip("s", 0, 30, "7")})};
  struct Case {
    const char* what;
    std::int64_t delta;
    bool magnet, linked;
    std::int64_t start;
    bool unchanged;
    std::int64_t sent;  // the start the window sends, from which the program lands it
  };
  for (const Case& c : {Case{"past b's middle: after b", 60, true, true, 30, false, 60},
                        // Sent all the same: the program says why it stays.
                        Case{"short of b's middle: its own place", 10, true, true, 0, false, 10},
                        Case{"without linkage: where dropped", 60, true, false, 60, false, -1},
                        Case{"without the magnet: where dropped", 60, false, true, 60, false, -1}}) {
    SCOPED_TRACE(c.what);
    const auto r = resolve_move(tl, "a1", "s", c.delta, 1, 999, 0, c.magnet, c.linked);
    EXPECT_EQ(r.track_id, "a1");
    EXPECT_EQ(r.start, c.start);
    EXPECT_EQ(r.unchanged, c.unchanged);
    EXPECT_EQ(r.sent, c.sent);
    if (c.magnet && c.linked) {
      EXPECT_FALSE(r.held);
    }
  }
}

TEST(ResolveTrim, LimitsSnapsAndLinkedClips) {
  TimelineRecord tl;
  auto a = clip("a", 100, 50, "L");
  a.head_room = 20;
  a.tail_room = 40;
  auto a2 = clip("a2", 110, 40, "L");
  a2.head_room = 5;
  tl.tracks = {track("v", kVideo, {clip("p", 0, 90), a, clip("n", 170, 30)}), track("au", kAudio, {a2}),
               track("v0", kVideo, {clip("q", 0, 10)})};
  struct Case {
    const char* name;
    bool start_edge;
    std::int32_t delta, threshold;
    bool linked;
    std::int32_t want_start, want_duration;
    bool snapped;
  } cases[] = {
      {"start edge stops at head room / neighbour", true, -50, 0, false, 90, 60, false},
      {"start edge shorter than 1 stops at 1", true, 80, 0, false, 149, 1, false},
      {"end edge stops at the next clip", false, 100, 0, false, 100, 70, false},
      {"end edge shorter than 1 stops at 1", false, -80, 0, false, 100, 1, false},
      {"linked partner limits the start edge", true, -50, 0, true, 95, 55, false},
      {"snap to the playhead", false, 8, 5, false, 100, 60, true},
      // Snaps to n's start 170 (distance 2) but the clamp keeps it there: fine.
      {"snap to the neighbour's start", false, 18, 5, false, 100, 70, true},
  };
  for (const auto& c : cases) {
    const auto r = resolve_trim(tl, "v", "a", c.start_edge, c.delta, 160, c.threshold, c.linked, false);
    EXPECT_TRUE(r.valid) << c.name;
    EXPECT_EQ(r.start, c.want_start) << c.name;
    EXPECT_EQ(r.duration, c.want_duration) << c.name;
    EXPECT_EQ(r.snapped, c.snapped) << c.name;
  }
  const auto r = resolve_trim(tl, "v", "a", true, -50, 0, 0, true, false);
  ASSERT_EQ(r.linked.size(), 1u);
  EXPECT_EQ(r.linked[0], (GhostRow{0xff000001u, 45, 1, 105}));
  EXPECT_FALSE(resolve_trim(tl, "v", "zz", true, 1, 0, 0, false, false).valid);

  // A partner on a locked track: no trim of the group, either edge; the trim
  // as the pointer asks for it, within the clip's own room and unsnapped, is
  // kept for the program to refuse with its reason. Without linkage the clip
  // trims alone.
  tl.tracks[1].locked = true;
  struct Held {
    const char* name;
    bool start_edge;
    std::int32_t delta;
    std::int64_t want_start, want_duration;
    bool unchanged;
  } held[] = {
      {"start edge", true, -10, 90, 60, false},
      {"start edge past its head room", true, -50, 90, 60, false},
      {"end edge", false, 10, 100, 60, false},
      {"end edge past the next clip", false, 100, 100, 70, false},
      {"no move", false, 0, 100, 50, true},
  };
  for (const auto& c : held) {
    const auto r = resolve_trim(tl, "v", "a", c.start_edge, c.delta, 105, 5, true, false);
    EXPECT_FALSE(r.valid) << c.name;
    EXPECT_TRUE(r.locked) << c.name;
    EXPECT_TRUE(r.linked.empty()) << c.name;
    EXPECT_EQ(r.start, c.want_start) << c.name;
    EXPECT_EQ(r.duration, c.want_duration) << c.name;
    EXPECT_EQ(r.unchanged, c.unchanged) << c.name;
    EXPECT_FALSE(r.snapped) << c.name;
  }
  const auto alone = resolve_trim(tl, "v", "a", false, 10, 0, 0, false, false);
  EXPECT_TRUE(alone.valid);
  EXPECT_FALSE(alone.locked);
}

TEST(ResolveTrim, MagnetOnTheMainTrackIgnoresNeighbours) {
  TimelineRecord tl;
  auto a = clip("a", 100, 50);
  a.head_room = 20;
  a.tail_room = 40;
  tl.tracks = {track("main", kVideo, {clip("p", 0, 100), a, clip("n", 150, 30)})};
  auto r = resolve_trim(tl, "main", "a", false, 100, 0, 0, false, true);
  EXPECT_EQ(r.duration, 90);  // tail room only
  r = resolve_trim(tl, "main", "a", true, -100, 0, 0, false, true);
  EXPECT_EQ(r.start, 80);  // head room only
}

// Pictures 1..3 on the main track, each linked to its sound on A1 below,
// every clip with 30 ticks of media either side. Under the magnet a trim that
// reaches the main track ripples both tracks, so only media bounds an edge
// pulled outwards; elsewhere the neighbours do, and the edge that finds no
// room says why.
TEST(ResolveTrim, PairsUnderTheMagnetAndTheLink) {
  struct Case {
    const char* name;
    const char* clip;
    bool start_edge;
    std::int32_t delta;
    bool magnet, linked;
    bool j_cut = false;           // sound 5 starts 15 ticks before picture 2
    std::int64_t partner_tail = 30;  // the tail room of clip 2's partner
    std::int64_t want_start = 0, want_duration = 0;
    const char* blocked = "";
  } cases[] = {
      {"picture tail out", "p2", false, 12, true, true, false, 30, 30, 42},
      {"picture tail out, link off", "p2", false, 12, true, false, false, 30, 30, 42},
      {"picture tail out, magnet off", "p2", false, 12, false, true, false, 30, 30, 30,
       "the clip after it leaves no room"},
      {"picture tail out, both off", "p2", false, 12, false, false, false, 30, 30, 30,
       "the clip after it leaves no room"},
      {"picture tail out, partner's media short", "p2", false, 12, true, true, false, 5, 30, 35},
      {"picture tail out, partner's media ends", "p2", false, 12, true, true, false, 0, 30, 30,
       "its linked clip's media has no later frames"},
      {"picture head out", "p2", true, -12, true, true, false, 30, 18, 42},
      {"picture head out, link off", "p2", true, -12, true, false, false, 30, 18, 42},
      {"picture head out, magnet off", "p2", true, -12, false, true, false, 30, 30, 30,
       "the clip before it leaves no room"},
      // A rippling head trim of a clip alone keeps its start and grows its
      // source, so its edge passes the timeline's start; one of a pair is
      // held there, as the program holds the edges it leaves alone.
      {"first picture head out", "p1", true, -12, true, true, false, 30, 0, 30, "the timeline starts there"},
      {"first picture head out, link off", "p1", true, -12, true, false, false, 30, -12, 42},
      {"first picture head out past its media, link off", "p1", true, -40, true, false, false, 30, -30, 60,
       ""},
      {"first picture head out, both off", "p1", true, -12, false, false, false, 30, 0, 30,
       "the timeline starts there"},
      {"picture tail in", "p2", false, -12, true, true, false, 30, 30, 18},
      {"picture head in, magnet off", "p2", true, 12, false, true, false, 30, 42, 18},
      {"sound tail out", "s5", false, 12, true, true, false, 30, 30, 42},
      {"sound head out", "s5", true, -12, true, true, false, 30, 18, 42},
      {"sound tail out, link off", "s5", false, 12, true, false, false, 30, 30, 30,
       "the clip after it leaves no room"},
      {"sound tail out, magnet off", "s5", false, 12, false, true, false, 30, 30, 30,
       "the clip after it leaves no room"},
      {"J-cut sound head out", "s5", true, -10, true, true, true, 30, 5, 55},
      {"J-cut sound head out, link off", "s5", true, -10, true, false, true, 30, 15, 45,
       "the clip before it leaves no room"},
      {"J-cut sound head out, magnet off", "s5", true, -10, false, true, true, 30, 15, 45,
       "the clip before it leaves no room"},
      {"J-cut picture head out, magnet off", "p2", true, -10, false, true, true, 30, 30, 30,
       "the clip before it leaves no room"},
      {"J-cut picture head out", "p2", true, -10, true, true, true, 30, 20, 40},
  };
  for (const auto& c : cases) {
    auto room = [](ClipRow r) {
      r.head_room = 30;
      r.tail_room = 30;
      return r;
    };
    ClipRow s4 = room(clip("s4", 0, 30, "L1"));
    ClipRow s5 = room(clip("s5", 30, 30, "L2"));
    if (c.j_cut) {
      s4.duration = 15;
      s5.start = 15;
      s5.duration = 45;
      s5.head_room = 15;
    }
    s5.tail_room = c.partner_tail;
    TimelineRecord tl;
    tl.tracks = {track("v1", kVideo, {room(clip("p1", 0, 30, "L1")), room(clip("p2", 30, 30, "L2")), room(clip("p3", 60, 30, "L3"))}),
                 track("a1", kAudio, {s4, s5, room(clip("s6", 60, 30, "L3"))})};
    const bool picture = c.clip[0] == 'p';
    const auto r = resolve_trim(tl, picture ? "v1" : "a1", c.clip, c.start_edge, c.delta, 999, 0, c.linked, c.magnet);
    EXPECT_TRUE(r.valid) << c.name;
    EXPECT_EQ(r.start, c.want_start) << c.name;
    EXPECT_EQ(r.duration, c.want_duration) << c.name;
    EXPECT_EQ(r.blocked, c.blocked) << c.name;
    EXPECT_EQ(r.linked.size(), c.linked ? 1u : 0u) << c.name;
    // A head trim that ripples keeps the clip's place and moves what
    // follows: its ghost, and its partner's, stay where they start.
    const bool ripples = c.magnet && (picture || c.linked);
    const std::int64_t own_start = c.clip == std::string("p1") ? 0 : c.clip == std::string("s5") && c.j_cut ? 15 : 30;
    EXPECT_EQ(r.ghost_start, c.start_edge && ripples ? own_start : r.start) << c.name;
    if (c.start_edge && ripples && !r.linked.empty()) {
      const std::int64_t partner_start = !picture ? 30 : c.clip == std::string("p1") ? 0 : c.j_cut ? 15 : 30;
      EXPECT_EQ(r.linked.front().start, partner_start) << c.name;
    }
  }
}

TEST(ResolveTrim, CrossingLimitsLeaveTheEdgeWhereItIs) {
  // A zero-length row without head room: the start edge may go no earlier
  // than 0 ticks and no later than -1 tick. The edge stays put.
  TimelineRecord tl;
  auto z = clip("z", 100, 0);
  z.head_room = 0;
  tl.tracks = {track("w", kVideo, {z})};
  for (std::int32_t delta : {-30, 0, 30}) {
    const auto r = resolve_trim(tl, "w", "z", true, delta, 0, 0, false, false);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.start, 100);
    EXPECT_EQ(r.duration, 0);
    EXPECT_TRUE(r.unchanged);
    EXPECT_FALSE(r.snapped);
  }
}

TEST(ResolveGroupMove, PlacementsInOrder) {
  TimelineRecord tl;
  tl.tracks = {track("v1", kVideo, {clip("a", 100, 50), clip("b", 300, 50)}),
               track("v2", kVideo, {clip("c", 120, 20), clip("d", 400, 10)}), track("au", kAudio, {clip("s", 0, 10)})};
  const std::vector<std::string> sel{"a", "c"};
  // Move down one lane: c would land on lane 2 (audio) -> lane delta 0.
  auto r = resolve_group_move(tl, sel, "v1", "a", 10, 1, 0, 0);
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.lane_offset, 0);
  EXPECT_EQ(r.delta, 10);
  ASSERT_EQ(r.moves.size(), 2u);
  EXPECT_EQ(r.moves[0], (MoveRow{"a", "v1", 110}));
  EXPECT_EQ(r.moves[1], (MoveRow{"c", "v2", 130}));
  // Below zero is limited so the earliest clip starts at 0.
  r = resolve_group_move(tl, sel, "v1", "a", -500, 0, 0, 0);
  EXPECT_EQ(r.delta, -100);
  // Snap the anchor's end to b's start 300 (threshold 5): delta 148 -> 150.
  r = resolve_group_move(tl, sel, "v1", "a", 148, 0, 0, 5);
  EXPECT_TRUE(r.snapped);
  EXPECT_EQ(r.snap_target, 300);
  EXPECT_EQ(r.delta, 150);
  // Threshold 0: plain delta.
  r = resolve_group_move(tl, sel, "v1", "a", 148, 0, 0, 0);
  EXPECT_FALSE(r.snapped);
  EXPECT_EQ(r.delta, 148);
  // Collides with b on lane 0 whatever the lanes: invalid.
  r = resolve_group_move(tl, sel, "v1", "a", 200, 0, 0, 0);
  EXPECT_FALSE(r.valid);
  EXPECT_TRUE(r.unchanged);
  // Anchor not selected.
  EXPECT_FALSE(resolve_group_move(tl, sel, "v1", "b", 0, 0, 0, 0).valid);
  // Unchanged when nothing moves.
  EXPECT_TRUE(resolve_group_move(tl, sel, "v1", "a", 0, 0, 0, 0).unchanged);
}

// A selected clip on a locked track holds the group: nothing lands, and the
// move as the pointer asks for it, each clip on its own track, is kept for
// the program to refuse with its reason. A group that cannot land for any
// other reason keeps nothing.
TEST(ResolveGroupMove, ALockedClipHoldsTheGroup) {
  TimelineRecord tl;
  tl.tracks = {track("v1", kVideo, {clip("a", 100, 50, "L"), clip("b", 300, 50)}),
               track("au", kAudio, {clip("s", 100, 50, "L")}, /*locked=*/true)};
  auto r = resolve_group_move(tl, {"s", "a"}, "v1", "a", 20, 0, 95, 10);
  EXPECT_FALSE(r.valid);
  EXPECT_TRUE(r.locked);
  EXPECT_TRUE(r.ghosts.empty());
  EXPECT_EQ(r.moves, (std::vector<MoveRow>{{"a", "v1", 120}, {"s", "au", 120}}));
  EXPECT_FALSE(r.unchanged);
  EXPECT_FALSE(r.snapped);
  // Held before 0 as a landing would be.
  r = resolve_group_move(tl, {"a", "s"}, "v1", "a", -500, 0, 0, 0);
  EXPECT_EQ(r.moves, (std::vector<MoveRow>{{"a", "v1", 0}, {"s", "au", 0}}));
  EXPECT_TRUE(resolve_group_move(tl, {"a", "s"}, "v1", "a", 0, 0, 0, 0).unchanged);

  tl.tracks[1].locked = false;
  tl.tracks[0].clips.push_back(clip("c", 200, 50));
  r = resolve_group_move(tl, {"a", "s"}, "v1", "a", 120, 0, 0, 0);
  EXPECT_FALSE(r.valid) << "a lands on c";
  EXPECT_EQ(r, GroupMoveResult{});
}

TEST(ResolveGroupMove, MixedKindsOnlyMoveInTime) {
  TimelineRecord tl;
  tl.tracks = {track("v1", kVideo, {clip("a", 100, 50)}), track("au", kAudio, {clip("s", 100, 50)}),
               track("v2", kVideo, {}), track("au2", kAudio, {})};
  auto r = resolve_group_move(tl, {"a", "s"}, "v1", "a", 5, 2, 0, 0);
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.lane_offset, 0);
  // Same kind: lanes follow the pointer.
  r = resolve_group_move(tl, {"a"}, "v1", "a", 5, 2, 0, 0);
  EXPECT_EQ(r.lane_offset, 2);
  EXPECT_EQ(r.ghosts[0], (GhostRow{0xff000000u, 50, 2, 105}));
}

// The landing the preview shows is where the worker puts the item: on a lane
// of its kind in the first gap that holds it, else on a new track at the row.
TEST(ResolveDrop, KindsLanesAndMagnet) {
  TimelineRecord tl;
  tl.tracks = {track("t", kText, {clip("x", 40, 20)}), track("lk", kVideo, {}, true),
               track("main", kVideo, {clip("a", 0, 100), clip("b", 100, 100)})};
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::int32_t start, lane;
    bool magnet;
    DropResult want;
  } cases[] = {
      {"text onto the text lane, after the clip it would overlap", kText, 50, 0, false, {"t", 0, 60, 0, 0, false, false}},
      {"a landing moved off its snap is not snapped", kText, 38, 0, false, {"t", 0, 60, 0, 0, false, false}},
      {"text onto the main lane: a new track there", kText, 50, 2, true, {"", 0, 50, 0, 2, false, false}},
      {"sticker onto the text lane: a new track there", kSticker, 300, 0, false, {"", 0, 300, 0, 0, false, false}},
      {"locked lane", kVideo, 50, 1, false, {"", 0, 50, 0, 1, false, false}},
      {"below the last lane: a new track just above the main track", kVideo, 198, 9, false,
       {"", 0, 200, 200, 2, true, false}},
      {"above the first lane: a new track at the top", kText, 300, -2, false, {"", 0, 300, 0, 0, false, false}},
      {"negative start on a full span lands after it", kVideo, -40, 2, false, {"main", 0, 200, 0, 2, false, false}},
      {"magnetic insert on the main track", kVideo, 60, 2, true, {"main", 100, 100, 0, 2, false, true}},
      {"no magnetic insert for text", kText, 60, 0, true, {"t", 0, 60, 60, 0, true, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_drop(tl, c.kind, 30, c.start, c.lane, 999, 5, c.magnet), c.want) << c.name;
  }
}

// A new track is drawn where the project will keep it: audio rows stay below
// every other kind, and a picture track asked for below the main track (the
// lowest picture row) goes just above it.
TEST(NewTrackRow, AudioRowsStayBelowTheOthers) {
  const std::vector<TrackRow> v1_a1{track("v1", kVideo, {}), track("a1", kAudio, {})};
  const std::vector<TrackRow> two_two{track("v2", kVideo, {}), track("v1", kVideo, {}), track("a1", kAudio, {}),
                                      track("a2", kAudio, {})};
  const std::vector<TrackRow> only_audio{track("a1", kAudio, {}), track("a2", kAudio, {})};
  const std::vector<TrackRow> no_audio{track("t", kText, {}), track("v1", kVideo, {})};
  struct Case {
    const char* name;
    const std::vector<TrackRow>* tracks;
    std::uint8_t kind;
    std::int64_t lane;
    std::int32_t want;
  } cases[] = {
      {"audio over V1", &v1_a1, kAudio, 0, 1},
      {"audio between V1 and A1", &v1_a1, kAudio, 1, 1},
      {"audio below A1", &v1_a1, kAudio, 2, 2},
      {"video below the last lane", &v1_a1, kVideo, 2, 0},
      {"video between V1 and A1", &v1_a1, kVideo, 1, 0},
      {"text below the last lane", &v1_a1, kText, 2, 1},
      {"text above the top", &v1_a1, kText, 0, 0},
      {"audio above the top of V, V, A, A", &two_two, kAudio, -1, 2},
      {"audio between the audio rows", &two_two, kAudio, 3, 3},
      {"video far below the last lane", &two_two, kVideo, 40, 1},
      {"video between the video rows", &two_two, kVideo, 1, 1},
      {"a sticker over only audio rows", &only_audio, kSticker, 1, 0},
      {"audio under only audio rows", &only_audio, kAudio, 0, 0},
      {"audio with no audio rows", &no_audio, kAudio, 0, 2},
      {"video with no audio rows", &no_audio, kVideo, 9, 1},
      {"an empty timeline", nullptr, kAudio, 3, 0},
  };
  const std::vector<TrackRow> none;
  for (const auto& c : cases) {
    EXPECT_EQ(new_track_row(c.tracks ? *c.tracks : none, c.kind, c.lane), c.want) << c.name;
  }
}

TEST(ResolveDrop, ANewTrackIsShownOnItsSideOfTheAudioRows) {
  TimelineRecord tl;
  tl.tracks = {track("v1", kVideo, {clip("a", 0, 100)}), track("a1", kAudio, {clip("s", 0, 100)})};
  // Audio over V1: made below it, not above.
  EXPECT_EQ(resolve_drop(tl, kAudio, 30, 200, 0, 999, 0, true), (DropResult{"", 0, 200, 0, 1, false, false}));
  // A text preset below the last lane: made above the audio row.
  EXPECT_EQ(resolve_drop(tl, kText, 30, 200, 2, 999, 0, true), (DropResult{"", 0, 200, 0, 1, false, false}));
  // Video media over A1: above V1, which stays the main track.
  EXPECT_EQ(resolve_drop(tl, kVideo, 30, 200, 1, 999, 0, true), (DropResult{"", 0, 200, 0, 0, false, false}));
}

TEST(SelectionGhosts, SortedByLaneThenStart) {
  TimelineRecord tl;
  tl.tracks = {track("v1", kVideo, {clip("b", 300, 5), clip("a", 100, 5)}), track("v2", kVideo, {clip("c", 0, 5)})};
  const auto g = selection_ghosts(tl, {"c", "b", "a"});
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].start, 100);
  EXPECT_EQ(g[1].start, 300);
  EXPECT_EQ(g[2].lane, 1);
}

// A linked clip's drag is held (its ghost drawn red) exactly where the
// program would refuse the drop for a partner it brings along, the partners
// of the clips a magnetic insert shifts included.
TEST(ResolveMove, HeldWhereALinkedPartnerCannotLand) {
  // Lane 0 a free video track, lane 1 the main track, lane 2 A1.
  const auto layout = [](std::vector<ClipRow> sound, bool a1_locked = false) {
    TimelineRecord tl;
    tl.tracks = {track("v2", kVideo, {clip("x", 100, 30, "K")}),
                 track("main", kVideo, {clip("a", 0, 30, "L"), clip("b", 30, 30, "M"), clip("c", 60, 30)}),
                 track("a1", kAudio, std::move(sound), a1_locked)};
    return tl;
  };
  struct Case {
    const char* name;
    TimelineRecord tl;
    std::string track, clip;
    std::int64_t delta;
    std::int32_t lane;
    bool magnet;
    std::int64_t start;
    bool held;
  } cases[] = {
      {"its sound under it, dragged past the next clip", layout({clip("sa", 0, 30, "L")}), "main", "a", 50, 1, true,
       30, false},
      {"the next clip's sound moves back as its picture does", layout({clip("sa", 0, 30, "L"), clip("sb", 30, 30, "M")}),
       "main", "a", 50, 1, true, 30, false},
      {"its sound would run into a sound that stays", layout({clip("sa", 0, 30, "L"), clip("s", 35, 15)}), "main",
       "a", 50, 1, true, 30, true},
      {"its sound on a locked A1", layout({clip("sa", 0, 30, "L")}, true), "main", "a", 50, 1, true, 30, true},
      {"the next clip's sound running on past it would overlap it",
       layout({clip("sa", 0, 30, "L"), clip("sb", 30, 35, "M")}), "main", "a", 50, 1, true, 30, true},
      {"without the magnet its sound would start before 0", layout({clip("sx", 20, 30, "K")}), "v2", "x", -90, 0,
       false, 10, true},
      {"without the magnet onto a free stretch", layout({clip("sx", 100, 30, "K")}), "v2", "x", 50, 0, false, 150,
       false},
      {"a locked A1 holding no partner of what moves", layout({clip("s", 0, 200)}, true), "main", "c", -30, 1, true,
       30, false},
      {"a J cut's leading sound taken to the start, its lead cut there", layout({clip("sb", 20, 40, "M")}), "main",
       "b", -30, 1, true, 0, false},
      {"a J cut's leading sound taken onto a sound past its picture's start",
       layout({clip("s", 0, 5), clip("sb", 20, 40, "M")}), "main", "b", -30, 1, true, 0, true},
      {"put in before a clip whose sound would then run into another",
       layout({clip("sa", 0, 30, "L"), clip("s", 35, 15)}), "main", "c", -60, 1, true, 0, true},
  };
  for (auto& c : cases) {
    const auto r = resolve_move(c.tl, c.track, c.clip, c.delta, c.lane, 999, 0, c.magnet);
    EXPECT_EQ(r.start, c.start) << c.name;
    EXPECT_EQ(r.held, c.held) << c.name;
  }
}
