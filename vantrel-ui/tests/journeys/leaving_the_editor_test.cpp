// The editor's dialogs close with it: the desktop's close of the window,
// with a dialog of the project open over the editor, goes to the home screen
// without it, so that nothing it does reaches the project just left. An
// export still running is the exception: it goes on, and its dialog stays in
// sight over the home screen until the user has seen its end.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

TEST_F(Journey, TheExportDialogClosesWithTheEditor) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().click("top_bar_export_button"));
  ASSERT_TRUE(app().wait_shown("ExportDialog"));
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_for([&] { return app().global("AppState", "show_home") == true; }))
      << "the desktop's close did not leave the editor";
  EXPECT_TRUE(app().wait_for([&] { return !app().shown("ExportDialog"); }, 5s))
      << "the export dialog stayed over the home screen";
  EXPECT_EQ(app().global("AppState", "show_export_dialog"), false);
  ASSERT_NO_FATAL_FAILURE(close_home_and_quit());
}

// Closing the editor while an export runs: the home screen shows the export's
// dialog with its progress moving and its cancel; cancelled, it says so, and
// Close leaves the home screen free, no unfinished file left.
TEST_F(Journey, ARunningExportStaysInSightOverTheHomeScreen) {
  const fs::path out = root_ / "exports" / "untitled.mp4";
  ASSERT_NO_FATAL_FAILURE(start_long_export(out));
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_for([&] { return app().global("AppState", "show_home") == true; }))
      << "the desktop's close did not leave the editor";
  ASSERT_TRUE(app().wait_shown("ExportDialog", 5s)) << "the home screen shows nothing of the running export";
  EXPECT_EQ(app().global("ExportState", "running"), true);
  ASSERT_TRUE(app().wait_shown("ExportProgress"));
  ASSERT_TRUE(app().wait_shown("ExportAbortButton"));
  const auto done_at = [&] { return app().global("ExportState", "frames_done").get<double>(); };
  const double first = done_at();
  EXPECT_TRUE(app().wait_for([&] { return done_at() > first; }, 60s)) << "the progress shown does not move";

  ASSERT_TRUE(app().click("ExportAbortButton"));
  ASSERT_TRUE(app().wait_shown("ExportCloseButton", 120s)) << "the cancelled export did not end";
  EXPECT_EQ(app().text("ExportCloseButton"), "Close") << "the export finished before it was cancelled";
  EXPECT_EQ(app().text("ExportResultText/result_text"), "Export cancelled");
  EXPECT_TRUE(hidden_temporaries(out.parent_path()).empty()) << "the cancelled export left its file";
  ASSERT_TRUE(app().click("ExportCloseButton"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("ExportDialog"); }, 5s));
  EXPECT_EQ(app().global("AppState", "show_home"), true);
  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  ASSERT_NO_FATAL_FAILURE(close_home_and_quit());
}

// An export that ends over the home screen says so there, and its file is
// whole; once its dialog is closed, the next project's export dialog starts
// from a fresh job, not the last one's result.
TEST_F(Journey, AnExportEndedOverHomeLeavesTheNextFresh) {
  const fs::path out = root_ / "exports" / "untitled.mp4";
  ASSERT_NO_FATAL_FAILURE(start_long_export(out));
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_for([&] { return app().global("AppState", "show_home") == true; }))
      << "the desktop's close did not leave the editor";
  ASSERT_TRUE(app().wait_shown("ExportDialog", 5s)) << "the home screen shows nothing of the running export";
  // Escape does not send a running export's dialog away.
  ASSERT_TRUE(app().key("Escape"));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(app().shown("ExportDialog")) << "Escape hid the running export";
  ASSERT_TRUE(app().wait_shown("ExportCloseButton", 300s)) << "the export did not end";
  EXPECT_EQ(app().text("ExportCloseButton"), "Done") << app().text("ExportResultText/result_text");
  EXPECT_TRUE(fs::is_regular_file(out));
  EXPECT_TRUE(hidden_temporaries(out.parent_path()).empty()) << "the export left its hidden file";
  ASSERT_TRUE(app().click("ExportCloseButton"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("ExportDialog"); }, 5s));

  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  ASSERT_TRUE(app().click("NewProjectCard"));
  // The project closed during the export is not asked about again: its work
  // was kept when the editor closed.
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "the editor did not open: " << app().message_text();
  EXPECT_FALSE(app().wait_message(2s)) << "asked about the closed project: " << app().message_text();
  EXPECT_EQ(app().global("Session", "dirty"), false) << "the new project came up with the closed one's changes";
  ASSERT_NO_FATAL_FAILURE(import_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(drop_clip_on_timeline());
  ASSERT_TRUE(app().click("top_bar_export_button"));
  ASSERT_TRUE(app().wait_shown("ExportDialog"));
  EXPECT_EQ(app().global("ExportState", "finished"), false) << "the dialog opened on the last export's end";
  EXPECT_TRUE(app().shown("ExportStartButton"));
  EXPECT_FALSE(app().shown("ExportCloseButton"));
}

