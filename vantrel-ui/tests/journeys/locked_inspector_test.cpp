// A clip whose track an undo locks again stays selected, and its inspector
// stays open: an edit made there is refused, and the inspector shows the clip
// as the project holds it, not the refused change.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

json shown_tracks(RunningApp& app) { return app.global("Session", "project")["timeline"].value("tracks", json::array()); }

// V1 locked, unlocked, its clip selected, and the unlock undone: the clip is
// on a locked track again and still inspected. Flip H is refused and shows
// off again, as the clip is.
TEST_F(Journey, ARefusedFlipOfAClipLockedByAnUndoShowsTheClipUnflipped) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  auto locked = [&] { return shown_tracks(app()).at(0).value("locked", false); };
  ASSERT_TRUE(app().click("track_header:0/lock_toggle"));
  ASSERT_TRUE(app().wait_for(locked));
  ASSERT_TRUE(app().click("track_header:0/lock_toggle"));
  ASSERT_TRUE(app().wait_for([&] { return !locked(); }));
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
  ASSERT_TRUE(app().key("Ctrl+Z"));
  ASSERT_TRUE(app().wait_for(locked)) << "the undo did not lock the track again";
  const std::string id = app().global("TimelineState", "selected_clip").get<std::string>();
  ASSERT_NE(id, "") << "the clip is no longer selected";

  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"flip_h"}));
  ASSERT_TRUE(app().click("flip_h"));
  const std::string refusal = "set clip crop failed: clip " + id + " is on a locked track";
  ASSERT_TRUE(app().wait_for([&] { return read_file(app().home() / "vantrel.log").find(refusal) != std::string::npos; }))
      << "the flip was not refused";
  EXPECT_TRUE(app().wait_for([&] { return app().prop("flip_h", "checked") == false; }, 5s))
      << "Flip H shows the refused flip";
  EXPECT_FALSE(projection_clips().at(0).value("flip_h", true));
}

}  // namespace
}  // namespace journeys
