// Another project opened behind dialogs that wait for an answer: each dialog
// belongs to the project it was opened for and closes as cancelled, and
// nothing it would have done reaches the project now open, not even an
// answer given to it all the same. And while a dialog of the window is
// open, no wheel or drag reaches what lies behind it.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace journeys {
namespace {

class BehindADialog : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    other_ = root_ / "projects" / "B.vantrel";
    fs::create_directories(other_.parent_path());
    write_project(other_, "B", clip_, 2);
  }

  std::size_t file_dialogs() {
    std::size_t n = 0;
    for (const auto& w : app().widgets()) n += w.value("class", "") == "QFileDialog";
    return n;
  }
  std::size_t media_count() {
    const json project = app().global("Session", "project");
    return project.is_object() && project.contains("media") && project["media"].is_array() ? project["media"].size()
                                                                                          : 0;
  }
  bool shows_b() { return app().global("Session", "title") == "B" && clip_count() == 2; }

  fs::path other_;
};

// A new, empty project; B is on the recent list. Save As opens its dialog,
// Import its own; behind them the top bar's close goes home and the recent
// row opens B. Both dialogs close; answered anyway ("Acopy", another clip),
// B's file is not written elsewhere, the window does not rename it, and no
// media is added to it.
TEST_F(BehindADialog, SaveAsAndImportLeftOpenChangeNothingInTheNextProject) {
  const fs::path other_clip = root_ / "media" / "other_clip.mp4";
  ASSERT_NO_FATAL_FAILURE(make_clip(other_clip, 1));
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_NO_FATAL_FAILURE(open_through_the_file_menu(other_));
  ASSERT_TRUE(app().wait_for([&] { return shows_b(); })) << "B did not open";
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_TRUE(app().wait_shown("RecentList"));
  ASSERT_TRUE(app().click("NewProjectCard"));
  ASSERT_TRUE(app().wait_for([&] { return app().shown("lanes_area") && clip_count() == 0; }))
      << "the new project did not open";
  const std::string b_file = read_file(other_);

  ASSERT_TRUE(app().key("Ctrl+Shift+S"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Save As";
  ASSERT_TRUE(app().click("import_button"));
  ASSERT_TRUE(app().wait_for([&] { return file_dialogs() == 2; })) << "no file dialog after Import";
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_TRUE(app().wait_for([&] { return app().text("RecentList/name_label") == "B"; }));
  ASSERT_TRUE(app().click("RecentList/name_label"));
  ASSERT_TRUE(app().wait_for([&] { return shows_b(); })) << "B did not open from the recent list";

  EXPECT_TRUE(app().wait_for([&] { return file_dialogs() == 0; }, 5s))
      << "the empty project's dialogs stayed open over B";
  const fs::path copy = root_ / "projects" / "Acopy.vantrel";
  if (file_dialogs() > 0) {
    ASSERT_TRUE(app().choose_file_in("Open", other_clip));
    ASSERT_TRUE(app().wait_for([&] { return file_dialogs() == 1; }));
    ASSERT_TRUE(app().choose_file_in("Save As", copy));
  }
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(fs::exists(copy)) << "B was written to the name chosen for the empty project";
  EXPECT_EQ(read_file(other_), b_file);
  EXPECT_EQ(app().global("Session", "title"), "B");
  EXPECT_EQ(app().global("Session", "dirty"), false);
  EXPECT_EQ(media_count(), 1u) << "the media chosen for the empty project was added to B";
  EXPECT_EQ(clip_count(), 2u);
}

// Save As and, behind it, File, Open of a project long to load; while it
// loads, the name of another project's file is given to Save As, whose own
// question asks whether to replace it. The project that opens closes both
// unanswered, and the program goes on: the other file is as it was, and the
// window shows the project opened, by its own name.
TEST_F(BehindADialog, AFileDialogAskingItsOwnQuestionClosesWithTheProjectItWasFor) {
  const fs::path slow = root_ / "projects" / "Slow.vantrel";
  write_project(slow, "Slow", clip_, 30000);
  const fs::path kept = root_ / "projects" / "Kept.vantrel";
  write_project(kept, "Kept", clip_, 3);
  const std::string kept_file = read_file(kept);
  ASSERT_NO_FATAL_FAILURE(start_new_project());

  ASSERT_TRUE(app().key("Ctrl+Shift+S"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Save As";
  ASSERT_TRUE(app().click("top_bar_file_button"));
  ASSERT_TRUE(app().wait_shown("file_open"));
  ASSERT_TRUE(app().click("file_open"));
  ASSERT_TRUE(app().wait_for([&] { return file_dialogs() == 2; })) << "no file dialog after File, Open";
  ASSERT_TRUE(app().choose_file_in("Open", slow));
  ASSERT_TRUE(app().choose_file_in("Save As", kept));
  ASSERT_TRUE(app().wait_for([&] {
    return app().message_text().find("already exists") != std::string::npos || app().global("Session", "title") == "Slow";
  })) << "the save dialog asked nothing";
  ASSERT_NE(app().global("Session", "title"), "Slow") << "the project opened before the save dialog asked";

  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "title") == "Slow"; }, 120s))
      << "the slow project did not open";
  EXPECT_TRUE(app().wait_for([&] { return app().widgets().empty(); }, 5s))
      << "the save dialog or its question stayed open over the project opened";
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(app().running()) << "the program ended as the dialog closed";
  EXPECT_EQ(read_file(kept), kept_file);
  EXPECT_EQ(app().global("Session", "title"), "Slow");
  EXPECT_EQ(app().global("Session", "dirty"), false);
}

