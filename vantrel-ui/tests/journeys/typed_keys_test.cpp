// Journeys of the keys that meet a value being typed in the inspector: what
// the user typed reaches the clip, once, or is dropped when the user says so,
// and no key the box passes on moves the clip.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace journeys {
namespace {

// The one clip's value of `field`, or NaN.
double one_clip_value(const std::vector<json>& clips, const char* field) {
  return clips.size() == 1 ? clips[0].value(field, std::nan("")) : std::nan("");
}

// "45" typed in Rotation, then Up: the clip turns to 46 and stays where it
// was. "77" typed over it, then Escape: the box shows 46 again and nothing is
// sent; the next Escape clears the selection.
TEST_F(Journey, UpAndEscapeInABoxActOnWhatIsTyped) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown("transform_rotation/value_input")) << "the inspector shows no rotation";
  ASSERT_TRUE(app().double_click("transform_rotation/value_input"));
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("45"));
  ASSERT_TRUE(app().key("Up"));
  ASSERT_TRUE(app().wait_for([&] { return one_clip_value(projection_clips(), "rotation") == 46; })) << first_clip_text();
  EXPECT_EQ(one_clip_value(projection_clips(), "position_x"), 0) << first_clip_text();
  EXPECT_EQ(one_clip_value(projection_clips(), "position_y"), 0) << first_clip_text();
  ASSERT_TRUE(app().wait_text("transform_rotation/value_input", "46"));

  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("77"));
  ASSERT_TRUE(app().key("Escape"));
  ASSERT_TRUE(app().wait_text("transform_rotation/value_input", "46"));
  EXPECT_NE(app().global("TimelineState", "selected_clip"), "");
  ASSERT_TRUE(app().key("Escape"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == ""; }))
      << "the second Escape did not clear the selection";
  EXPECT_FALSE(app().wait_for([&] { return one_clip_value(projection_clips(), "rotation") != 46; }, 1s)) << first_clip_text();
}

}  // namespace
}  // namespace journeys
