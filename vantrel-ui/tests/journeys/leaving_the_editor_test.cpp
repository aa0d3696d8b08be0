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
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_for([&] { return !app().running(); }, 60s)) << "the home screen's close did not quit";
  EXPECT_EQ(app().exit_status(), 0);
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
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_for([&] { return !app().running(); }, 60s)) << "the home screen's close did not quit";
  EXPECT_EQ(app().exit_status(), 0);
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
  // The project left behind the home screen was never saved: a new one asks
  // about it first.
  ASSERT_TRUE(app().wait_message()) << "no question about the unsaved project";
  ASSERT_TRUE(app().press_button("Discard"));
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "the editor did not open";
  ASSERT_NO_FATAL_FAILURE(import_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(drop_clip_on_timeline());
  ASSERT_TRUE(app().click("top_bar_export_button"));
  ASSERT_TRUE(app().wait_shown("ExportDialog"));
  EXPECT_EQ(app().global("ExportState", "finished"), false) << "the dialog opened on the last export's end";
  EXPECT_TRUE(app().shown("ExportStartButton"));
  EXPECT_FALSE(app().shown("ExportCloseButton"));
}

}  // namespace
}  // namespace journeys
