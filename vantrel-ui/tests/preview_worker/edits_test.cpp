// The structure edits: ids, drops and lanes, moves, trims, deletes, the
// magnet, clipboard, duplicate, split and unlink.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <map>

#include "vantrel_common/log.hpp"
#include "worker_fixture.hpp"

namespace pw = vantrel_ui::preview_worker;
namespace vm = vantrel_models;
using C = pw::WorkerCommand;
using pw::testing::WorkerFixture;
using vantrel_common::log::Capture;

TEST(WorkerIds, DecimalTextWithAnOptionalPlus) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> want;
  } cases[] = {{"42", 42},   {"+42", 42},        {"042", 42},       {"-42", std::nullopt},
               {" 42", std::nullopt}, {"4 2", std::nullopt}, {"+", std::nullopt}, {"", std::nullopt},
               {"18446744073709551615", 18446744073709551615ull}, {"18446744073709551616", std::nullopt},
               {"123456789012345678901", std::nullopt}, {"12a", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(pw::parse_id_value(c.text), c.want) << c.text;
}

// Frame requests and live transforms are taken by the loop's drains; one that
// reaches the dispatcher all the same is logged and refused in every build.
TEST(WorkerDispatch, DrainedCommandsThatReachTheDispatcherAreLoggedAndRefused) {
  WorkerFixture f;
  const auto clip = f.solid(f.track(vm::TrackKind::Video), 0, 30);
  pw::ClipTransform moved;
  moved.position_x = 0.25f;
  Capture cap;
  pw::dispatch(f.w, C::RequestFrame{10});
  pw::dispatch(f.w, C::PreviewTransform{WorkerFixture::id(clip), moved, 10});
  EXPECT_TRUE(cap.contains("internal error: entered unreachable code: frames are handled by the drain below"));
  EXPECT_TRUE(cap.contains("internal error: entered unreachable code: overrides are handled by the drain below"));
  EXPECT_TRUE(f.port->snapshot().frames.empty());
  EXPECT_FALSE(f.engine.transform_override().has_value());
  EXPECT_EQ(f.published(), 0u);
}

TEST(WorkerDrops, EmptySpaceCreatesANumberedLaneAndOneUndoRemovesBoth) {
  WorkerFixture f;
  f.track(vm::TrackKind::Video, "V1");
  const auto media = f.media(5);
  pw::dispatch(f.w, C::DropMedia{WorkerFixture::id(media), "", -20, 0, false});
  const auto& tl = f.project().timeline;
  ASSERT_EQ(tl.order.size(), 2u);
  const vm::Track* lane = tl.track(tl.order.back());
  EXPECT_EQ(lane->name, "V2");
  ASSERT_EQ(lane->clips.size(), 1u);
  EXPECT_EQ(lane->sorted_clips()[0]->timeline.start.value, 0);  // a negative start lands at 0
  EXPECT_EQ(lane->sorted_clips()[0]->timeline.duration.value, 150);
  EXPECT_EQ(f.published(), 1u);
  ASSERT_TRUE(f.engine.undo());
  EXPECT_EQ(f.project().timeline.order.size(), 1u);
}

TEST(WorkerDrops, FirstFitOnTheDroppedLaneAndLanesOfTheRightKind) {
  WorkerFixture f;
  const auto v = f.track(vm::TrackKind::Video);
  const auto media = f.media(5);
  f.solid(v, 0, 90);    // [0 s, 3 s)
  f.solid(v, 120, 180);  // [4 s, 10 s)
  pw::dispatch(f.w, C::DropMedia{WorkerFixture::id(media), WorkerFixture::id(v), 60, 0, false});
  ASSERT_EQ(f.project().timeline.track(v)->clips.size(), 3u);
  EXPECT_EQ(f.project().timeline.track(v)->sorted_clips()[2]->timeline.start.value, 300);

  // audio-only media with insert set onto a Video lane: a new Audio lane, nothing rippled
  const auto sound = f.media(2, 0, true, "s.wav");
  pw::dispatch(f.w, C::DropMedia{WorkerFixture::id(sound), WorkerFixture::id(v), 0, 0, true});
  const vm::Track* audio = f.project().timeline.track(f.project().timeline.order.front());
  EXPECT_EQ(audio->kind, vm::TrackKind::Audio);
  EXPECT_EQ(audio->name, "A1");
  EXPECT_EQ(f.project().timeline.track(v)->sorted_clips()[0]->timeline.start.value, 0);

  // text onto a Video lane: a new Text lane; a zero length gives one tick
  pw::dispatch(f.w, C::DropGenerator{vm::Generator::Text{"hi", {}}, WorkerFixture::id(v), 10, 0, 0});
  bool found = false;
  for (auto id : f.project().timeline.order) {
    const vm::Track* t = f.project().timeline.track(id);
    if (t->kind == vm::TrackKind::Text) {
      found = true;
      EXPECT_EQ(t->name, "T1");
      EXPECT_EQ(t->sorted_clips()[0]->timeline.duration.value, 1);
    }
  }
  EXPECT_TRUE(found);
}

TEST(WorkerDrops, RefusedDropsPublishNothing) {
  WorkerFixture f;
  Capture cap;
  pw::dispatch(f.w, C::DropMedia{"x1", "", 0, 0, false});
  pw::dispatch(f.w, C::DropMedia{"987654", "", 0, 0, false});
  EXPECT_TRUE(cap.contains("drop ignored: unparsable media id"));
  EXPECT_TRUE(cap.contains("drop ignored: media not in pool"));
  EXPECT_EQ(f.published(), 0u);
}

TEST(WorkerLanes, LanePositionCountsFromTheEndOfTheOrder) {
  struct Case {
    std::int64_t lane_pos;
    std::size_t index;
  // Below the main lane (the first Video track) a picture lane goes just
  // above it instead, so that it keeps the magnet.
  } cases[] = {{0, 2}, {1, 1}, {2, 1}, {9, 1}, {-1, 2}};
  for (const auto& c : cases) {
    WorkerFixture f;
    f.track(vm::TrackKind::Video);
    f.track(vm::TrackKind::Video);
    auto made = pw::create_lane(f.engine, vm::TrackKind::Video, c.lane_pos);
    ASSERT_TRUE(made);
    const auto& order = f.project().timeline.order;
    EXPECT_EQ(std::find(order.begin(), order.end(), made.value()) - order.begin(), c.index) << c.lane_pos;
    // Named by its place among the picture tracks (the other two are typed).
    EXPECT_EQ(f.project().timeline.track(made.value())->name, c.index == 2 ? "V3" : "V2") << c.lane_pos;
  }
}

TEST(WorkerMoves, TheMagnetClosesTheGapOnlyWhenAClipLeavesTheMainLane) {
  for (bool magnet : {true, false}) {
    WorkerFixture f;
    f.w.flags.magnet = magnet;
    const auto main = f.track(vm::TrackKind::Video);
    const auto other = f.track(vm::TrackKind::Video);
    const auto a = f.solid(main, 0, 30), b = f.solid(main, 30, 30), c = f.solid(main, 60, 30);
    f.solid(other, 0, 10);
    pw::dispatch(f.w, C::MoveClip{WorkerFixture::id(b), WorkerFixture::id(other), 0, 200, false});
    EXPECT_EQ(f.track_of(b), other);
    EXPECT_EQ(f.start(a), 0);
    EXPECT_EQ(f.start(c), magnet ? 30 : 60);
  }
}

TEST(WorkerMoves, PlainMoveToANewLaneIsOneUndoStepAndAnEmptiedLaneGoes) {
  WorkerFixture f;
  const auto main = f.track(vm::TrackKind::Video);
  const auto clip = f.solid(main, 0, 30);
  pw::dispatch(f.w, C::MoveClip{WorkerFixture::id(clip), "", 0, 45, false});
  ASSERT_EQ(f.project().timeline.order.size(), 1u);  // the emptied main lane was removed
  EXPECT_NE(f.track_of(clip), main);
  EXPECT_EQ(f.start(clip), 45);
  ASSERT_TRUE(f.engine.undo());
  EXPECT_EQ(f.track_of(clip), main);
  EXPECT_EQ(f.start(clip), 0);
  EXPECT_EQ(f.project().timeline.order.size(), 1u);
}

TEST(WorkerMoves, InsertMoveWithinALaneClosesTheHoleFirst) {
  WorkerFixture f;
  const auto lane = f.track(vm::TrackKind::Video);
  const auto a = f.solid(lane, 0, 30), b = f.solid(lane, 30, 30), c = f.solid(lane, 60, 30);
  // a leaves [0, 30); in the closed-up lane b is at 0 and c at 30; insert at 30
  pw::dispatch(f.w, C::MoveClip{WorkerFixture::id(a), WorkerFixture::id(lane), 0, 30, true});
  EXPECT_EQ(f.start(b), 0);
  EXPECT_EQ(f.start(a), 30);
  EXPECT_EQ(f.start(c), 60);
  ASSERT_TRUE(f.engine.undo());
  EXPECT_EQ(f.start(a), 0);
  EXPECT_EQ(f.start(c), 60);
}

TEST(WorkerMoves, GroupMoveSwapsNeighboursAndRollsBackWhollyOnAnOverlap) {
  WorkerFixture f;
  // Off the main lane, which the magnet keeps free of gaps.
  f.track(vm::TrackKind::Video, "V1");
  const auto lane = f.track(vm::TrackKind::Video);
  const auto a = f.solid(lane, 0, 30), b = f.solid(lane, 30, 30), outside = f.solid(lane, 100, 30);
  const auto l = WorkerFixture::id(lane);
  pw::dispatch(f.w, C::MoveClipGroup{{{WorkerFixture::id(a), l, 30}, {WorkerFixture::id(b), l, 0}}});
  EXPECT_EQ(f.start(a), 30);
  EXPECT_EQ(f.start(b), 0);
  pw::dispatch(f.w, C::MoveClipGroup{{{WorkerFixture::id(a), l, 200}, {WorkerFixture::id(b), l, 110}}});
  EXPECT_EQ(f.start(a), 30);  // b would overlap the clip outside the group
  EXPECT_EQ(f.start(b), 0);
  EXPECT_EQ(f.start(outside), 100);
}

TEST(WorkerTrims, LinkedRightEdgeTrimRipplesEveryLaneUnderTheMagnet) {
  WorkerFixture f;
  const auto audio = f.track(vm::TrackKind::Audio);
  const auto main = f.track(vm::TrackKind::Video);
  const auto m = f.media(10);
  const auto video = f.media_clip(main, m, 0, 150);
  const auto after = f.solid(main, 150, 30);
  const auto sound = f.media_clip(audio, m, 0, 150);
  const auto sound_after = f.media_clip(audio, m, 150, 30);
  f.link({video, sound});
  pw::dispatch(f.w, C::TrimClip{WorkerFixture::id(video), 0, 120});
  EXPECT_EQ(f.length(video), 120);
  EXPECT_EQ(f.length(sound), 120);
  EXPECT_EQ(f.start(after), 120);
  EXPECT_EQ(f.start(sound_after), 120);
  ASSERT_TRUE(f.engine.undo());
  EXPECT_EQ(f.length(sound), 150);
  EXPECT_EQ(f.start(sound_after), 150);
}

// A linked partner limits the trim of both clips: no partner starts before 0
// or loses its last tick, and the edge the trim leaves alone stays where it is
// on every clip (a left-edge drag near 0 never moves an end).
TEST(WorkerTrims, ALinkedPartnerLimitsTheTrimAndKeepsTheOtherEdge) {
  using Span = std::pair<std::int64_t, std::int64_t>;  // start, length
  struct Case {
    const char* name;
    Span clip, partner;
    bool linkage;
    Span trim;  // as sent: start, duration
    Span want_clip, want_partner;
  } cases[] = {
      {"left edge to 0, the partner 10 ticks from 0", {30, 60}, {10, 60}, true, {0, 90}, {20, 70}, {0, 70}},
      {"left edge out, the partner already at 0", {30, 60}, {0, 60}, true, {10, 80}, {30, 60}, {0, 60}},
      {"left edge in past the partner's length", {0, 90}, {0, 20}, true, {50, 40}, {19, 71}, {19, 1}},
      {"right edge in past the partner's length", {0, 90}, {0, 20}, true, {0, 10}, {0, 71}, {0, 1}},
      {"left edge within reach moves both starts", {30, 60}, {10, 60}, true, {25, 65}, {25, 65}, {5, 65}},
      {"without linkage the partner stays", {30, 60}, {10, 60}, false, {0, 90}, {0, 90}, {10, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    f.w.flags.magnet = false;
    f.w.flags.linkage = c.linkage;
    const auto a = f.track(vm::TrackKind::Video);
    const auto b = f.track(vm::TrackKind::Video);
    const auto m = f.media(10);
    const auto clip = f.media_clip(a, m, c.clip.first, c.clip.second, 60);
    const auto partner = f.media_clip(b, m, c.partner.first, c.partner.second, 60);
    f.link({clip, partner});
    pw::dispatch(f.w, C::TrimClip{WorkerFixture::id(clip), c.trim.first, c.trim.second});
    EXPECT_EQ((Span{f.start(clip), f.length(clip)}), c.want_clip);
    EXPECT_EQ((Span{f.start(partner), f.length(partner)}), c.want_partner);
  }
}

TEST(WorkerTrims, ZeroLengthAndNegativeStartAreClamped) {
  WorkerFixture f;
  f.w.flags.magnet = false;
  const auto lane = f.track(vm::TrackKind::Video);
  const auto c = f.media_clip(lane, f.media(10), 10, 30, 60);
  pw::dispatch(f.w, C::TrimClip{WorkerFixture::id(c), -5, 0});
  EXPECT_EQ(f.start(c), 0);
  EXPECT_EQ(f.length(c), 1);
}

// Under the magnet a head trim of the first clip of the main track keeps its
// start and grows its source, what follows moving right: the start the
// window sends lies before the timeline's, and is taken as sent.
TEST(WorkerTrims, ARipplingHeadTrimPastTheTimelinesStartGrowsTheSource) {
  WorkerFixture f;
  f.w.flags.magnet = true;
  f.w.flags.linkage = false;
  const auto main = f.track(vm::TrackKind::Video);
  const auto m = f.media(10);
  const auto a = f.media_clip(main, m, 0, 30, 60);
  const auto b = f.media_clip(main, m, 30, 30, 90);
  pw::dispatch(f.w, C::TrimClip{WorkerFixture::id(a), -20, 50});
  EXPECT_EQ(f.start(a), 0);
  EXPECT_EQ(f.length(a), 50);
  EXPECT_EQ(f.clip(a).content.media()->source.start.value, 40);
  EXPECT_EQ(f.start(b), 50);
}

TEST(WorkerDeletes, UnknownIdsRemoveNothingAndMainLaneHolesClose) {
  WorkerFixture f;
  const auto main = f.track(vm::TrackKind::Video);
  const auto a = f.solid(main, 0, 30), b = f.solid(main, 30, 30), c = f.solid(main, 60, 30), d = f.solid(main, 90, 30);
  pw::dispatch(f.w, C::DeleteClips{{WorkerFixture::id(a), "99999"}});
  EXPECT_NE(f.project().clip(a), nullptr);
  EXPECT_EQ(f.published(), 0u);
  pw::dispatch(f.w, C::DeleteClips{{WorkerFixture::id(a), WorkerFixture::id(c)}});
  EXPECT_EQ(f.start(b), 0);
  EXPECT_EQ(f.start(d), 30);
  // a clip listed twice: the second removal fails and everything is rolled back
  pw::dispatch(f.w, C::DeleteClips{{WorkerFixture::id(b), WorkerFixture::id(b)}});
  EXPECT_NE(f.project().clip(b), nullptr);
}

// A selection can hold a linked picture without its sound (chosen while
// linkage was off, or its sound's lane locked since): with linkage on, a
// deletion naming the picture takes the sound too, so the clips that close
// up behind it, and their sounds, keep their sync; the lane the sounds
// leave empty goes as well.
TEST(WorkerDeletes, WithLinkageAPictureNamedAloneTakesItsSoundAndItsEmptiedLane) {
  WorkerFixture f;
  ASSERT_TRUE(f.w.flags.linkage && f.w.flags.magnet);
  const auto audio = f.track(vm::TrackKind::Audio);
  const auto main = f.track(vm::TrackKind::Video);
  const auto m = f.media(20);
  const auto a = f.media_clip(main, m, 0, 60);
  const auto b = f.media_clip(main, m, 60, 90), b_sound = f.media_clip(audio, m, 60, 90);
  const auto c = f.media_clip(main, m, 150, 90), c_sound = f.media_clip(audio, m, 150, 90);
  f.link({b, b_sound});
  f.link({c, c_sound});
  pw::dispatch(f.w, C::DeleteClips{{WorkerFixture::id(b)}});
  EXPECT_EQ(f.project().clip(b), nullptr);
  EXPECT_EQ(f.project().clip(b_sound), nullptr);
  EXPECT_EQ(f.start(c), 60);
  EXPECT_EQ(f.start(c_sound), 60);
  pw::dispatch(f.w, C::DeleteClips{{WorkerFixture::id(c)}});
  EXPECT_EQ(f.project().clip(c_sound), nullptr);
  EXPECT_EQ(f.project().timeline.track(audio), nullptr) << "the emptied sound lane stayed";
  EXPECT_NE(f.project().clip(a), nullptr);
  // One undo brings back the picture, its sound and their lane.
  ASSERT_TRUE(f.engine.undo());
  EXPECT_EQ(f.start(c), 60);
  EXPECT_EQ(f.start(c_sound), 60);
}

// Link off, the pictures b and c deleted under the magnet: the later pairs'
// sounds land on b's and c's, which go aside together, still meeting, the
// fade between them with them. The window says nothing of a transition
// removed; of one whose clips no longer meet it says so.
TEST(WorkerDeletes, SoundsSentAsideTogetherKeepTheirFadeAndTheWindowSaysNothingOfIt) {
  for (const bool together : {true, false}) {
    SCOPED_TRACE(together ? "the fade between b's and c's sounds" : "the fade from c's sound into d's");
    WorkerFixture f;
    f.w.flags.linkage = false;
    const auto main = f.track(vm::TrackKind::Video);
    const auto audio = f.track(vm::TrackKind::Audio);
    const auto m = f.media(20);
    std::vector<std::pair<vm::ClipId, vm::ClipId>> pairs;
    for (const std::int64_t at : {0, 60, 120, 180, 240}) {
      pairs.emplace_back(f.media_clip(main, m, at, 60, at), f.media_clip(audio, m, at, 60, at));
      f.link({pairs.back().first, pairs.back().second});
    }
    const vm::ClipId from = together ? pairs[1].second : pairs[2].second;
    ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::AddTransition{from, "crossfade"}));
    pw::dispatch(f.w, WorkerFixture::by_user(C::DeleteClips{{WorkerFixture::id(pairs[1].first),
                                                             WorkerFixture::id(pairs[2].first)}}));
    const vm::Timeline& tl = f.project().timeline;
    ASSERT_NE(tl.track_of_clip(pairs[1].second), audio);
    ASSERT_EQ(tl.track_of_clip(pairs[2].second), tl.track_of_clip(pairs[1].second));
    const vm::Transition* fade = tl.track(*tl.track_of_clip(from))->transition_from(from);
    if (together) {
      ASSERT_NE(fade, nullptr);
      EXPECT_TRUE(f.port->snapshot().passing_notices.empty());
    } else {
      EXPECT_EQ(fade, nullptr);
      EXPECT_EQ(f.port->snapshot().passing_notices,
                std::vector<std::string>{"The transition between the two clips was removed: they no longer meet"});
    }
  }
}

TEST(WorkerMagnet, SwitchingItOnPacksTheMainLaneInOneStep) {
  WorkerFixture f;
  f.w.flags.magnet = false;
  const auto main = f.track(vm::TrackKind::Video);
  const auto a = f.solid(main, 60, 60), b = f.solid(main, 180, 30);
  pw::dispatch(f.w, C::SetMagnet{true});
  EXPECT_TRUE(f.w.flags.magnet);
  EXPECT_EQ(f.start(a), 0);
  EXPECT_EQ(f.start(b), 60);
  ASSERT_TRUE(f.engine.undo());
  EXPECT_EQ(f.start(a), 60);
  EXPECT_EQ(f.start(b), 180);
}

// The magnet is never on over a gap of the main lane: the window's button
// is told whenever the worker's magnet is not the state it last asked for.
TEST(WorkerMagnet, ARefusedPackLeavesItOffAndSaysWhy) {
  WorkerFixture f;
  f.w.flags.magnet = false;
  const auto main = f.track(vm::TrackKind::Video);
  const auto a = f.solid(main, 60, 60);
  pw::dispatch(f.w, WorkerFixture::by_user(C::SetTrackFlag{WorkerFixture::id(main), pw::TrackFlag::Locked, true}));
  pw::dispatch(f.w, WorkerFixture::by_user(C::SetMagnet{true}));
  EXPECT_FALSE(f.w.flags.magnet);
  EXPECT_FALSE(f.engine.edit_rules().magnet);
  EXPECT_EQ(f.start(a), 60);
  const auto rec = f.port->snapshot();
  EXPECT_EQ(rec.magnets, std::vector<bool>{false});
  ASSERT_FALSE(rec.passing_notices.empty());
  EXPECT_EQ(rec.passing_notices.back().rfind("Couldn't close the gaps of the main track: ", 0), 0u)
      << rec.passing_notices.back();
  // Unlocked, a ripple under no magnet keeps the gap where it was; turned
  // on now, it packs.
  pw::dispatch(f.w, WorkerFixture::by_user(C::SetTrackFlag{WorkerFixture::id(main), pw::TrackFlag::Locked, false}));
  pw::dispatch(f.w, WorkerFixture::by_user(C::SetMagnet{true}));
  EXPECT_TRUE(f.w.flags.magnet);
  EXPECT_EQ(f.start(a), 0);
  EXPECT_EQ(f.port->snapshot().magnets, std::vector<bool>{false}) << "the button was told what it shows already";
}

TEST(WorkerMagnet, TheUndoOfItsPackTurnsItOffAndTheRedoOn) {
  WorkerFixture f;
  f.w.flags.magnet = false;
  const auto main = f.track(vm::TrackKind::Video);
  const auto a = f.solid(main, 0, 30), b = f.solid(main, 60, 30);
  pw::dispatch(f.w, WorkerFixture::by_user(C::SetMagnet{true}));
  ASSERT_EQ(f.start(b), 30);
  pw::dispatch(f.w, WorkerFixture::by_user(C::Undo{}));
  EXPECT_EQ(f.start(b), 60);
  EXPECT_FALSE(f.w.flags.magnet) << "the magnet stayed on over the gap the undo gave back";
  auto rec = f.port->snapshot();
  EXPECT_EQ(rec.magnets, std::vector<bool>{false});
  ASSERT_FALSE(rec.passing_notices.empty());
  EXPECT_EQ(rec.passing_notices.back(), "The Magnet is off: the main track has a gap");
  pw::dispatch(f.w, WorkerFixture::by_user(C::Redo{}));
  EXPECT_EQ(f.start(b), 30);
  EXPECT_TRUE(f.w.flags.magnet);
  EXPECT_EQ(f.port->snapshot().magnets, (std::vector<bool>{false, true}));
  pw::dispatch(f.w, WorkerFixture::by_user(C::DeleteClips{{WorkerFixture::id(a)}}));
  EXPECT_EQ(f.start(b), 0) << "the delete under the magnet left a gap";
}

TEST(WorkerMagnet, AProjectOpenedWithAGapOnItsMainLaneOpensAsSavedWithTheMagnetOff) {
  WorkerFixture f;
  f.w.flags.magnet = false;
  const auto main = f.track(vm::TrackKind::Video);
  const auto b = f.solid(main, 60, 30);
  const std::filesystem::path file = f.dir / "Gap.vantrel";
  pw::dispatch(f.w, C::Save{file});
  pw::dispatch(f.w, WorkerFixture::by_user(C::NewSession{}));
  pw::dispatch(f.w, WorkerFixture::by_user(C::SetMagnet{true}));
  ASSERT_TRUE(f.w.flags.magnet);
  pw::dispatch(f.w, WorkerFixture::by_user(C::Open{file}));
  EXPECT_EQ(f.start(b), 60) << "the open changed the project";
  EXPECT_FALSE(f.engine.has_unsaved_changes());
  EXPECT_FALSE(f.w.flags.magnet);
  const auto rec = f.port->snapshot();
  EXPECT_EQ(rec.magnets, std::vector<bool>{false});
  EXPECT_EQ(rec.notices, std::vector<std::string>{"The Magnet is off: the main track has a gap"});
}

// The main track taken away (its clips deleted in the window, which takes
// the emptied track with them, or the track removed by the assistant's
// plan) leaves the overlay's track the main one, with a gap before its clip:
// the Magnet goes off, and the window says so either way.
TEST(WorkerMagnet, GoingOffAfterAnEditIsSaidWhoeverMadeTheEdit) {
  for (const bool assistant : {false, true}) {
    SCOPED_TRACE(assistant ? "the assistant's remove_track" : "the window's delete");
    WorkerFixture f;
    const auto main = f.track(vm::TrackKind::Video, "V1");
    const auto overlay = f.track(vm::TrackKind::Video, "V2");
    const auto a = f.solid(main, 0, 30), b = f.solid(main, 30, 30);
    f.solid(overlay, 30, 30);
    if (assistant) {
      namespace wire = vantrel_ai::wire;
      wire::RemoveTrack remove;
      remove.track = main.value;
      auto [reply, answer] = vantrel_common::make_channel<pw::PlanReplayResult>(1);
      pw::dispatch(f.w, C::ApplyAgentPlan{{{{}, {wire::WireCommand{remove}}, std::nullopt, {true, true}}}, reply});
      auto applied = answer.try_recv();
      ASSERT_TRUE(std::holds_alternative<pw::PlanReplayResult>(applied));
      ASSERT_TRUE(std::get<pw::PlanReplayResult>(applied).ok());
    } else {
      pw::dispatch(f.w, WorkerFixture::by_user(C::DeleteClips{{WorkerFixture::id(a), WorkerFixture::id(b)}}));
    }
    ASSERT_EQ(f.project().timeline.track(main), nullptr);
    EXPECT_FALSE(f.w.flags.magnet);
    const auto rec = f.port->snapshot();
    EXPECT_EQ(rec.magnets, std::vector<bool>{false});
    EXPECT_EQ(rec.passing_notices, std::vector<std::string>{"The Magnet is off: the main track has a gap"});
  }
}

TEST(WorkerClipboard, ABlockKeepsItsSpacingAndMovesRightAsOneWhenBlocked) {
  WorkerFixture f;
  f.w.flags.magnet = false;
  const auto lane = f.track(vm::TrackKind::Video);
  const auto a = f.solid(lane, 60, 30), b = f.solid(lane, 150, 30), c = f.solid(lane, 270, 30);
  pw::dispatch(f.w, C::Copy{{WorkerFixture::id(c), WorkerFixture::id(a), WorkerFixture::id(b)}});
  pw::dispatch(f.w, C::Paste{600});
  auto starts = [&] {
    std::vector<std::int64_t> s;
    for (const auto* cl : f.project().timeline.track(lane)->sorted_clips()) s.push_back(cl->timeline.start.value);
    return s;
  };
  EXPECT_EQ(starts(), (std::vector<std::int64_t>{60, 150, 270, 600, 690, 810}));
  // pasting at 600 again collides: the whole block moves by the first shift at
  // which every copy fits (30: each copy right after its twin)
  pw::dispatch(f.w, C::Paste{600});
  EXPECT_EQ(starts(), (std::vector<std::int64_t>{60, 150, 270, 600, 630, 690, 720, 810, 840}));
}

namespace {

// Clips laid on one track of a project at `from` ({gap before it in
// ticks, length in ticks of the source or the timeline} each), copied, then pasted at 0 into a new project at `to` that
// holds the same media: the starts and ends of the copies, or why the paste
// was refused.
struct Pasted {
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;
  std::vector<vm::ClipSource> contents;
  std::vector<vm::ClipSource> copied;
  std::vector<std::string> errors;
};
Pasted copy_across_rates(vm::TrackKind kind, vm::Rational from, vm::Rational to,
                         const std::vector<std::pair<int, int>>& layout) {
  WorkerFixture f;
  f.w.flags.magnet = false;
  f.engine.replace_project(vm::Project::new_("from", from.num, from.den));
  const auto sound = f.media(60, 0, true, "sound.wav");
  const vm::TrackId lane = f.track(kind);
  std::vector<std::string> ids;
  std::vector<vm::ClipSource> contents;
  std::int64_t at = 0;
  for (const auto& [gap, length] : layout) {
    at += gap;
    vm::ClipId c;
    if (kind == vm::TrackKind::Video) {
      c = f.solid(lane, at, length);
    } else if (kind == vm::TrackKind::Audio) {
      c = f.media_clip(lane, sound, at, length);
    } else {
      auto r = f.engine.apply(vantrel_engine::Action::AddGenerated{vm::Generator::Text{"t", {}}, lane,
                                                       vm::TimeRange{f.t(at), f.t(length)}});
      EXPECT_TRUE(r) << r.error().to_string();
      c = r->as<vantrel_engine::ActionOutcome::Edited>().change.as<vantrel_engine::TimelineChange::Created>().clip;
    }
    ids.push_back(WorkerFixture::id(c));
    contents.push_back(f.clip(c).content);
    // A media clip's length counts its source's ticks: the next one is laid
    // where this one ends on the timeline.
    at = f.clip(c).timeline.end_value();
  }
  pw::dispatch(f.w, C::Copy{ids});
  vm::Project other = vm::Project::new_("to", to.num, to.den);
  for (const auto& [id, media] : f.project().media_iter()) other.insert_media(media);
  f.engine.replace_project(std::move(other));
  pw::dispatch(f.w, C::Paste{0});
  Pasted out;
  out.errors = f.port->snapshot().errors;
  for (const vm::TrackId t : f.project().timeline.order) {
    for (const vm::Clip* c : f.project().timeline.track(t)->sorted_clips()) {
      out.spans.emplace_back(c->timeline.start.value, c->timeline.end_value());
      out.contents.push_back(c->content);
    }
  }
  out.copied = std::move(contents);
  return out;
}

const std::vector<vm::Rational> kRates = {{24000, 1001}, {24, 1}, {25, 1},    {30000, 1001},
                                          {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

}  // namespace

// Copies from a project at another rate lie as their clips did: clips that
// touched still touch (a paste onto an empty track is never refused for an
// overlap of the block with itself), a gap stays a gap (of a few ticks: a
// tick of 60 fps may fall inside one of 24), and each copy shows the same
// source.
TEST(WorkerClipboard, TouchingCopiesFromAnotherRateStillTouch) {
  // The 30 fps clips of 33 and 60 ticks carried to 24 fps.
  const Pasted p = copy_across_rates(vm::TrackKind::Audio, {30, 1}, {24, 1}, {{0, 33}, {0, 60}});
  EXPECT_TRUE(p.errors.empty()) << p.errors.front();
  EXPECT_EQ(p.spans, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 26}, {26, 74}}));
}

