#include "vantrel_ui/timeline/selection.hpp"

#include <gtest/gtest.h>

using namespace vantrel_ui::timeline;

namespace {
ClipRow clip(std::string id, std::int32_t start, std::int32_t duration, std::string link = {}) {
  ClipRow c;
  c.id = std::move(id);
  c.start = start;
  c.duration = duration;
  c.link_group = std::move(link);
  return c;
}
// Lane 0 "v": a [0,100) linked L, b [200,300); lane 1 "au": s [0,100) linked L;
// lane 2 "lk" locked: k [0,100).
TimelineRecord fixture() {
  TimelineRecord tl;
  tl.tracks = {TrackRow{"v", 0, kVideo, false, {clip("b", 200, 100), clip("a", 0, 100, "L")}},
               TrackRow{"au", 0, kAudio, false, {clip("s", 0, 100, "L")}},
               TrackRow{"lk", 0, kVideo, true, {clip("k", 0, 100)}}};
  return tl;
}
using Ids = std::vector<std::string>;
}  // namespace

TEST(Selection, ClickAndLinkedClick) {
  const auto tl = fixture();
  EXPECT_EQ(select_clip(tl, "au", "s", true), (SelectionState{"s", "au", {"a", "s"}}));  // top lane first
  EXPECT_EQ(select_clip(tl, "au", "s", false), (SelectionState{"s", "au", {"s"}}));
  EXPECT_EQ(select_clip(tl, "v", "b", true), (SelectionState{"b", "v", {"b"}}));
  EXPECT_TRUE(selection_has_links(tl, {"b", "s"}));
  EXPECT_FALSE(selection_has_links(tl, {"b", "k"}));
  EXPECT_TRUE(contains_id({"x", "y"}, "y"));
  EXPECT_FALSE(contains_id({"x", "y"}, "Y"));
}

TEST(Selection, Toggle) {
  const auto tl = fixture();
  struct Case {
    const char* name;
    Ids current;
    std::string track, clip;
    bool linked;
    SelectionState want;
  } cases[] = {
      {"add", {"b"}, "v", "a", false, {"a", "v", {"b", "a"}}},
      {"add with its group", {"b"}, "v", "a", true, {"a", "v", {"b", "a", "s"}}},
      {"remove: primary is the first remaining by lane and start", {"b", "s", "a"}, "v", "a", false,
       {"b", "v", {"b", "s"}}},
      {"remove the group", {"b", "s", "a"}, "au", "s", true, {"b", "v", {"b"}}},
      {"remove the only one", {"b"}, "v", "b", false, {"", "", {}}},
  };
  for (const auto& c : cases) EXPECT_EQ(toggle_clip(tl, c.current, c.track, c.clip, c.linked), c.want) << c.name;
}

TEST(Selection, ReconcileAfterAChange) {
  const auto tl = fixture();
  EXPECT_EQ(reconcile_selection(tl, {"gone", "s", "b"}, "s"), (SelectionState{"s", "au", {"s", "b"}}));
  EXPECT_EQ(reconcile_selection(tl, {"s", "b"}, "gone"), (SelectionState{"b", "v", {"s", "b"}}));
  EXPECT_EQ(reconcile_selection(tl, {"gone"}, "gone"), (SelectionState{"", "", {}}));
  // A primary that exists but is not in the selection does not stay primary.
  EXPECT_EQ(reconcile_selection(tl, {"s"}, "b").clip_id, "s");
}

TEST(Selection, Marquee) {
  const auto tl = fixture();
  struct Case {
    const char* name;
    std::int32_t first, last;
    float top, bottom;
    bool linked;
    SelectionState want;
  } cases[] = {
      {"lane 0 only", 50, 250, 0.2f, 0.8f, false, {"a", "v", {"a", "b"}}},
      {"with links", 150, 250, 0.0f, 1.0f, true, {"b", "v", {"b"}}},
      {"linked pulls in lane 1", 0, 10, 0.5f, 0.9f, true, {"a", "v", {"a", "s"}}},
      {"touching ticks do not count", 100, 200, 0.0f, 2.0f, false, {"", "", {}}},
      {"locked lane is skipped", 0, 50, 1.5f, 3.0f, false, {"s", "au", {"s"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(select_in_rect(tl, c.first, c.last, c.top, c.bottom, c.linked), c.want) << c.name;
  }
}

// A split cuts the selected clip under the playhead: the clicked one when it
// is, else another of the selection (a J cut's lead, an L cut's tail).
TEST(Selection, SplitTarget) {
  TimelineRecord tl;
  tl.tracks = {TrackRow{"v", 0, kVideo, false, {clip("p1", 0, 30), clip("p2", 30, 30, "L")}},
               TrackRow{"au", 0, kAudio, false, {clip("lead", 15, 45, "L"), clip("tail", 60, 20)}}};
  struct Row {
    Ids selection;
    std::string primary;
    std::int64_t tick;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {{"p2", "lead"}, "p2", 40, "p2"},    // both under it: the clicked one
      {{"p2", "lead"}, "lead", 40, "lead"},
      {{"p2", "lead"}, "p2", 22, "lead"},  // only the sound's lead
      {{"p2", "lead"}, "p2", 15, ""},      // at the sound's start: nothing to cut
      {{"p2", "lead"}, "p2", 60, ""},      // at both ends
      {{"p2"}, "p2", 22, ""},              // the sound not selected
      {{"p1", "tail"}, "p1", 70, "tail"},
      {{}, "", 40, ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(split_target(tl, r.selection, r.primary, r.tick), r.expected) << r.primary << " at " << r.tick;
  }
}
