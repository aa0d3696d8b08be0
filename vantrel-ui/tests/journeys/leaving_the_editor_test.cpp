// The editor's dialogs close with it: the desktop's close of the window,
// with a dialog of the project open over the editor, goes to the home screen
// without it, so that nothing it does reaches the project just left.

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

}  // namespace
}  // namespace journeys