// A copy is the clip: two clips joined by a Cross Fade, copied and pasted
// (into the same project, or one at another rate), or duplicated, come with
// the fade between them, as long in seconds as it was and no longer than the
// copies it joins.
TEST(WorkerClipboard, TwoCopiedClipsComeWithTheFadeBetweenThem) {
  struct Case {
    const char* what;
    vm::Rational to;  // the pasting project's rate; {0, 1}: Ctrl+D in the same one
    std::int64_t fade;  // ticks at 30 fps
    std::int64_t lasts;  // the copies' fade, in ticks at `to`
  };
  const Case cases[] = {
      {"pasted into the same project", {30, 1}, 10, 10},
      {"duplicated", {0, 1}, 10, 10},
      {"pasted at 24 fps", {24, 1}, 10, 8},
      {"pasted at 60 fps", {60, 1}, 10, 20},
      {"a fade as long as the shorter clip, at 24 fps", {24, 1}, 24, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    f.w.flags.magnet = false;
    const vm::TrackId lane = f.track(vm::TrackKind::Video, "V1");
    const vm::ClipId a = f.solid(lane, 0, 40), b = f.solid(lane, 40, 24);
    ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::AddTransition{a, "crossfade"}));
    ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetTransition{a, c.fade}));
    ASSERT_EQ(f.project().timeline.track(lane)->transition_from(a)->duration, c.fade);
    const std::vector<std::string> ids{WorkerFixture::id(a), WorkerFixture::id(b)};
    if (c.to.num == 0) {
      pw::dispatch(f.w, WorkerFixture::by_user(C{C::Duplicate{ids}}));
    } else {
      pw::dispatch(f.w, C{C::Copy{ids}});
      if (!(c.to == vm::Rational{30, 1})) {
        vm::Project other = vm::Project::new_("to", c.to.num, c.to.den);
        for (const auto& [id, media] : f.project().media_iter()) other.insert_media(media);
        f.engine.replace_project(std::move(other));
        (void)f.track(vm::TrackKind::Video, "V1");
      }
      pw::dispatch(f.w, WorkerFixture::by_user(C{C::Paste{300}}));
    }
    EXPECT_TRUE(f.port->snapshot().errors.empty()) << f.port->snapshot().errors.front();
    const vm::TrackId on = f.project().timeline.order.back();
    const vm::Track& track = *f.project().timeline.track(on);
    const auto clips = track.sorted_clips();
    ASSERT_GE(clips.size(), 2u);
    const vm::Clip& left = *clips[clips.size() - 2];
    const vm::Clip& right = *clips.back();
    ASSERT_EQ(left.timeline.end_value(), right.timeline.start.value);
    const vm::Transition* fade = track.transition_from(left.id);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->right, right.id);
    EXPECT_EQ(fade->transition_id, "crossfade");
    EXPECT_EQ(fade->duration, c.lasts);
    // The originals keep theirs.
    if (c.to == vm::Rational{30, 1} || c.to.num == 0) {
      ASSERT_NE(track.transition_from(a), nullptr);
      EXPECT_EQ(track.transition_from(a)->duration, c.fade);
    }
    // One undo takes the copies and their fade away.
    const vm::ClipId copy = left.id;
    ASSERT_TRUE(f.engine.undo());
    EXPECT_EQ(f.project().timeline.track(on)->transition_from(copy), nullptr);
  }
}

