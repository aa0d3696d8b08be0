// The first window a user sees, at the size it opens with on a 1280 x 800
// screen and at the smallest size it allows: every label shows whole, and the
// playhead never stands past the end of the project.

#include "journey.hpp"

#include <algorithm>
#include <sstream>

namespace journeys {
namespace {

// Whether `inner` lies inside `outer`, give or take half a pixel.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.w > 0 && inner.x >= outer.x - 0.5 && inner.y >= outer.y - 0.5 &&
         inner.x + inner.w <= outer.x + outer.w + 0.5 && inner.y + inner.h <= outer.y + outer.h + 0.5;
}

std::string describe(const Rect& r) {
  std::ostringstream out;
  out << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
  return out.str();
}

class FirstWindow : public Journey {
 protected:
  // A text shows whole when its item is as wide as its text and lies inside
  // the area that clips it and inside the window.
  void expect_whole(const std::string& path, const std::string& clip_area, const std::string& where) {
    const json item = app().call({{"op", "item"}, {"path", path}, {"props", {"implicitWidth", "visible"}}});
    ASSERT_TRUE(item.value("found", false)) << where << ": no " << path;
    const Rect r{item["x"].get<double>(), item["y"].get<double>(), item["w"].get<double>(), item["h"].get<double>()};
    const double natural = item["props"]["implicitWidth"].get<double>();
    const std::string text = item.value("text", "");
    EXPECT_GE(r.w + 0.5, natural) << where << ": " << path << " \"" << text << "\" is narrower than its text";
    const Rect area = app().rect(clip_area);
    EXPECT_TRUE(inside(r, area)) << where << ": " << path << " \"" << text << "\" at " << describe(r)
                                 << " is cut by " << clip_area << " at " << describe(area);
    const json size = app().window_size();
    const Rect window{0, 0, size["w"].get<double>(), size["h"].get<double>()};
    EXPECT_TRUE(inside(r, window)) << where << ": " << path << " \"" << text << "\" lies outside the window";
  }

  void expect_labels_whole(const std::string& where) {
    settle();
    for (const char* t : {"playhead_time_text", "time_separator_text", "duration_text"}) {
      expect_whole(t, "timecode_box", where);
      expect_whole(t, "preview_panel", where);
    }
    for (const char* b : {"play_pause_icon", "zoom_button", "expand_icon"}) {
      expect_whole(b, "preview_transport_bar", where);
      expect_whole(b, "preview_panel", where);
    }
    // The picture keeps a place of its own, and the assistant's composer
    // stays within reach.
    EXPECT_GT(app().rect("preview_viewport").h, 60) << where;
    if (app().global("AppState", "assistant_visible") == true) {
      EXPECT_TRUE(inside(app().rect("assistant_preview_toggle"), app().rect("assistant_panel")))
          << where << ": the assistant's composer is cut";
    }
    for (const char* tab : {"tab_media", "tab_audio", "tab_text", "tab_stickers", "tab_effects", "tab_transitions"}) {
      expect_whole(std::string(tab) + "/tab_caption", "library_tab_strip", where);
      expect_whole(std::string(tab) + "/tab_caption", "library_panel", where);
    }
    // Every button of the timeline's toolbar, the zoom's "+" at its end
    // included, lies within the bar and the window.
    for (const char* b : {"toolbar_undo", "toolbar_redo", "toolbar_split", "toolbar_marker", "toolbar_delete",
                          "toolbar_timecode", "toolbar_loop", "toolbar_magnet", "toolbar_snap", "toolbar_link",
                          "toolbar_unlink", "toolbar_fit", "toolbar_zoom_out", "toolbar_zoom_in"}) {
      expect_whole(b, "timeline_toolbar", where);
    }
    EXPECT_TRUE(inside(app().rect("toolbar_zoom_slider"), app().rect("timeline_toolbar")))
        << where << ": the zoom slider is cut at " << describe(app().rect("toolbar_zoom_slider"));
    // The ruler's label of the timeline's start.
    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
      const std::string path = "ruler_tick_label:" + std::to_string(i);
      const json item = app().call({{"op", "item"}, {"path", path}, {"props", {"visible"}}});
      if (!item.value("found", false)) break;
      if (item["text"] != "00:00" || item["props"]["visible"] != true) continue;
      seen = true;
      expect_whole(path, "ruler_clip", where);
    }
    EXPECT_TRUE(seen) << where << ": the ruler shows no label at the start";
  }
};

