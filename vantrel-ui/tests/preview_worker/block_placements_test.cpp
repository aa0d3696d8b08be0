#include "vantrel_ui/preview_worker/block_placements.hpp"

#include <gtest/gtest.h>

#include "vantrel_models/project.hpp"

namespace vm = vantrel_models;
using vantrel_ui::preview_worker::block_placements;
using vantrel_ui::preview_worker::BlockEntry;
using vantrel_ui::preview_worker::CandidateShifts;

namespace {

struct Timeline {
  vm::Project project = vm::Project::new_("t", 30, 1);
  vm::TrackId track() {
    vm::Track t;
    t.id = vm::TrackId::next();
    t.kind = vm::TrackKind::Text;
    return project.timeline.push_track(std::move(t));
  }
  void clip(vm::TrackId track, std::int64_t start, std::int64_t length) {
    vm::Generator::Text text;
    text.content = "x";
    text.style.font = "Sans";
    text.style.size = 48.0f;
    auto r = project.add_generated_clip(track, text, vm::TimeRange{{start, {30, 1}}, {length, {30, 1}}});
    ASSERT_TRUE(r.ok());
  }
};

}  // namespace

TEST(BlockPlacements, SmallestListedShiftWhereTheWholeBlockFits) {
  Timeline tl;
  const auto a = tl.track();
  const auto b = tl.track();
  tl.clip(a, 100, 50);  // a: [100, 150)
  tl.clip(b, 10, 30);   // b: [10, 40)
  tl.clip(b, 160, 40);  // b: [160, 200)
  // Block: one clip on a at +0 (20 long), one on b at +0 (20 long).
  const std::vector<BlockEntry> block{{a, 0, 20}, {b, 0, 20}};
  struct Case {
    std::vector<std::int64_t> shifts;
    std::optional<std::int64_t> want;
    std::size_t cursor;
  } cases[] = {
      {{0, 40, 150, 200}, 40, 2},    // 0 collides on b only; at 40 both tracks are free
      {{0, 90, 200}, 200, 3},        // 90 collides on a: [90,110) overlaps [100,150)
      {{130, 145, 200}, 200, 3},     // 130 hits a; [145,165) hits b's [160,200)
      {{0}, std::nullopt, 1},
      {{}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    CandidateShifts cands{c.shifts, 0};
    EXPECT_EQ(block_placements(cands, block, tl.project.timeline), c.want);
    EXPECT_EQ(cands.next, c.cursor);
  }
}

TEST(BlockPlacements, HalfOpenSpansTouchWithoutColliding) {
  Timeline tl;
  const auto a = tl.track();
  tl.clip(a, 100, 50);  // [100, 150)
  CandidateShifts ends_at_start{{80}, 0};
  EXPECT_EQ(block_placements(ends_at_start, {{a, 0, 20}}, tl.project.timeline), 80);  // [80,100)
  CandidateShifts starts_at_end{{150}, 0};
  EXPECT_EQ(block_placements(starts_at_end, {{a, 0, 20}}, tl.project.timeline), 150);
  CandidateShifts overlapping{{81}, 0};
  EXPECT_EQ(block_placements(overlapping, {{a, 0, 20}}, tl.project.timeline), std::nullopt);
}

TEST(BlockPlacements, MissingTrackRejectsEveryCandidate) {
  Timeline tl;
  const auto a = tl.track();
  CandidateShifts cands{{0, 10, 1000}, 0};
  EXPECT_EQ(block_placements(cands, {{a, 0, 5}, {vm::TrackId{999999}, 0, 5}}, tl.project.timeline), std::nullopt);
  EXPECT_EQ(cands.next, 3u);
}

TEST(BlockPlacements, HugeShiftsDoNotWrapIntoAFalseFit) {
  Timeline tl;
  const auto a = tl.track();
  tl.clip(a, 0, 100);
  // without saturation the span's end would wrap around below its start
  CandidateShifts cands{{INT64_MAX - 5}, 0};
  EXPECT_EQ(block_placements(cands, {{a, 10, 20}}, tl.project.timeline), INT64_MAX - 5);
}

TEST(BlockPlacements, AZeroLengthEntryStillNeedsOneFreeTick) {
  Timeline tl;
  const auto a = tl.track();
  tl.clip(a, 100, 50);  // [100, 150)
  // a zero-length copy at 120 would sit inside the clip: it counts as one tick
  CandidateShifts inside{{0}, 0};
  EXPECT_EQ(block_placements(inside, {{a, 120, 0}}, tl.project.timeline), std::nullopt);
  CandidateShifts after{{0, 30}, 0};
  EXPECT_EQ(block_placements(after, {{a, 120, 0}}, tl.project.timeline), 30);
}

TEST(BlockPlacements, CandidatesPutEachEntryRightAfterAClipOfItsTrack) {
  Timeline tl;
  const auto a = tl.track();
  const auto b = tl.track();
  tl.clip(a, 100, 50);  // ends at 150
  tl.clip(a, 10, 20);   // ends at 30: before the entry, no candidate
  tl.clip(b, 300, 10);  // ends at 310
  // absolute spans: one entry at 120 on a, one at 140 on b
  const std::vector<BlockEntry> block{{a, 120, 40}, {b, 140, 10}};
  auto cands = vantrel_ui::preview_worker::candidate_shifts(block, tl.project.timeline);
  EXPECT_EQ(cands.shifts, (std::vector<std::int64_t>{0, 30, 170}));
  // 0 hits the clip on a; 30 puts a's copy at [150, 190) and b's at [170, 180)
  EXPECT_EQ(block_placements(cands, block, tl.project.timeline), 30);
  // the requested position itself when it is free
  auto free = vantrel_ui::preview_worker::candidate_shifts({{a, 400, 10}}, tl.project.timeline);
  EXPECT_EQ(block_placements(free, {{a, 400, 10}}, tl.project.timeline), 0);
}