RC_GTEST_PROP(WorkerClipboard, CopiesFromAnyRateKeepWhatTouchesAndWhatIsApart, ()) {
  const auto kind = *rc::gen::element(vm::TrackKind::Video, vm::TrackKind::Audio, vm::TrackKind::Text);
  const auto from = *rc::gen::elementOf(kRates);
  const auto to = *rc::gen::elementOf(kRates);
  const auto layout = *rc::gen::resize(
      6, rc::gen::nonEmpty(rc::gen::container<std::vector<std::pair<int, int>>>(rc::gen::pair(
             rc::gen::oneOf(rc::gen::just(0), rc::gen::inRange(3, 40)), rc::gen::inRange(3, 120)))));
  const Pasted p = copy_across_rates(kind, from, to, layout);
  RC_ASSERT(p.errors.empty());
  RC_ASSERT(p.spans.size() == layout.size());
  for (std::size_t i = 0; i < p.spans.size(); ++i) {
    RC_ASSERT(p.spans[i].second > p.spans[i].first);
    if (i == 0) continue;
    // The first copy lies at the paste's tick; each next one touches the
    // one before exactly when its clip did.
    RC_ASSERT((p.spans[i].first == p.spans[i - 1].second) == (layout[i].first == 0));
    RC_ASSERT(p.spans[i].first >= p.spans[i - 1].second);
  }
  for (std::size_t i = 0; i < p.contents.size(); ++i) RC_ASSERT(p.contents[i] == p.copied[i]);
}

