// Journeys of what the picture is: the canvas's ratio as the project pane
// names it, the size an export writes for a named resolution, and a title's
// selection frame where its letters are drawn.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

// The ratio the canvas dialog sets, through the File menu.
void pick_canvas_ratio(RunningApp& app, int index) {
  ASSERT_TRUE(app.click("top_bar_file_button"));
  ASSERT_TRUE(app.wait_shown("file_canvas_settings"));
  ASSERT_TRUE(app.click("file_canvas_settings"));
  ASSERT_TRUE(app.wait_shown("CanvasDialog"));
  ASSERT_TRUE(app.click("CanvasDialog/ratio_choice"));
  const std::string row = "choice_row_" + std::to_string(index);
  ASSERT_TRUE(app.wait_shown(row));
  ASSERT_TRUE(app.click(row));
  ASSERT_TRUE(app.wait_for([&] { return app.global("Session", "project")["timeline"].value("aspect", -1) == index; }))
      << "the canvas did not take ratio " << index;
  ASSERT_TRUE(app.click("CanvasDialog/close_button"));
  ASSERT_TRUE(app.wait_for([&] { return !app.shown("CanvasDialog"); }));
}

// A 640 x 360 clip on a 21:9 canvas (840 x 360) is named "21:9" in the
// project pane, as in the canvas dialog; on 9:16 (360 x 640) the export
// dialog shows "1080p" as 1080 x 1920, and the file is that size.
TEST_F(Journey, AVerticalCanvasExportsAtTheNamedShortSide) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == ""; }));
  ASSERT_NO_FATAL_FAILURE(pick_canvas_ratio(app(), 5));
  const std::string ratio = "ProjectInfoPane/info_value:8";
  ASSERT_TRUE(app().wait_text("ProjectInfoPane/info_label:8", "Aspect ratio"));
  EXPECT_TRUE(app().wait_text("ProjectInfoPane/info_value:7", "840\xC3\x97" "360"));
  EXPECT_TRUE(app().wait_text(ratio, "21:9")) << "the pane names the ratio " << app().text(ratio);

  ASSERT_NO_FATAL_FAILURE(pick_canvas_ratio(app(), 2));
  EXPECT_TRUE(app().wait_text(ratio, "9:16")) << "the pane names the ratio " << app().text(ratio);
  const fs::path out = root_ / "exports" / "vertical.mp4";
  fs::create_directories(out.parent_path());
  ASSERT_NO_FATAL_FAILURE(choose_export_destination(out));
  EXPECT_EQ(app().text("ExportDialog/resolution_box/choice_note"), "360 \xC3\x97 640");
  ASSERT_TRUE(app().click("ExportDialog/resolution_box"));
  ASSERT_TRUE(app().wait_shown("choice_row_3"));
  EXPECT_EQ(app().text("choice_row_3/choice_row_note"), "1080 \xC3\x97 1920");
  ASSERT_TRUE(app().click("choice_row_3"));
  ASSERT_TRUE(app().wait_text("ExportDialog/resolution_box/choice_note", "1080 \xC3\x97 1920"));
  ASSERT_TRUE(app().click("ExportStartButton"));
  ASSERT_TRUE(app().wait_shown("ExportCloseButton", 120s)) << "the export did not end";
  ASSERT_EQ(app().text("ExportCloseButton"), "Done") << app().text("ExportResultText/result_text");

  int status = 1;
  const json probe = json::parse(
      run_command({"ffprobe", "-v", "error", "-print_format", "json", "-show_streams", out.string()}, &status),
      nullptr, false);
  ASSERT_EQ(status, 0);
  ASSERT_TRUE(probe.contains("streams"));
  EXPECT_EQ(probe["streams"][0].value("width", 0), 1080);
  EXPECT_EQ(probe["streams"][0].value("height", 0), 1920);
}