struct Opening {
  const char* name;
  // What the dialog shows while it is open.
  const char* shown;
  std::function<bool(RunningApp&)> open;
  std::function<bool(RunningApp&)> close;
};

// A saved project of three clips, clip 1 selected. Each of the window's
// dialogs opens in turn: Export (top bar), Settings (gear), Canvas (File
// menu), the removal of the media its clips use (the card's menu), and the
// error of a file opened that is no project. With each open, Ctrl+wheel
// turns over the lanes and over the preview, and a drag runs across the
// lanes from clip 1: the timeline's and the preview's zooms stay as they
// were and no clip moves. Once the last dialog is gone, the same wheel
// zooms both.
TEST_F(BehindADialog, NoWheelOrDragReachesTheWindowBehindAnOpenDialog) {
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(3));
  const fs::path bad = root_ / "media" / "Not a project.vantrel";
  std::ofstream(bad) << "not a project";
  const auto zooms = [&] {
    return std::make_pair(app().global("TimelineState", "zoom").get<double>(),
                          app().global("PreviewState", "zoom").get<double>());
  };
  const auto wheel_behind = [&] {
    return app().wheel("lanes_area", 120, {"ctrl"}, {0.5, 0.5}) &&
           app().wheel("preview_canvas_area", 120, {"ctrl"}, {0.5, 0.5}) &&
           app().wheel("lanes_area", -240, {"ctrl"}, {0.2, 0.3}) &&
           app().wheel("preview_canvas_area", -240, {"ctrl"}, {0.8, 0.2});
  };
  const Opening openings[] = {
      {"export", "ExportDialog", [](RunningApp& a) { return a.click("top_bar_export_button"); },
       [](RunningApp& a) { return a.key("Escape"); }},
      {"settings", "settings_dialog", [](RunningApp& a) { return a.click("top_bar_settings_button"); },
       [](RunningApp& a) { return a.key("Escape"); }},
      {"canvas", "CanvasDialog",
       [](RunningApp& a) {
         return a.click("top_bar_file_button") && a.wait_shown("file_canvas_settings") &&
                a.click("file_canvas_settings");
       },
       [](RunningApp& a) { return a.key("Escape"); }},
      {"remove media", "RemoveMediaDialog",
       [](RunningApp& a) {
         return a.click("media_card_*", {}, "right") && a.wait_shown("remove_entry") && a.click("remove_entry");
       },
       [](RunningApp& a) { return a.click("remove_media_cancel"); }},
      {"error", "ErrorDialog",
       [&bad](RunningApp& a) {
         return a.key("Ctrl+O") && a.wait_file_dialog() && a.choose_file(bad);
       },
       [](RunningApp& a) { return a.click("error_ok"); }},
  };
  const Rect area = app().rect("lanes_area"), lane = app().rect("track_lane");
  ASSERT_GT(area.h, 0);
  const double lane_at = (lane.y + lane.h / 2 - area.y) / area.h;
  const auto before = zooms();
  const auto spans = clip_spans();
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.name);
    ASSERT_TRUE(o.open(app()));
    ASSERT_TRUE(app().wait_shown(o.shown)) << o.name << " did not open";
    ASSERT_TRUE(wheel_behind());
    ASSERT_TRUE(app().drag("lanes_area", {0.01, lane_at}, "lanes_area", {0.6, lane_at}));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(zooms(), before) << "a zoom behind the dialog changed";
    EXPECT_EQ(clip_spans(), spans) << "a clip moved behind the dialog";
    // A click on its backdrop closes the removal's question: the drag
    // ended as one.
    if (app().shown(o.shown)) {
      ASSERT_TRUE(o.close(app()));
    }
    ASSERT_TRUE(app().wait_for([&] { return !app().shown(o.shown); }, 5s)) << o.name << " did not close";
  }
  EXPECT_EQ(app().global("Session", "dirty"), false) << "the project was marked";

  // With no dialog the same wheel reaches both.
  ASSERT_TRUE(app().wheel("lanes_area", 120, {"ctrl"}, {0.5, 0.5}));
  ASSERT_TRUE(app().wheel("preview_canvas_area", 120, {"ctrl"}, {0.5, 0.5}));
  EXPECT_TRUE(app().wait_for([&] {
    const auto now = zooms();
    return now.first != before.first && now.second != before.second;
  }, 5s)) << "the wheel zooms nothing without a dialog";
}

}  // namespace
}  // namespace journeys