TEST(WorkerClipboard, LinkedCopiesFormANewGroupAndAVanishedLaneIsRecreatedOnce) {
  WorkerFixture f;
  f.w.flags.magnet = false;
  const auto audio = f.track(vm::TrackKind::Audio);
  const auto video = f.track(vm::TrackKind::Video);
  const auto m = f.media(10);
  const auto v = f.media_clip(video, m, 0, 60), s = f.media_clip(audio, m, 0, 60);
  f.link({v, s});
  pw::dispatch(f.w, C::Copy{{WorkerFixture::id(v), WorkerFixture::id(s)}});
  pw::dispatch(f.w, C::Paste{300});
  const vm::Clip* vc = f.project().timeline.track(video)->sorted_clips()[1];
  const vm::Clip* sc = f.project().timeline.track(audio)->sorted_clips()[1];
  ASSERT_TRUE(vc->link && sc->link);
  EXPECT_EQ(vc->link, sc->link);
  EXPECT_NE(vc->link, f.clip(v).link);

  // copy only the video part: the copy is unlinked
  pw::dispatch(f.w, C::Copy{{WorkerFixture::id(v)}});
  pw::dispatch(f.w, C::DeleteClips{{WorkerFixture::id(v), WorkerFixture::id(vc->id)}});
  ASSERT_EQ(f.project().timeline.track(video), nullptr);  // the lane went with its clips
  const auto lanes_before = f.project().timeline.order.size();
  pw::dispatch(f.w, C::Paste{0});
  EXPECT_EQ(f.project().timeline.order.size(), lanes_before + 1);
}

