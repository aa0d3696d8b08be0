// The project pane's "Modify" opens the canvas settings, as File > "Canvas
// Settings…" does; and a marker asked for at a tick that has one adds none,
// whichever way it is asked for.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

class ProjectPaneJourney : public Journey {
 protected:
  std::size_t marker_count() { return app().global("Session", "project")["timeline"].value("markers", json::array()).size(); }
};

// With nothing selected the inspector shows the project; its "Modify" opens
// the canvas settings, which close as they do from the File menu.
TEST_F(ProjectPaneJourney, ModifyOpensTheCanvasSettings) {
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_TRUE(app().wait_shown("modify_button"));
  EXPECT_FALSE(app().shown("CanvasDialog"));
  ASSERT_TRUE(app().click("modify_button"));
  ASSERT_TRUE(app().wait_shown("CanvasDialog")) << "Modify did not open the canvas settings";
  ASSERT_TRUE(app().key("Escape"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("CanvasDialog"); }));
  ASSERT_TRUE(app().click("top_bar_file_button"));
  ASSERT_TRUE(app().wait_shown("file_canvas_settings"));
  ASSERT_TRUE(app().click("file_canvas_settings"));
  EXPECT_TRUE(app().wait_shown("CanvasDialog"));
}

// M twice and the toolbar's marker button at one playhead: one marker, one
// undo step. At another tick M adds the second.
TEST_F(ProjectPaneJourney, AMarkerAtATickThatHasOneAddsNone) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(seek_to(0.3));
  ASSERT_TRUE(app().key("M"));
  ASSERT_TRUE(app().wait_for([&] { return marker_count() == 1; })) << "M added no marker";
  ASSERT_TRUE(app().key("M"));
  ASSERT_TRUE(app().click("toolbar_marker"));
  ASSERT_TRUE(app().key("M"));
  // Whatever the second press could add has come by the time a later edit's
  // version shows.
  ASSERT_NO_FATAL_FAILURE(seek_to(0.6));
  ASSERT_TRUE(app().key("M"));
  ASSERT_TRUE(app().wait_for([&] { return marker_count() >= 2; }));
  EXPECT_EQ(marker_count(), 2u) << "a press at a tick with a marker added one";
  ASSERT_TRUE(app().key("Ctrl+Z"));
  ASSERT_TRUE(app().wait_for([&] { return marker_count() == 1; }));
  ASSERT_TRUE(app().key("Ctrl+Z"));
  EXPECT_TRUE(app().wait_for([&] { return marker_count() == 0; })) << "the presses at one tick left undo steps";
}

}  // namespace
}  // namespace journeys
