// A timeline gesture made on a clip whose timing was just changed, before the
// version that holds the change comes back (a while on a long project): the
// change stands, and the gesture, planned on the clip as it was, is not
// applied over it. Once the version shows, the same gesture applies.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

class TimingGestures : public Journey {
 protected:
  // The long project open, clip 1 (the first of 20,000 one-second clips on
  // the main lane) selected and the inspector showing its speed.
  void open_long_project_showing_speed() {
    ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(20000));
    ASSERT_TRUE(app().wait_shown("rate_dropdown")) << "the inspector shows no speed";
    ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"rate_dropdown"}));
  }
  static std::string first_clip() { return "timeline_clip:0"; }
  // Clip 1's length as the timeline shows it.
  double length() {
    const json d = app().prop(first_clip(), "duration");
    return d.is_number() ? d.get<double>() : -1;
  }
  // Clip 1's speed as the project shown holds it.
  double speed() {
    const json tracks = app().global("Session", "project")["timeline"]["tracks"];
    for (const auto& c : clips_of(tracks)) {
      if (c.value("id", "") == "1") return c.value("speed", -1.0);
    }
    return -1;
  }
  // The speed menu's 2x.
  void choose_twice_as_fast() {
    ASSERT_TRUE(app().click("rate_dropdown"));
    ASSERT_TRUE(app().wait_shown("select_option:5"));
    ASSERT_TRUE(app().click("select_option:5"));
  }
  // Clip 1's right edge dragged to `fraction` of its width as shown.
  bool trim_right_edge_to(double fraction) {
    return app().drag(first_clip() + "/right_trim_zone", {0.5, 0.5}, first_clip() + "/body_zone", {fraction, 0.5},
                      "left", 2);
  }
};

// 2x chosen, and at once the right edge dragged in to a quarter of the clip
// as shown: the clip is half as long (15 ticks) at 2x, not cut to the
// quarter the drag planned on the clip at 1x. Dragged again once that shows,
// the trim applies.
TEST_F(TimingGestures, ATrimMadeBeforeASpeedChangeShowsDoesNotUndoIt) {
  ASSERT_NO_FATAL_FAILURE(open_long_project_showing_speed());
  ASSERT_EQ(length(), 30);
  // Saves of the 20,000 clips keep the worker busy, so that the version of
  // 2x comes in only after the trim is made.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_NO_FATAL_FAILURE(choose_twice_as_fast());
  ASSERT_TRUE(trim_right_edge_to(0.25));
  // A machine quick enough to show 2x before the drag ends plans the trim on
  // the clip at 2x, which is no race at all; the wired test covers the race
  // there.
  if (length() != 30) GTEST_SKIP() << "the speed change showed before the trim was made: nothing to test here";
  ASSERT_TRUE(app().wait_for([&] { return speed() == 2; }, 60s * kTimeScale)) << "2x did not reach the clip";
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(speed(), 2);
  EXPECT_EQ(length(), 15) << "the trim planned on the clip at 1x was applied over 2x";

  ASSERT_TRUE(trim_right_edge_to(0.5));
  ASSERT_TRUE(app().wait_for([&] { return length() < 10; }, 60s * kTimeScale)) << "the trim of the clip shown did not apply";
  EXPECT_EQ(speed(), 2);
}

}  // namespace
}  // namespace journeys