TEST(WorkerClipboard, PasteBeforeAnyCopyChangesNothing) {
  WorkerFixture f;
  Capture cap;
  pw::dispatch(f.w, C::Paste{0});
  EXPECT_TRUE(cap.contains("paste ignored: clipboard empty"));
  EXPECT_EQ(f.published(), 0u);
}

TEST(WorkerClipboard, RipplePasteInsertsAtTheNearestBoundaryOfTheMainLane) {
  WorkerFixture f;
  const auto main = f.track(vm::TrackKind::Video);
  const auto a = f.solid(main, 0, 30), b = f.solid(main, 30, 30);
  pw::dispatch(f.w, C::Copy{{WorkerFixture::id(a)}});
  pw::dispatch(f.w, C::Paste{40});  // nearest boundary: 30
  EXPECT_EQ(f.start(b), 60);
  EXPECT_EQ(f.project().timeline.track(main)->sorted_clips()[1]->timeline.start.value, 30);
}

// Whether each clip of the lane starts where the one before it ends, from 0.
bool whole(const WorkerFixture& f, vm::TrackId lane) {
  std::int64_t end = 0;
  for (const vm::Clip* c : f.project().timeline.track(lane)->sorted_clips()) {
    if (c->timeline.start.value != end) return false;
    end = c->timeline.end_value();
  }
  return true;
}

