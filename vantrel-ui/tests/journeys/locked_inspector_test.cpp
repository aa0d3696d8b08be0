// A clip whose track an undo locks again stays selected, and its inspector
// stays open: an edit made there is refused, and the inspector shows the clip
// as the project holds it, not the refused change.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

json shown_tracks(RunningApp& app) { return app.global("Session", "project")["timeline"].value("tracks", json::array()); }

class LockedInspectorJourney : public Journey {
 protected:
  bool locked(int lane) { return shown_tracks(app()).at(lane).value("locked", false); }
  void toggle_lock(int lane) {
    const bool was = locked(lane);
    ASSERT_TRUE(app().click("track_header:" + std::to_string(lane) + "/lock_toggle"));
    ASSERT_TRUE(app().wait_for([&] { return locked(lane) != was; }));
  }
  // Selects the clip at `at` of the lane and undoes the last unlock: the
  // clip is on a locked track again, and still selected. Its id.
  std::string select_and_undo_the_unlock(int lane, double at) {
    const std::string L = std::to_string(lane);
    EXPECT_TRUE(app().click("track_lane:" + L, {at, 0.5}));
    EXPECT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_track") == shown_tracks(app()).at(lane).value("id", ""); }));
    EXPECT_TRUE(app().key("Ctrl+Z"));
    EXPECT_TRUE(app().wait_for([&] { return locked(lane); })) << "the undo did not lock lane " << lane;
    return app().global("TimelineState", "selected_clip").get<std::string>();
  }
  void wait_refused(const std::string& what, const std::string& clip) {
    const std::string refusal = what + " failed: clip " + clip + " is on the locked track ";
    ASSERT_TRUE(app().wait_for([&] { return read_file(app().home() / "vantrel.log").find(refusal) != std::string::npos; }))
        << "not refused: " << refusal;
  }
};

// The video clip and a title, each on a track that was locked and unlocked;
// an undo locks each again while its clip is inspected. Flip H on the video,
// and a new text with Bold on the title, are refused: the inspector shows the
// clip unflipped, and the title's own text, not bold.
TEST_F(LockedInspectorJourney, RefusedEditsOfAClipLockedByAnUndoShowTheClipAsItIs) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().click("tab_text"));
  ASSERT_TRUE(app().wait_shown("preset_text"));
  ASSERT_TRUE(app().drag("preset_text", {0.5, 0.5}, "lanes_area", {0.05, 0.02}));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 2; })) << "the title did not land";
  int video = -1, text = -1;
  const json tracks = shown_tracks(app());
  for (std::size_t i = 0; i < tracks.size(); ++i) (tracks[i].value("kind", -1) == 2 ? text : video) = static_cast<int>(i);
  ASSERT_GE(video, 0);
  ASSERT_GE(text, 0);
  for (int lane : {video, text, text, video}) ASSERT_NO_FATAL_FAILURE(toggle_lock(lane));

  const std::string picture = select_and_undo_the_unlock(video, 0.1);
  ASSERT_NE(picture, "");
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"flip_h"}));
  ASSERT_TRUE(app().click("flip_h"));
  ASSERT_NO_FATAL_FAILURE(wait_refused("set clip crop", picture));
  EXPECT_TRUE(app().wait_for([&] { return app().prop("flip_h", "checked") == false; }, 5s))
      << "Flip H shows the refused flip";

  const std::string title = select_and_undo_the_unlock(text, 0.3);
  ASSERT_NE(title, "");
  ASSERT_TRUE(app().wait_shown("content_input"));
  const std::string stored = app().text("content_input");
  ASSERT_NO_FATAL_FAILURE(seek_to(0.3));
  ASSERT_TRUE(app().click("content_input"));
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("Refused"));
  ASSERT_TRUE(app().click("bold_box"));
  ASSERT_NO_FATAL_FAILURE(wait_refused("set generator", title));
  EXPECT_TRUE(app().wait_for([&] { return app().text("content_input") == stored; }, 5s))
      << "the text box shows the refused text: " << app().text("content_input");
  EXPECT_EQ(app().prop("bold_box", "selected"), false) << "Bold shows the refused style";
  for (const json& c : projection_clips()) {
    EXPECT_FALSE(c.value("flip_h", false));
    if (c.value("id", "") == title) {
      EXPECT_EQ(c.value("text", ""), stored);
    }
  }
}

}  // namespace
}  // namespace journeys
