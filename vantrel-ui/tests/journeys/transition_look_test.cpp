// A clip looks the same through its transition as outside it: the preview and
// the exported file show its effects and its opacity while the transition
// runs.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace journeys {
namespace {

// Two clips on the main lane, the first at half opacity, the second with a
// vignette, and a wipe to the left between them. Halfway through the wipe
// the second clip's red fills the right and is dark in its corner; the first
// clip's blue fills the left at half strength over the black background.
TEST_F(Journey, AClipKeepsItsEffectAndOpacityThroughATransition) {
  ASSERT_NO_FATAL_FAILURE(start_with_two_clips_on_the_main_lane());
  ASSERT_TRUE(app().click("toolbar_fit"));
  const auto clips = [&] {
    auto c = projection_clips();
    std::sort(c.begin(), c.end(),
              [](const json& a, const json& b) { return a.value("start", 0LL) < b.value("start", 0LL); });
    return c;
  };
  const auto placed = clip_spans();
  // Where a tick is on the screen, along the lane.
  const Rect lane = app().rect("track_lane");
  const double zoom = app().global("TimelineState", "zoom").get<double>();
  const double scroll = app().global("TimelineInteraction", "scroll_x").get<double>();
  const auto screen_x = [&](double tick) { return lane.x + tick * zoom - scroll; };
  const auto select = [&](std::size_t i) {
    const double x = screen_x(placed[i].first + placed[i].second / 2.0);
    ASSERT_TRUE(app().click("track_lane", {(x - lane.x) / lane.w, 0.5}));
    ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == clips()[i]["id"]; }))
        << "clip " << i << " was not selected";
  };

  // The first clip at 50 % opacity.
  ASSERT_NO_FATAL_FAILURE(select(0));
  ASSERT_TRUE(app().wait_shown("transform_opacity/value_input")) << "the inspector shows no opacity";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"transform_opacity/value_input"}));
  ASSERT_TRUE(app().double_click("transform_opacity/value_input"));
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("50"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_for([&] { return clips()[0].value("opacity", 0.0) == 0.5; }))
      << "the opacity did not reach the project";

  // A vignette on the second.
  ASSERT_NO_FATAL_FAILURE(select(1));
  ASSERT_TRUE(app().click("tab_effects"));
  ASSERT_TRUE(app().wait_shown("catalogue_tile_vignette"));
  ASSERT_TRUE(app().click("catalogue_tile_vignette"));
  ASSERT_TRUE(app().wait_for([&] { return clips()[1].value("effects", json::array()).size() == 1; }))
      << "no vignette was added";

  // A wipe to the left at the first clip's end, then the playhead to the cut,
  // the wipe's middle.
  ASSERT_NO_FATAL_FAILURE(select(0));
  ASSERT_TRUE(app().click("tab_transitions"));
  ASSERT_TRUE(app().wait_shown("catalogue_tile_wipe_left"));
  ASSERT_TRUE(app().click("catalogue_tile_wipe_left"));
  std::int64_t length = 0;
  ASSERT_TRUE(app().wait_for([&] {
    for (const auto& t : app().global("Session", "project")["timeline"].value("tracks", json::array()))
      for (const auto& x : t.value("transitions", json::array())) length = x.value("duration", 0LL);
    return length > 0;
  })) << "no wipe was added";
  const Rect ruler = app().rect("ruler_pointer_area");
  ASSERT_NO_FATAL_FAILURE(seek_to((screen_x(double(placed[1].first)) - ruler.x) / ruler.w));
  const json timeline = app().global("Session", "project")["timeline"];
  const double fps = timeline.value("rate_num", 0.0) / std::max(1.0, timeline.value("rate_den", 1.0));
  const double cut = placed[1].first / fps, half = length / fps / 2;
  ASSERT_TRUE(app().wait_for([&] { return std::abs(playhead_seconds() - cut) < half / 2; }))
      << "the playhead is at " << app().text("toolbar_timecode") << ", the cut at " << cut << " s";
  const double at = playhead_seconds();

  // The blue at half opacity over black; the red, by the vignette's formula
  // at its default amount, at about 0.4 of itself in the far corner.
  const Colour kHalfBlue{15, 30, 100};
  const std::array<double, 4> corner{0.96, 0.0, 1.0, 0.04}, left{0.05, 0.45, 0.15, 0.55}, right{0.8, 0.45, 0.9, 0.55};
  const auto vignetted = [](const Colour& c) { return c.r > 40 && c.r < 130 && c.g < 30 && c.b < 30; };
  auto view = [&](std::array<double, 4> b) { return app().colour("preview_frame", {b[0], b[1], b[2], b[3]}); };
  ASSERT_TRUE(app().wait_for(
      [&] { return vignetted(view(corner)) && near(view(left), kHalfBlue, 20) && near(view(right), kRed); }))
      << "preview in the wipe: corner " << describe(view(corner)) << ", left " << describe(view(left))
      << ", right " << describe(view(right));

  // The exported file shows the same at the same time.
  std::string rgb;
  ASSERT_NO_FATAL_FAILURE(export_and_read_frame(root_ / "exports" / "wipe.mp4", std::lround(at * fps), rgb));
  ASSERT_EQ(rgb.size(), 640u * 360u * 3u);
  EXPECT_TRUE(vignetted(box_colour(rgb, 640, 360, corner))) << describe(box_colour(rgb, 640, 360, corner));
  EXPECT_TRUE(near(box_colour(rgb, 640, 360, left), kHalfBlue, 20)) << describe(box_colour(rgb, 640, 360, left));
  EXPECT_TRUE(near(box_colour(rgb, 640, 360, right), kRed)) << describe(box_colour(rgb, 640, 360, right));
}

}  // namespace
}  // namespace journeys