// Several clips the user selected and dragged together onto another track,
// or along the main lane, leave it without a gap under the magnet: its clips
// lie end to end in the order they were dropped in, and a sound stays under
// its picture whether the pair was in the group, Link on or off.
TEST(WorkerMoves, UnderTheMagnetAGroupMovedOffOrAlongTheMainLaneLeavesNoGap) {
  struct Move {
    int clip;  // 0..2 the pictures, 3 the sound of picture 1
    int track;  // 0 V1, 1 V2, 2 A1
    std::int64_t start;
  };
  struct Case {
    const char* what;
    bool linkage;
    std::vector<Move> moves;
    std::vector<int> main;         // the pictures on V1 after the move, in order
    std::int64_t sound;            // where the sound starts after
  } cases[] = {
      {"the first two onto V2, the sound with them", true, {{0, 1, 0}, {1, 1, 30}, {3, 2, 30}}, {2}, 30},
      {"the first and the last onto V2", true, {{0, 1, 0}, {2, 1, 60}}, {1}, 0},
      {"the first two and the sound along V1", true, {{0, 0, 100}, {1, 0, 130}, {3, 2, 130}}, {2, 0, 1}, 60},
      {"the first and the last onto V2, Link off", false, {{0, 1, 0}, {2, 1, 60}}, {1}, 0},
      {"the last moved before the first", true, {{2, 0, 0}, {0, 0, 10}}, {2, 0, 1}, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    f.w.flags.linkage = c.linkage;
    const auto v1 = f.track(vm::TrackKind::Video, "V1");
    const auto v2 = f.track(vm::TrackKind::Video, "V2");
    const auto a1 = f.track(vm::TrackKind::Audio, "A1");
    const auto m = f.media(10);
    const std::vector<vm::ClipId> pictures{f.media_clip(v1, m, 0, 30), f.media_clip(v1, m, 30, 30),
                                           f.media_clip(v1, m, 60, 30)};
    const auto sound = f.media_clip(a1, m, 30, 30);
    f.link({pictures[1], sound});
    const vm::Project before = f.project();
    const vm::TrackId tracks[] = {v1, v2, a1};
    C::MoveClipGroup group;
    for (const auto& mv : c.moves) {
      const vm::ClipId id = mv.clip == 3 ? sound : pictures[static_cast<std::size_t>(mv.clip)];
      group.moves.push_back({WorkerFixture::id(id), WorkerFixture::id(tracks[mv.track]), mv.start});
    }
    pw::dispatch(f.w, WorkerFixture::by_user(C::MoveClipGroup{group}));
    std::vector<vm::ClipId> want;
    for (int i : c.main) want.push_back(pictures[static_cast<std::size_t>(i)]);
    std::vector<vm::ClipId> got;
    for (const vm::Clip* clip : f.project().timeline.track(v1)->sorted_clips()) got.push_back(clip->id);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(whole(f, v1));
    EXPECT_EQ(f.start(sound), c.sound);
    EXPECT_EQ(f.start(sound), f.start(pictures[1]));
    ASSERT_TRUE(f.engine.undo());
    EXPECT_EQ(f.project(), before);
  }
}

// Two pairs of the main lane dragged together: a drop the magnet closes up
// as it was (the last pairs dragged later, Link on or off) is told as a
// refusal with its reason, records no step and still sends the project as
// it stands; a drop that moves them is told of nothing.
TEST(WorkerMoves, AGroupDropThatMovesNothingSaysSo) {
  const std::string moved_nothing =
      "Couldn't move the clips: the magnet closes up the main track, which leaves everything where it was";
  struct Case {
    const char* what;
    bool linkage;
    std::int64_t by;  // ticks the group is dropped later (negative: earlier)
    std::vector<std::string> notices;
  } cases[] = {
      {"the last two pairs a frame later", true, 1, {moved_nothing}},
      {"the last two pairs 1.5 s later", true, 45, {moved_nothing}},
      {"the last two pairs 1.5 s later, Link off", false, 45, {moved_nothing}},
      {"the last two pairs to the start", true, -30, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    f.w.flags.linkage = c.linkage;
    const auto v1 = f.track(vm::TrackKind::Video, "V1");
    const auto a1 = f.track(vm::TrackKind::Audio, "A1");
    const auto m = f.media(10);
    std::vector<vm::ClipId> pictures, sounds;
    for (std::int64_t i = 0; i < 3; ++i) {
      pictures.push_back(f.media_clip(v1, m, 30 * i, 30, 30 * i));
      sounds.push_back(f.media_clip(a1, m, 30 * i, 30, 30 * i));
      f.link({pictures.back(), sounds.back()});
    }
    const vm::Project before = f.project();
    const std::size_t undo_len = f.engine.history().undo_len();
    C::MoveClipGroup group;
    for (std::size_t i = 1; i < 3; ++i) {
      const std::int64_t to = f.start(pictures[i]) + c.by;
      group.moves.push_back({WorkerFixture::id(pictures[i]), WorkerFixture::id(v1), to});
      group.moves.push_back({WorkerFixture::id(sounds[i]), WorkerFixture::id(a1), to});
    }
    C command = WorkerFixture::by_user(C{group});
    command.seq = 7;
    pw::dispatch(f.w, std::move(command));
    const auto said = f.port->snapshot();
    EXPECT_EQ(said.passing_notices, c.notices);
    EXPECT_TRUE(said.errors.empty());
    ASSERT_FALSE(said.projections.empty()) << "the window was sent no version of the drop";
    EXPECT_EQ(said.projections.back()->commands_done, 7u);
    EXPECT_EQ(said.projections.back()->project, f.project());
    EXPECT_TRUE(whole(f, v1));
    if (c.notices.empty()) {
      EXPECT_NE(f.project(), before);
      EXPECT_EQ(f.engine.history().undo_len(), undo_len + 1);
    } else {
      EXPECT_EQ(f.project(), before);
      EXPECT_EQ(f.engine.history().undo_len(), undo_len);
    }
  }
}

// A copy made by Duplicate or Paste is the clip: a retimed clip's copy keeps
// its speed and so its length, and under the magnet the main lane makes room
// for exactly that length, with no gap and nothing refused for want of room.
// An overlay linked to the first clip of V1 moves, under the magnet, as
// that clip goes in at a cut. Dropped where the clip cannot go (before the
// timeline's start, or back into its own place) it is refused with why and
// the project stays as it was; dropped past the next clip's middle it moves.
TEST(WorkerMoves, AMoveALinkedClipOfTheMainTrackCannotMakeIsRefusedWithWhy) {
  struct Case {
    const char* what;
    std::int64_t to;
    std::string notice;  // "" when the move is made
  } cases[] = {
      {"to the start", 0, "Couldn't move the clip: it would move its linked clip on track V1 before the start of the timeline"},
      {"a little later", 45,
       "Couldn't move the clip: the magnet keeps its linked clip in its place on track V1, the nearest cut to where it "
       "would go"},
      {"past the next clip's middle", 80, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    const auto v1 = f.track(vm::TrackKind::Video, "V1");
    const auto v2 = f.track(vm::TrackKind::Video, "V2");
    const auto first = f.solid(v1, 0, 30);
    f.solid(v1, 30, 30);
    const auto overlay = f.solid(v2, 30, 30);
    f.link({first, overlay});
    const vm::Project before = f.project();
    pw::dispatch(f.w, WorkerFixture::by_user(C::MoveClip{WorkerFixture::id(overlay), WorkerFixture::id(v2), 0, c.to, false}));
    const auto notices = f.port->snapshot().passing_notices;
    if (c.notice.empty()) {
      EXPECT_EQ(f.start(first), 30);
      EXPECT_EQ(f.start(overlay), 60);
      EXPECT_TRUE(notices.empty()) << notices.front();
    } else {
      EXPECT_EQ(f.project(), before);
      EXPECT_EQ(notices, std::vector<std::string>{c.notice});
    }
  }
}

TEST(WorkerClipboard, ACopyOfARetimedClipKeepsItsSpeedAndTheMainLaneStaysWhole) {
  struct Case {
    const char* what;
    std::int32_t num, den;
    bool paste;
  };
  for (const Case& c : {Case{"Ctrl+D of a 0.5x clip", 1, 2, false}, Case{"Ctrl+D of a 2x clip", 2, 1, false},
                        Case{"a 0.5x clip pasted", 1, 2, true}, Case{"a 2x clip pasted", 2, 1, true}}) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    const auto main = f.track(vm::TrackKind::Video);
    const auto a = f.solid(main, 0, 36), b = f.solid(main, 36, 30);
    pw::dispatch(f.w, C::SetClipSpeed{WorkerFixture::id(a), c.num, c.den, false});
    ASSERT_EQ(f.length(a), 36 * c.den / c.num);
    if (c.paste) {
      pw::dispatch(f.w, C::Copy{{WorkerFixture::id(a)}});
      pw::dispatch(f.w, C::Paste{f.start(b)});
    } else {
      pw::dispatch(f.w, C::Duplicate{{WorkerFixture::id(a)}});
    }
    const auto clips = f.project().timeline.track(main)->sorted_clips();
    ASSERT_EQ(clips.size(), 3u);
    const vm::Clip& copy = *clips[1];
    EXPECT_NE(copy.id, a);
    EXPECT_EQ(copy.speed, (vm::Rational{c.num, c.den}));
    EXPECT_EQ(copy.timeline.duration.value, f.length(a));
    EXPECT_EQ(f.start(b), 2 * f.length(a));
    EXPECT_TRUE(whole(f, main));
  }
}

// Under the magnet a linked pair pasted at a cut of the main lane, or
// duplicated, goes in there as a clip alone does: the picture at the cut, the
// later clips moved by its length, the sound under the picture, the copies
// linked to each other.
TEST(WorkerClipboard, ALinkedPairPastedOrDuplicatedUnderTheMagnetGoesInAtTheCut) {
  for (const bool paste : {true, false}) {
    SCOPED_TRACE(paste ? "pasted at the cut" : "duplicated");
    WorkerFixture f;
    const auto audio = f.track(vm::TrackKind::Audio);
    const auto video = f.track(vm::TrackKind::Video);
    const auto m = f.media(10);
    const auto picture = f.media_clip(video, m, 0, 30), later = f.media_clip(video, m, 30, 30);
    const auto sound = f.media_clip(audio, m, 0, 30);
    f.link({picture, sound});
    const std::vector<std::string> pair{WorkerFixture::id(picture), WorkerFixture::id(sound)};
    if (paste) {
      pw::dispatch(f.w, C::Copy{pair});
      pw::dispatch(f.w, C::Paste{30});
    } else {
      pw::dispatch(f.w, C::Duplicate{pair});
    }
    const auto pictures = f.project().timeline.track(video)->sorted_clips();
    const auto sounds = f.project().timeline.track(audio)->sorted_clips();
    ASSERT_EQ(pictures.size(), 3u);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(pictures[1]->timeline.start.value, 30);
    EXPECT_EQ(sounds[1]->timeline.start.value, 30);
    EXPECT_EQ(f.start(later), 60);
    ASSERT_TRUE(pictures[1]->link.has_value());
    EXPECT_EQ(pictures[1]->link, sounds[1]->link);
    EXPECT_NE(pictures[1]->link, f.clip(picture).link);
    EXPECT_TRUE(whole(f, video));
    ASSERT_TRUE(f.engine.undo());
    EXPECT_EQ(f.project().timeline.track(video)->sorted_clips().size(), 2u);
    EXPECT_EQ(f.start(later), 30);
  }
}

// A trim that leaves a transition longer than a clip it joins shortens it to
// that clip's length, and the window is told.
TEST(WorkerTrim, ATrimThatLeavesATransitionTooLongShortensItAndSaysSo) {
  WorkerFixture f;
  const auto main = f.track(vm::TrackKind::Video);
  const auto a = f.solid(main, 0, 60), b = f.solid(main, 60, 60);
  ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::AddTransition{a, "crossfade"}));
  pw::dispatch(f.w, WorkerFixture::by_user(C::TrimClip{WorkerFixture::id(b), 60, 8}));
  const auto& transitions = f.project().timeline.track(main)->transitions;
  ASSERT_EQ(transitions.size(), 1u);
  EXPECT_EQ(transitions[0].duration, 8);
  EXPECT_EQ(f.port->snapshot().passing_notices,
            std::vector<std::string>{"The transition was shortened to 0.27 s: it lasts no longer than the clips it joins"});
}

// A split inside a transition, of the clip before its cut or after it,
// leaves it no longer than the part that now meets the cut, and the window
// is told; undo gives its length back.
TEST(WorkerTrim, ASplitInsideATransitionShortensItAndSaysSo) {
  for (const bool before_the_cut : {true, false}) {
    SCOPED_TRACE(before_the_cut ? "the clip before the cut" : "the clip after it");
    WorkerFixture f;
    const auto main = f.track(vm::TrackKind::Video);
    const auto a = f.solid(main, 0, 60), b = f.solid(main, 60, 60);
    ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::AddTransition{a, "crossfade"}));
    const auto set = f.project().timeline.track(main)->transitions.at(0).duration;
    ASSERT_GT(set, 8);
    pw::dispatch(f.w, WorkerFixture::by_user(C::SplitClip{WorkerFixture::id(before_the_cut ? a : b),
                                                          before_the_cut ? 52 : 68}));
    const auto& transitions = f.project().timeline.track(main)->transitions;
    ASSERT_EQ(transitions.size(), 1u);
    EXPECT_EQ(transitions[0].duration, 8);
    EXPECT_EQ(transitions[0].right, b);
    EXPECT_EQ(f.port->snapshot().passing_notices,
              std::vector<std::string>{"The transition was shortened to 0.27 s: it lasts no longer than the clips it joins"});
    ASSERT_TRUE(f.engine.undo());
    EXPECT_EQ(f.project().timeline.track(main)->transitions.at(0).duration, set);
  }
}

