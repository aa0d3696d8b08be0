// The parts of a clip at 2x, split in the window: 2x chosen again for a part
// from the inspector's Rate list changes nothing (the project stays saved
// and no undo step is added),
// and the right part's end dragged out past where the clip ended takes the
// whole the parts share with it, so the saved parts still play one clip.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace journeys {
namespace {

class RetimedParts : public Journey {
 protected:
  // Clip 1 of the project shown: 2 s of the media at 2x, one second long.
  void open_clip_at_2x() {
    json first = json::object();
    first["speed"] = {{"num", 2}, {"den", 1}};
    first["content"] = {{"Media", {{"media", 1}, {"source", {{"start", ticks_at_30(0)}, {"duration", ticks_at_30(60)}}}}}};
    ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(1, first));
  }
  // The projection's clip `id`, or null.
  json shown_clip(const std::string& id) {
    for (const auto& c : projection_clips()) {
      if (c.value("id", "") == id) return c;
    }
    return nullptr;
  }
  // The timeline item of clip `id`, or "".
  std::string item_of(const std::string& id) {
    for (int i = 0; i < 4; ++i) {
      const std::string item = "timeline_clip:" + std::to_string(i);
      if (app().prop(item, "clip_id") == id) return item;
    }
    return "";
  }
  // A click on the lanes' view at window x `x`, on the first lane.
  bool click_lane_at(double x) {
    const Rect area = app().rect("lanes_area"), lane = app().rect("track_lane");
    if (area.w <= 0 || lane.h <= 0) return false;
    return app().click("lanes_area", {(x - area.x) / area.w, (lane.y + lane.h / 2 - area.y) / area.h});
  }
};

TEST_F(RetimedParts, APartKeepsTheWholeItPlaysOnTheSameRateAndOnATrimPastItsEnd) {
  ASSERT_NO_FATAL_FAILURE(open_clip_at_2x());
  const Rect clip = app().rect("timeline_clip:0");
  ASSERT_GT(clip.w, 20) << "the clip is drawn too narrow to split and trim";
  // The playhead half-way into the clip, and the clip split there.
  const Rect ruler = app().rect("ruler_pointer_area");
  ASSERT_TRUE(app().click("ruler_pointer_area", {(clip.x + clip.w / 2 - ruler.x) / ruler.w, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return playhead_seconds() > 0.3 && playhead_seconds() < 0.7; }))
      << "the playhead is at " << playhead_seconds() << " s";
  ASSERT_TRUE(app().click("toolbar_split"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 2; })) << "Split did not cut the clip";
  std::string right;
  for (const auto& c : projection_clips()) {
    if (c.value("start", -1LL) > 0) right = c.value("id", "");
  }
  ASSERT_FALSE(right.empty());
  const fs::path project = root_ / "projects" / "Parts.vantrel";
  ASSERT_NO_FATAL_FAILURE(save_as(project));

  // The right part selected; its Rate shows 2x, and 2x chosen again.
  ASSERT_TRUE(click_lane_at(clip.x + clip.w * 0.8));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == right; }))
      << "the right part was not selected";
  ASSERT_TRUE(app().wait_shown("rate_dropdown")) << "the inspector shows no speed";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"rate_dropdown"}));
  EXPECT_EQ(app().prop("rate_dropdown", "value"), "2x");
  ASSERT_TRUE(app().click("rate_dropdown"));
  ASSERT_TRUE(app().wait_shown("select_option:5"));
  ASSERT_TRUE(app().click("select_option:5"));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(app().global("Session", "dirty"), false) << "choosing the rate the part has marked the project changed";
  // It added no step: one undo takes back the split.
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "undo took back something else than the split";
  ASSERT_TRUE(app().click("toolbar_redo"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 2 && shown_clip(right).is_object(); }))
      << "redo did not split again";
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_TRUE(click_lane_at(clip.x + clip.w * 0.8));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == right; }))
      << "the right part was not selected again";

  // Its end dragged out by half its length, past where the clip ended.
  const std::string item = item_of(right);
  ASSERT_FALSE(item.empty()) << "the right part has no item";
  const Rect part = app().rect(item), area = app().rect("lanes_area"), lane = app().rect("track_lane");
  ASSERT_TRUE(app().drag(item + "/right_trim_zone", {0.5, 0.5}, "lanes_area",
                         {(part.x + part.w * 1.5 - area.x) / area.w, (lane.y + lane.h / 2 - area.y) / area.h}, "left", 4));
  ASSERT_TRUE(app().wait_for([&] {
    const json c = shown_clip(right);
    return c.is_object() && c.value("start", 0LL) + c.value("duration", 0LL) > 30;
  })) << "the drag did not take the part past the clip's end";
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == false; })) << "the save did not finish";

  // Saved, both parts hold one whole, which holds each of them, at 2x.
  const auto saved = saved_clips(read_json(project));
  ASSERT_EQ(saved.size(), 2u);
  std::optional<std::int64_t> whole_start;
  for (const auto& c : saved) {
    SCOPED_TRACE(c.dump());
    ASSERT_TRUE(c.contains("origin") && c["origin"].is_object()) << "a part forgot its whole";
    const json& o = c["origin"];
    EXPECT_EQ(o["source"], saved[0]["origin"]["source"]);
    EXPECT_EQ(o["length"], saved[0]["origin"]["length"]);
    const std::int64_t start = c["timeline"]["start"].value("value", -1LL);
    const std::int64_t length = c["timeline"]["duration"].value("value", -1LL);
    const std::int64_t offset = o.value("offset", -1LL);
    EXPECT_GE(offset, 0);
    EXPECT_LE(offset + length, o.value("length", 0LL)) << "the part lies past its whole";
    if (!whole_start) whole_start = start - offset;
    EXPECT_EQ(start - offset, *whole_start) << "the parts no longer lie as one clip";
    EXPECT_EQ(c["speed"], (json{{"num", 2}, {"den", 1}}));
  }
  EXPECT_GT(saved[0]["origin"].value("length", 0LL), 30) << "the whole did not grow with the part";
}

}  // namespace
}  // namespace journeys