TEST_F(FirstWindow, EveryLabelShowsWholeAtTheDefaultAndTheSmallestSize) {
  ASSERT_NO_FATAL_FAILURE(use_screen("1280x800"));
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_NO_FATAL_FAILURE(import_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(drop_clip_on_timeline());
  const json opened = app().window_size();
  ASSERT_EQ(opened["w"], 1280) << opened.dump();
  ASSERT_EQ(opened["h"], 800) << opened.dump();
  ASSERT_EQ(app().text("duration_text"), "00:00:04:00");
  expect_labels_whole("at 1280 x 800 with the assistant");

  struct Case {
    const char* where;
    bool assistant;
  };
  for (const Case c : {Case{"the smallest window with the assistant", true},
                       Case{"the smallest window without the assistant", false}}) {
    if ((app().global("AppState", "assistant_visible") == true) != c.assistant) {
      ASSERT_TRUE(app().click("top_bar_assistant_toggle"));
      ASSERT_TRUE(app().wait_for([&] { return (app().global("AppState", "assistant_visible") == true) == c.assistant; }));
    }
    const json smallest = app().resize_window(200, 200);
    ASSERT_TRUE(app().wait_for([&] {
      const json now = app().window_size();
      return now["w"] == now["min_w"] && now["h"] == now["min_h"];
    })) << c.where << ": " << app().window_size().dump();
    EXPECT_GT(smallest["min_w"].get<int>(), 200) << "the window allows any size";
    EXPECT_LE(smallest["min_w"].get<int>(), 1280) << "the default window is smaller than its minimum";
    expect_labels_whole(c.where);
    app().resize_window(1280, 800);
  }
}

// What makes the page need more room after the window was made small: the
// assistant shown in a window at its smallest without it, and a long request
// typed into the assistant at the smallest window.
TEST_F(FirstWindow, TheWindowKeepsEveryPanelWholeWhenThePageNeedsMoreRoom) {
  ASSERT_NO_FATAL_FAILURE(use_screen("1280x800"));
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_NO_FATAL_FAILURE(import_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(drop_clip_on_timeline());
  ASSERT_EQ(app().global("AppState", "assistant_visible"), true);
  ASSERT_TRUE(app().click("top_bar_assistant_toggle"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("AppState", "assistant_visible") == false; }));
  app().resize_window(200, 200);
  ASSERT_TRUE(app().wait_for([&] {
    const json now = app().window_size();
    return now["w"] == now["min_w"] && now["h"] == now["min_h"];
  })) << app().window_size().dump();

  // Shown again, the assistant needs a wider and taller window than the one
  // left: the window grows to its new minimum rather than hide the preview.
  ASSERT_TRUE(app().click("top_bar_assistant_toggle"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("AppState", "assistant_visible") == true; }));
  EXPECT_TRUE(app().wait_for([&] {
    const json now = app().window_size();
    return now["w"] >= now["min_w"] && now["h"] >= now["min_h"];
  })) << "the window stays smaller than its minimum: " << app().window_size().dump();
  expect_labels_whole("the assistant shown in the smallest window without it");

  // A request of several lines at the smallest window: the composer keeps
  // its toggle in the panel, and the window's minimum does not move with
  // the text.
  app().resize_window(200, 200);
  settle();
  const json before = app().window_size();
  ASSERT_TRUE(app().click("assistant_composer", {0.3, 0.5}));
  ASSERT_TRUE(app().type("a long request that runs over several lines of the composer, so that its box "
                         "grows with the text as far as it may, and then some more words to be sure"));
  settle();
  const json after = app().window_size();
  EXPECT_EQ(after["min_h"], before["min_h"]) << "the window's minimum grows with the typed text";
  EXPECT_TRUE(inside(app().rect("assistant_preview_toggle"), app().rect("assistant_panel")))
      << "the assistant's composer is cut under a long request";
  EXPECT_TRUE(inside(app().rect("assistant_composer"), app().rect("assistant_panel")))
      << "the assistant's composer box is cut under a long request";
}

TEST_F(FirstWindow, ThePlayheadComesBackWhenTheProjectGetsShorter) {
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_NO_FATAL_FAILURE(import_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(drop_clip_on_timeline());
  ASSERT_TRUE(app().key("End"));
  ASSERT_TRUE(app().wait_text("playhead_time_text", "00:00:04:00"));
  // Undo takes the clip away: the project is empty, the playhead at its end.
  ASSERT_TRUE(app().key("Ctrl+Z"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 0; }));
  EXPECT_TRUE(app().wait_text("duration_text", "00:00:00:00"));
  EXPECT_TRUE(app().wait_text("playhead_time_text", "00:00:00:00")) << app().text("playhead_time_text");
  EXPECT_EQ(app().global("TimelineState", "playhead"), 0);
  // Redo brings the clip back; the playhead stays where the undo left it.
  ASSERT_TRUE(app().key("Ctrl+Shift+Z"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 1; }));
  settle();
  EXPECT_EQ(app().text("playhead_time_text"), "00:00:00:00");
}

TEST_F(FirstWindow, SeveralFilesNamedInTheImportDialogAllImport) {
  const fs::path media = root_ / "media";
  ASSERT_NO_FATAL_FAILURE(make_clip(media / "clipB.mp4", 1));
  ASSERT_NO_FATAL_FAILURE(make_clip(media / "clipC.mp4", 1));
  ASSERT_NO_FATAL_FAILURE(make_tone(media / "tone.wav", 440));
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_TRUE(app().click("import_button"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Import";
  // Typed as a user types several names into the dialog's name box, in the
  // folder that holds them.
  ASSERT_TRUE(app().choose_file(media));
  ASSERT_TRUE(app().wait_file_dialog()) << "the dialog closed on its folder";
  ASSERT_TRUE(app().choose_file("\"clipB.mp4\" \"clipC.mp4\" \"tone.wav\""));
  ASSERT_TRUE(app().wait_for([&] { return app().shown("media_card_*:2"); }))
      << "three files were named, but the pool holds fewer";
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(app().text("media_card_*:" + std::to_string(i) + "/media_caption"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"clipB.mp4", "clipC.mp4", "tone.wav"}));
  EXPECT_FALSE(app().shown("media_card_*:3"));
}

}  // namespace
}  // namespace journeys