// A split in a clip between two transitions, each longer than the part of
// the clip it then meets, shortens both: the window says each new length,
// as the assistant's line does.
TEST(WorkerTrim, ASplitBetweenTwoTransitionsSaysEachItShortened) {
  WorkerFixture f;
  const auto main = f.track(vm::TrackKind::Video);
  const auto a = f.solid(main, 0, 30), b = f.solid(main, 30, 15);
  f.solid(main, 45, 30);
  for (const vm::ClipId left : {a, b}) {
    ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::AddTransition{left, "crossfade"}));
    ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::SetTransition{left, 10}));
  }
  pw::dispatch(f.w, WorkerFixture::by_user(C::SplitClip{WorkerFixture::id(b), 39}));
  const auto& transitions = f.project().timeline.track(main)->transitions;
  ASSERT_EQ(transitions.size(), 2u);
  EXPECT_EQ(transitions[0].duration, 9);
  EXPECT_EQ(transitions[1].duration, 6);
  EXPECT_EQ(f.port->snapshot().passing_notices,
            std::vector<std::string>{
                "The transitions were shortened to 0.30 s and 0.20 s: they last no longer than the clips they join"});
}

// Every path that makes a lane names it so that no header reads twice and
// the names run 1, 2, 3: the first of two text tracks emptied and gone, the
// one left reads T1 and the next dropped takes T2; a clip dragged from a
// nameless V1 to a new lane under it leaves V1 its name (and, under the
// magnet, no hole).
TEST(WorkerLanes, ANewLaneTakesANameNoHeaderShows) {
  {
    WorkerFixture f;
    vm::Generator::Text title;
    title.content = "Title";
    title.style.size = 90.0f;
    const vm::Generator text{title};
    pw::dispatch(f.w, C::DropGenerator{text, "", 0, 30, 0});
    pw::dispatch(f.w, C::DropGenerator{text, "", 0, 30, 0});
    const auto first = f.project().timeline.order.front();
    const vm::ClipId gone = f.project().timeline.track(first)->sorted_clips().front()->id;
    pw::dispatch(f.w, C::DeleteClips{{WorkerFixture::id(gone)}});
    pw::dispatch(f.w, C::DropGenerator{text, "", 0, 30, 0});
    std::vector<std::string> titles;
    for (vm::TrackId id : f.project().timeline.order) titles.push_back(f.project().timeline.track_title(id));
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"T1", "T2"}));
  }
  {
    WorkerFixture f;
    f.track(vm::TrackKind::Audio, "A1");
    const auto v1 = f.track(vm::TrackKind::Video);
    const auto a = f.solid(v1, 0, 60), b = f.solid(v1, 60, 30);
    vm::Project nameless = f.project();
    nameless.timeline.track(v1)->name.clear();
    f.engine.replace_project(std::move(nameless));
    // Dropped on the row of A1, the bottom one: a new lane above A1.
    pw::dispatch(f.w, C::MoveClip{WorkerFixture::id(a), "", 1, 0, false});
    const auto lane = f.project().timeline.track_of_clip(a);
    ASSERT_TRUE(lane && *lane != v1);
    EXPECT_EQ(f.project().timeline.track_title(v1), "V1");
    EXPECT_EQ(f.project().timeline.track_title(*lane), "V2");
    EXPECT_EQ(f.start(b), 0);
    ASSERT_TRUE(f.engine.undo());
    EXPECT_EQ(f.project().timeline.track_of_clip(a), v1);
    EXPECT_EQ(f.project().timeline.track(v1)->name, "");
    EXPECT_EQ(f.project().timeline.order.size(), 2u);
  }
}

// A picture dragged from V1 onto A1 makes its new lane above V1, never
// below it: V1 stays the main lane, and a Delete on it afterwards closes up.
TEST(WorkerLanes, APictureDraggedOntoTheSoundTrackLeavesV1TheMainLane) {
  WorkerFixture f;
  f.track(vm::TrackKind::Audio, "A1");
  const auto v1 = f.track(vm::TrackKind::Video, "V1");
  const auto a = f.solid(v1, 0, 60), b = f.solid(v1, 60, 30), c = f.solid(v1, 90, 30);
  // Dropped on the row of A1, the bottom one.
  pw::dispatch(f.w, WorkerFixture::by_user(C::MoveClip{WorkerFixture::id(a), "", 1, 0, false}));
  const auto lane = f.project().timeline.track_of_clip(a);
  ASSERT_TRUE(lane && *lane != v1);
  EXPECT_EQ(f.project().timeline.track_title(*lane), "V2");
  EXPECT_EQ(f.start(b), 0);
  pw::dispatch(f.w, WorkerFixture::by_user(C::DeleteClips{{WorkerFixture::id(b)}}));
  EXPECT_EQ(f.start(c), 0);
  EXPECT_TRUE(whole(f, v1));
}

// Ctrl+D of b in a | b | c, with a fade from b into c: the fade goes on
// from the copy into c. A paste of a into that cut leaves no cut joining b
// and c, and the window says the fade went.
TEST(WorkerClipboard, ACopyAtACutKeepsItsTransitionOrTheWindowSaysItWent) {
  for (const bool duplicate : {true, false}) {
    SCOPED_TRACE(duplicate ? "b duplicated" : "a pasted into the cut");
    WorkerFixture f;
    f.w.flags.linkage = false;
    const auto v1 = f.track(vm::TrackKind::Video, "V1");
    const auto a = f.solid(v1, 0, 30), b = f.solid(v1, 30, 30), c = f.solid(v1, 60, 30);
    ASSERT_TRUE(f.engine.apply(vantrel_engine::Action::AddTransition{b, "crossfade"}));
    if (duplicate) {
      pw::dispatch(f.w, WorkerFixture::by_user(C::Duplicate{{WorkerFixture::id(b)}}));
    } else {
      pw::dispatch(f.w, WorkerFixture::by_user(C::Copy{{WorkerFixture::id(a)}}));
      pw::dispatch(f.w, WorkerFixture::by_user(C::Paste{60}));
    }
    const vm::Track& lane = *f.project().timeline.track(v1);
    ASSERT_EQ(lane.clips.size(), 4u);
    EXPECT_EQ(f.start(c), 90);
    const auto& list = lane.transitions;
    if (duplicate) {
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0].right, c);
      EXPECT_EQ(f.start(list[0].left), 60);
      EXPECT_TRUE(f.port->snapshot().passing_notices.empty());
    } else {
      EXPECT_TRUE(list.empty());
      EXPECT_EQ(f.port->snapshot().passing_notices,
                std::vector<std::string>{"The transition between the two clips was removed: they no longer meet"});
    }
  }
}

// A J cut's pair (its sound leading the picture by half a second) duplicated
// under the magnet goes in at the cut after its picture, its sound as long as
// the copy's picture, where it would have run onto the pair's own sound; the
// window says so, as for any edit that cuts a pair's sound.
TEST(WorkerClipboard, AJCutPairDuplicatedUnderTheMagnetGoesInAsLongAsItsPicture) {
  WorkerFixture f;
  const auto audio = f.track(vm::TrackKind::Audio, "A1");
  const auto video = f.track(vm::TrackKind::Video, "V1");
  const auto m = f.media(10);
  const auto before = f.media_clip(video, m, 0, 30, 100), picture = f.media_clip(video, m, 30, 30, 30),
             later = f.media_clip(video, m, 60, 30, 200);
  const auto sound = f.media_clip(audio, m, 15, 45, 15);
  f.link({picture, sound});
  pw::dispatch(f.w, WorkerFixture::by_user(C::Duplicate{{WorkerFixture::id(picture), WorkerFixture::id(sound)}}));
  EXPECT_EQ(f.port->snapshot().passing_notices,
            std::vector<std::string>{"Its sound was cut to 1.00 s to keep in sync with its picture: it would have run "
                                     "onto the clip beside it on track A1"});
  const auto pictures = f.project().timeline.track(video)->sorted_clips();
  const auto sounds = f.project().timeline.track(audio)->sorted_clips();
  ASSERT_EQ(pictures.size(), 4u);
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(pictures[2]->timeline.start.value, 60);
  EXPECT_EQ(sounds[1]->timeline, pictures[2]->timeline);
  EXPECT_EQ(sounds[1]->content.media()->source.start.value, 30);
  EXPECT_EQ(sounds[1]->link, pictures[2]->link);
  EXPECT_EQ(f.start(later), 90);
  EXPECT_EQ(f.start(before), 0);
  EXPECT_TRUE(whole(f, video));
}