// A left-aligned title: the selection frame stands on its letters at the
// picture's left, a click on the letters picks it, and one on the empty middle
// of the picture, where centred letters would be, picks nothing.
TEST_F(Journey, ATitlesFrameAndClickFollowItsLetters) {
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  // A lower timeline gives the picture and the inspector room.
  ASSERT_TRUE(app().drag("timeline_splitter", {0.5, 0.5}, "timeline_panel", {0.5, 0.98}));
  ASSERT_TRUE(app().click("tab_text"));
  ASSERT_TRUE(app().wait_shown("preset_text"));
  // Held by its left edge and let go at the lanes' left edge: the title
  // starts at 0, under the playhead.
  ASSERT_TRUE(app().drag("preset_text", {0.03, 0.5}, "lanes_area", {0.003, 0.08}));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 1; })) << "the title did not land";
  ASSERT_EQ(projection_clips()[0].value("start", -1), 0) << first_clip_text();
  const std::string id = projection_clips()[0].value("id", "");
  ASSERT_TRUE(app().wait_shown("timeline_clip"));
  ASSERT_TRUE(app().click("timeline_clip", {0.5, 0.7}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == id; }))
      << "the title was not selected";
  ASSERT_TRUE(app().wait_shown("TextInspectorContent/align_left_box")) << "the text inspector did not open";
  // The alignment row is brought into the inspector's view by presses down
  // its scroll bar.
  auto in_view = [&] {
    const Rect view = app().rect("text_inspector_scroll"), r = app().rect("TextInspectorContent/align_left_box");
    return r.h > 0 && r.y >= view.y && r.y + r.h <= view.y + view.h;
  };
  for (double at = 0.05; at < 1 && !in_view(); at += 0.05) {
    ASSERT_TRUE(app().click("TextInspectorContent/vertical_bar/scroll_bar_touch", {0.5, at}));
  }
  ASSERT_TRUE(app().wait_for(in_view, 5s)) << "the alignment row cannot be scrolled into view";
  ASSERT_TRUE(app().click("TextInspectorContent/align_left_box"));
  ASSERT_TRUE(app().wait_for([&] {
    const auto clips = projection_clips();
    return clips.size() == 1 && clips[0]["text_style"].value("align_h", -1) == 0;
  })) << first_clip_text();

  // The frame, in fractions of the picture.
  const Rect frame = app().rect("preview_frame");
  ASSERT_GT(frame.w, 0);
  Rect box;
  ASSERT_TRUE(app().wait_for([&] {
    const Rect a = app().rect("gizmo_corner_0"), b = app().rect("gizmo_corner_2");
    box = {(a.x + 5 - frame.x) / frame.w, (a.y + 5 - frame.y) / frame.h, (b.x - a.x) / frame.w, (b.y - a.y) / frame.h};
    return app().shown("gizmo_outline") && box.w > 0 && box.x < 0.3;
  })) << "the frame stays at " << box.x << ", " << box.y << " (" << box.w << " x " << box.h << ")";
  // Letters inside it, none beside it or in the picture's middle.
  // The preview's picture may come after the frame's outline: both read
  // from one drawn picture.
  Colour inside, right_of;
  EXPECT_TRUE(app().wait_for([&] {
    inside = app().colour("preview_frame", {box.x, box.y, box.x + box.w, box.y + box.h});
    right_of = app().colour("preview_frame", {box.x + box.w + 0.01, box.y, 0.95, box.y + box.h});
    return inside.r > 40 && dark(right_of);
  })) << "inside the frame " << describe(inside) << ", beside it " << describe(right_of);

  auto click_picture = [&](double fx, double fy) {
    for (const char* kind : {"press", "release"}) {
      ASSERT_TRUE(app().call({{"op", "mouse"}, {"kind", kind}, {"button", "left"},
                              {"pos", {frame.x + frame.w * fx, frame.y + frame.h * fy}}})
                      .value("ok", false));
    }
  };
  const double mid_y = box.y + box.h / 2;
  ASSERT_TRUE(app().key("Escape"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == ""; }));
  ASSERT_NO_FATAL_FAILURE(click_picture(0.5, mid_y));
  EXPECT_FALSE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }, 1s))
      << "a click on the empty middle picked " << app().global("TimelineState", "selected_clip");
  ASSERT_NO_FATAL_FAILURE(click_picture(box.x + box.w / 2, mid_y));
  EXPECT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == id; }))
      << "a click on the letters picked " << app().global("TimelineState", "selected_clip");
}

}  // namespace
}  // namespace journeys
