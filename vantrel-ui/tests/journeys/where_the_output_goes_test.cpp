// The program never waits on where its output goes. Started with its
// standard output closed, as some launchers start it, the window shows; with
// its output (and its errors) into a pipe whose reader stays but stopped
// reading (a pager at its first screen), every edit lands, the closes end it
// as ever, and the work is kept.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

class WhereTheOutputGoes : public Journey {
 protected:
  std::size_t markers_shown() {
    const json markers = app().global("Session", "project")["timeline"]["markers"];
    return markers.is_array() ? markers.size() : 0;
  }

  void open_a_new_project() {
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_TRUE(app().click("NewProjectCard"));
    ASSERT_TRUE(app().wait_shown("lanes_area")) << "the editor did not open";
  }

  // The editor's close through the desktop, then the home screen's; the
  // program's end.
  int closed_through_the_desktop() {
    if (!app().close_window()) return -2;
    if (!app().wait_shown("NewProjectCard")) return -3;  // the close did nothing
    if (!app().close_window()) return -2;
    if (!app().wait_for([&] { return !app().running(); }, 60s)) return -4;
    return app().exit_status();
  }
};

TEST_F(WhereTheOutputGoes, StartedWithItsOutputClosedTheWindowShows) {
  ASSERT_TRUE(app().start_with(RunningApp::Output::Closed)) << app().diagnostics();
  ASSERT_NO_FATAL_FAILURE(open_a_new_project());
  EXPECT_EQ(closed_through_the_desktop(), 0);
}

TEST_F(WhereTheOutputGoes, AnOutputNobodyReadsHoldsNoEditNorTheClose) {
  ASSERT_TRUE(app().start_with(RunningApp::Output::StalledPipe)) << app().diagnostics();
  ASSERT_NO_FATAL_FAILURE(open_a_new_project());
  ASSERT_NO_FATAL_FAILURE(import_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(drop_clip_on_timeline());
  // Each marker is an edit the worker logs; together far more than the pipe
  // holds.
  constexpr std::size_t kEdits = 40;
  for (std::size_t i = 0; i < kEdits; ++i) {
    ASSERT_NO_FATAL_FAILURE(seek_to(0.02 + 0.95 * static_cast<double>(i) / kEdits));
    ASSERT_TRUE(app().click("toolbar_marker"));
    ASSERT_TRUE(app().wait_for([&] { return markers_shown() == i + 1; }, 20s))
        << "edit " << i + 1 << " did not land";
  }
  EXPECT_GE(app().output_waiting(), 4000u) << "the pipe never filled: the journey shows nothing";
  EXPECT_EQ(closed_through_the_desktop(), 0);

  // Nothing lost: the next start offers the work with every marker.
  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "the next start offered no work";
  ASSERT_TRUE(app().press_button("Restore"));
  ASSERT_TRUE(app().wait_for([&] { return markers_shown() == kEdits; }))
      << "the restored work holds " << markers_shown() << " of " << kEdits << " markers";
}

}  // namespace
}  // namespace journeys