// A J cut's pair (its sound leading the picture by half a second) carried
// under the magnet to the start of V1, by a Delete before it or a drag, or
// dragged to the cut after the next pair, loses the lead that would fall
// before the start or onto that pair's sound: the edit is done, and the
// sound ends with its picture.
TEST(WorkerMoves, AJCutPairCarriedToTheStartOrAfterAnotherPairLosesTheLeadThatNoLongerFits) {
  struct Case {
    const char* what;
    bool drag_after;  // else to the start
    bool by_delete;
    std::int64_t picture, sound;
  } cases[] = {
      {"the clip before deleted", false, true, 0, 0},
      {"dragged to the start", false, false, 0, 0},
      {"dragged after the next pair", true, false, 60, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    const auto video = f.track(vm::TrackKind::Video, "V1");
    const auto audio = f.track(vm::TrackKind::Audio, "A1");
    const auto m = f.media(10);
    const auto before = f.media_clip(video, m, 0, 30, 100), picture = f.media_clip(video, m, 30, 30, 30),
               later = f.media_clip(video, m, 60, 30, 200);
    const auto sound = f.media_clip(audio, m, 15, 45, 15), later_sound = f.media_clip(audio, m, 60, 30, 200);
    f.link({picture, sound});
    f.link({later, later_sound});
    const std::size_t shown = f.published();
    if (c.by_delete) {
      pw::dispatch(f.w, WorkerFixture::by_user(C::DeleteClips{{WorkerFixture::id(before)}}));
    } else {
      // An insert drag lands at a cut of the lane as it is once the clip is out.
      pw::dispatch(f.w, WorkerFixture::by_user(C::MoveClip{WorkerFixture::id(picture), WorkerFixture::id(video), 0,
                                                           c.drag_after ? 60 : 0, true}));
    }
    EXPECT_GT(f.published(), shown);
    EXPECT_TRUE(whole(f, video));
    EXPECT_EQ(f.start(picture), c.picture);
    EXPECT_EQ(f.start(sound), c.sound);
    EXPECT_EQ(f.clip(sound).timeline.end_value(), f.clip(picture).timeline.end_value());
    EXPECT_EQ(f.clip(sound).content.media()->source.start.value, 30 - (c.picture - c.sound));
    EXPECT_EQ(f.start(later_sound), f.start(later));
  }
}

// A picture with its sound dragged straight up from V1 onto V2 under the
// magnet makes an overlay that keeps its sound: V1 closes up, the next pair's
// sound closes up with its picture on A1, and the lifted picture's sound
// plays on at its time from a new sound track; one undo gives all back.
TEST(WorkerMoves, APictureLiftedOffV1KeepsItsSoundInSyncWhileV1AndA1CloseUp) {
  WorkerFixture f;
  const auto video = f.track(vm::TrackKind::Video, "V1");
  const auto audio = f.track(vm::TrackKind::Audio, "A1");
  const auto overlay = f.track(vm::TrackKind::Video, "V2");
  const auto m = f.media(10);
  f.media_clip(video, m, 0, 30, 100);
  const auto picture = f.media_clip(video, m, 30, 30, 30), later = f.media_clip(video, m, 60, 30, 200);
  const auto sound = f.media_clip(audio, m, 30, 30, 30), later_sound = f.media_clip(audio, m, 60, 30, 200);
  f.link({picture, sound});
  f.link({later, later_sound});
  const vm::Project before = f.project();
  pw::dispatch(f.w, WorkerFixture::by_user(
                        C::MoveClip{WorkerFixture::id(picture), WorkerFixture::id(overlay), 0, 30, false}));
  EXPECT_EQ(f.track_of(picture), overlay);
  EXPECT_EQ(f.start(picture), 30);
  EXPECT_TRUE(whole(f, video));
  EXPECT_EQ(f.start(later), 30);
  EXPECT_EQ(f.start(later_sound), 30);
  EXPECT_EQ(f.track_of(later_sound), audio);
  EXPECT_EQ(f.start(sound), 30);
  ASSERT_TRUE(f.track_of(sound));
  EXPECT_NE(*f.track_of(sound), audio);
  EXPECT_EQ(f.project().timeline.track(*f.track_of(sound))->name, "A2");
  ASSERT_TRUE(f.engine.undo());
  EXPECT_EQ(f.project(), before);
}

TEST(WorkerDuplicate, OneClipGoesToTheFirstGapAndABlockAfterTheSelection) {
  WorkerFixture f;
  f.w.flags.magnet = false;
  const auto lane = f.track(vm::TrackKind::Video);
  const auto a = f.solid(lane, 0, 30);
  f.solid(lane, 40, 30);  // a gap of 10 after a is too short
  pw::dispatch(f.w, C::Duplicate{{WorkerFixture::id(a)}});
  EXPECT_EQ(f.project().timeline.track(lane)->sorted_clips()[2]->timeline.start.value, 70);

  WorkerFixture g;
  g.w.flags.magnet = false;
  const auto l2 = g.track(vm::TrackKind::Video);
  const auto x = g.solid(l2, 60, 30), y = g.solid(l2, 210, 30);  // selection spans 2 s to 8 s
  pw::dispatch(g.w, C::Copy{{WorkerFixture::id(x)}});
  pw::dispatch(g.w, C::Duplicate{{WorkerFixture::id(x), WorkerFixture::id(y)}});
  auto clips = g.project().timeline.track(l2)->sorted_clips();
  ASSERT_EQ(clips.size(), 4u);
  EXPECT_EQ(clips[2]->timeline.start.value, 240);
  EXPECT_EQ(clips[3]->timeline.start.value, 390);
  ASSERT_TRUE(g.w.clipboard);
  EXPECT_EQ(g.w.clipboard->size(), 1u);  // duplicate leaves the clipboard alone
}

TEST(WorkerSplit, LinkedPartsSplitTogetherAndTheTailsFormTheirOwnGroup) {
  WorkerFixture f;
  const auto audio = f.track(vm::TrackKind::Audio);
  const auto video = f.track(vm::TrackKind::Video);
  const auto m = f.media(10);
  const auto v = f.media_clip(video, m, 0, 90), s = f.media_clip(audio, m, 0, 60);
  f.link({v, s});
  pw::dispatch(f.w, C::SplitClip{WorkerFixture::id(v), 75});  // the audio part has ended by then
  EXPECT_EQ(f.project().timeline.track(video)->clips.size(), 2u);
  EXPECT_EQ(f.project().timeline.track(audio)->clips.size(), 1u);
  pw::dispatch(f.w, C::SplitClip{WorkerFixture::id(v), 30});
  auto vt = f.project().timeline.track(video)->sorted_clips();
  auto at = f.project().timeline.track(audio)->sorted_clips();
  EXPECT_EQ(vt[0]->link, at[0]->link);
  EXPECT_EQ(vt[1]->link, at[1]->link);
  EXPECT_NE(vt[0]->link, vt[1]->link);

  Capture cap;
  pw::dispatch(f.w, C::SplitClip{WorkerFixture::id(v), 0});
  EXPECT_TRUE(cap.contains("split ignored: tick outside the clip"));
}

TEST(WorkerUnlink, EveryMemberOfTheGroupGetsAGroupOfItsOwn) {
  WorkerFixture f;
  const auto lane = f.track(vm::TrackKind::Video);
  const auto a = f.solid(lane, 0, 10), b = f.solid(lane, 10, 10), c = f.solid(lane, 20, 10);
  f.link({a, b, c});
  pw::dispatch(f.w, C::Unlink{{WorkerFixture::id(a)}});
  EXPECT_NE(f.clip(a).link, f.clip(b).link);
  EXPECT_NE(f.clip(b).link, f.clip(c).link);
  EXPECT_NE(f.clip(a).link, f.clip(c).link);
}

// Each snapshot says the last of the editor's commands it holds, and holds
// no later one: the snapshot a command posts while it runs (with its frame)
// holds only the ones before it, a burst owed as one snapshot holds the last
// of them, and a command sent by anything else (the assistant's) counts for
// nothing.
TEST(WorkerDispatch, SnapshotsSayTheLastOfTheEditorsCommandsTheyHold) {
  WorkerFixture f;
  f.w.coalesce_projections = true;
  const auto clip = f.solid(f.track(vm::TrackKind::Video), 0, 30);
  auto moved = [&](float x, std::uint64_t seq) {
    pw::ClipTransform t;
    t.position_x = x;
    C c = C::SetTransform{WorkerFixture::id(clip), t, 10};
    c.seq = seq;
    return c;
  };
  // The position each command sets, by its place.
  const std::map<std::uint64_t, float> set_by{{3, 0.1f}, {4, 0.2f}, {5, 0.3f}};
  pw::dispatch(f.w, moved(0.1f, 3));
  pw::dispatch(f.w, moved(0.2f, 4));
  pw::dispatch(f.w, moved(0.3f, 5));
  pw::flush_projection(f.w);
  pw::dispatch(f.w, moved(0.4f, 0));
  pw::flush_projection(f.w);
  const auto all = f.port->snapshot().projections;
  ASSERT_GE(all.size(), 2u);
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    const auto done = all[i]->commands_done;
    ASSERT_TRUE(set_by.count(done)) << "snapshot " << i << " says " << done;
    const vm::Clip* c = all[i]->project.clip(clip);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->transform.sample(0).position_x, set_by.at(done)) << "snapshot " << i;
  }
  EXPECT_EQ(all[all.size() - 2]->commands_done, 5u);
  EXPECT_EQ(all.back()->commands_done, 5u);
  EXPECT_FLOAT_EQ(all.back()->project.clip(clip)->transform.sample(0).position_x, 0.4f);
}