// The editor's close leaves the project, its unsaved work kept by the
// autosave: the home screen's New or a recent project then takes its place
// without asking about it, the new project is clean, and the closed
// project's work is offered at the next start, as after a quit.
TEST_F(Journey, AClosedProjectIsNotAskedAboutAgain) {
  struct Case {
    const char* what;
    bool saved;  // the project has a file, opened again from the recent list
    std::string offered;
  };
  const std::vector<Case> cases = {
      {"untitled, then New", false, "an unsaved project"},
      {"saved, then the same file from the recent list", true, "Holiday"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The work the case before left for a start of its own.
    fs::remove_all(autosave_folder());
    ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
    const fs::path project = root_ / "projects" / "Holiday.vantrel";
    if (c.saved) {
      fs::create_directories(project.parent_path());
      ASSERT_NO_FATAL_FAILURE(save_as(project));
      ASSERT_NO_FATAL_FAILURE(split_at(0.5, 0.1, 2));
    }
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_TRUE(app().click("top_bar_close"));
    ASSERT_TRUE(app().wait_shown("NewProjectCard")) << "the editor did not close: " << app().message_text();
    if (c.saved) {
      ASSERT_TRUE(app().wait_for([&] { return app().text("RecentList/name_label") == "Holiday"; }));
      ASSERT_TRUE(app().click("RecentList/name_label"));
    } else {
      ASSERT_TRUE(app().click("NewProjectCard"));
    }
    ASSERT_TRUE(app().wait_shown("lanes_area")) << "the next project did not open: " << app().message_text();
    EXPECT_FALSE(app().wait_message(2s)) << "asked about the closed project: " << app().message_text();
    EXPECT_EQ(app().global("Session", "dirty"), false);
    EXPECT_EQ(clip_count(), c.saved ? 1u : 0u) << "the next project is not what its file holds";
    // Past an autosave of the next project, which takes the same slot name.
    ASSERT_TRUE(app().click("top_bar_close"));
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_NO_FATAL_FAILURE(close_home_and_quit());

    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_message()) << "the closed project's work was not offered";
    EXPECT_EQ(app().message_text(), "Vantrel was closed while \xE2\x80\x9C" + c.offered +
                                        "\xE2\x80\x9D had unsaved changes. Restore them?");
    ASSERT_TRUE(app().press_button("Restore"));
    ASSERT_TRUE(app().wait_for([&] { return clip_count() == (c.saved ? 2u : 1u); }, 60s))
        << "the restored work is not the closed project's";
    ASSERT_NO_FATAL_FAILURE(app().finish());
  }
}

// A saved project closed to the home screen with unsaved work (while its
// export runs, or not), then opened again from the recent list and closed
// with nothing changed: the work the first close kept is still offered at
// the next start.
TEST_F(Journey, AClosedProjectReopenedKeepsItsWork) {
  for (const bool exporting : {false, true}) {
    SCOPED_TRACE(exporting ? "closed during an export" : "closed");
    fs::remove_all(autosave_folder());
    const fs::path long_clip = root_ / "media" / "long_clip.mp4";
    if (!fs::exists(long_clip)) {
      ASSERT_NO_FATAL_FAILURE(make_clip(long_clip, 30));
    }
    ASSERT_NO_FATAL_FAILURE(start_with_clip(long_clip));
    const fs::path project = root_ / "projects" / "Holiday.vantrel";
    fs::create_directories(project.parent_path());
    fs::remove(project);
    ASSERT_NO_FATAL_FAILURE(save_as(project));
    ASSERT_NO_FATAL_FAILURE(split_at(0.5, 0.1, 2));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    const fs::path out = root_ / "exports" / "holiday.mp4";
    if (exporting) {
      fs::create_directories(out.parent_path());
      ASSERT_NO_FATAL_FAILURE(choose_export_destination(out));
      ASSERT_TRUE(app().click("ExportStartButton"));
      ASSERT_TRUE(app().wait_for([&] { return !hidden_temporaries(out.parent_path()).empty(); }))
          << "the export did not start";
      ASSERT_TRUE(app().close_window());
    } else {
      ASSERT_TRUE(app().click("top_bar_close"));
    }
    ASSERT_TRUE(app().wait_for([&] { return app().global("AppState", "show_home") == true; }))
        << "the editor did not close: " << app().message_text();
    if (exporting) {
      ASSERT_TRUE(app().wait_shown("ExportCloseButton", 300s)) << "the export did not end";
      EXPECT_EQ(app().text("ExportCloseButton"), "Done") << app().text("ExportResultText/result_text");
      ASSERT_TRUE(app().click("ExportCloseButton"));
      ASSERT_TRUE(app().wait_for([&] { return !app().shown("ExportDialog"); }, 5s));
    }
    ASSERT_TRUE(app().wait_for([&] { return app().text("RecentList/name_label") == "Holiday"; }));
    ASSERT_TRUE(app().click("RecentList/name_label"));
    ASSERT_TRUE(app().wait_shown("lanes_area")) << "the project did not open: " << app().message_text();
    EXPECT_FALSE(app().wait_message(2s)) << "asked about the closed project: " << app().message_text();
    EXPECT_EQ(clip_count(), 1u) << "the project is not what its file holds";
    ASSERT_TRUE(app().click("top_bar_close"));
    ASSERT_TRUE(app().wait_shown("NewProjectCard")) << app().message_text();
    ASSERT_NO_FATAL_FAILURE(close_home_and_quit());

    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_message()) << "the closed project's work was not offered";
    EXPECT_EQ(app().message_text(),
              "Vantrel was closed while \xE2\x80\x9CHoliday\xE2\x80\x9D had unsaved changes. Restore them?");
    ASSERT_TRUE(app().press_button("Restore"));
    EXPECT_TRUE(app().wait_for([&] { return clip_count() == 2u; }, 60s)) << "the restored work is not the closed project's";
    ASSERT_NO_FATAL_FAILURE(app().finish());
  }
}

}  // namespace
}  // namespace journeys
