// An adjustment keeps its effects through a transition into the next one: the
// preview and the exported file show both adjustments' looks blended while
// the transition runs, not the picture beneath left bare.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace journeys {
namespace {

using ojson = nlohmann::ordered_json;

// A saved clip record of an adjustment over [start, start + length) with a
// full vignette, as the project file holds it.
ojson adjustment_clip(std::int64_t id, std::int64_t start, std::int64_t length, const ojson& rate) {
  return ojson::array(
      {id,
       {{"id", id},
        {"content", {{"Generated", "Adjustment"}}},
        {"timeline", {{"start", {{"value", start}, {"rate", rate}}}, {"duration", {{"value", length}, {"rate", rate}}}}},
        {"link", nullptr},
        {"transform", {{"position", {0.0, 0.0}}, {"scale", 1.0}, {"rotation", 0.0}, {"opacity", 1.0}}},
        {"effects", ojson::array({{{"effect_id", "vignette"}, {"params", ojson::array({ojson::array({"amount", 1.0})})}}})}}});
}

// The journey clip (red, then blue) under an adjustment track whose two clips,
// each with a full vignette, meet at the clip's middle with a one-second
// cross-fade (no gesture makes adjustment clips; a project file holds them).
// At the cut, the middle of the cross-fade, the corners are dark and the
// centre blue, in the preview and in the exported frame.
TEST_F(Journey, AnAdjustmentKeepsItsEffectsThroughItsTransition) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path project = root_ / "Adjusted.vantrel";
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  const std::size_t clips = clip_count();
  auto file = ojson::parse(read_file(project));
  auto& timeline = file["timeline"];
  const ojson rate = timeline["frame_rate"];
  std::int64_t length = 0;
  for (const auto& track : timeline["tracks"]) {
    if (track.at(1)["kind"] == "Video") length = track.at(1)["clips"].at(0).at(1)["timeline"]["duration"]["value"];
  }
  ASSERT_GT(length, 0) << "no video clip in the saved project";
  const std::int64_t cut = length / 2;
  timeline["tracks"].push_back(ojson::array(
      {900,
       {{"id", 900},
        {"kind", "Adjustment"},
        {"name", "ADJ1"},
        {"enabled", true},
        {"muted", false},
        {"locked", false},
        {"duck_source", false},
        {"clips", ojson::array({adjustment_clip(901, 0, cut, rate), adjustment_clip(902, cut, length - cut, rate)})},
        {"transitions", ojson::array({{{"left", 901}, {"right", 902}, {"transition_id", "crossfade"}, {"duration", 30}}})}}}));
  timeline["order"].push_back(900);
  timeline["clip_index"].push_back(ojson::array({901, 900}));
  timeline["clip_index"].push_back(ojson::array({902, 900}));
  std::ofstream(project) << file.dump();
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Open";
  ASSERT_TRUE(app().choose_file(project));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == clips + 2; })) << "the adjusted project did not open";

  // The playhead to the cut.
  ASSERT_TRUE(app().click("toolbar_fit"));
  const Rect lane = app().rect("track_lane");
  const Rect ruler = app().rect("ruler_pointer_area");
  const double zoom = app().global("TimelineState", "zoom").get<double>();
  const double scroll = app().global("TimelineInteraction", "scroll_x").get<double>();
  ASSERT_NO_FATAL_FAILURE(seek_to((lane.x + double(cut) * zoom - scroll - ruler.x) / ruler.w));
  const double fps = double(rate.value("num", 30)) / std::max(1, rate.value("den", 1));
  ASSERT_TRUE(app().wait_for([&] { return std::abs(playhead_seconds() - cut / fps) < 0.25; }))
      << "the playhead is at " << app().text("toolbar_timecode") << ", the cut at " << cut / fps << " s";
  const std::int64_t at = std::lround(playhead_seconds() * fps);

  const std::array<double, 4> corner{0.96, 0.0, 1.0, 0.04}, centre{0.4, 0.4, 0.6, 0.6};
  auto view = [&](std::array<double, 4> b) { return app().colour("preview_frame", {b[0], b[1], b[2], b[3]}); };
  ASSERT_TRUE(app().wait_for([&] { return dark(view(corner)) && near(view(centre), kBlue); }))
      << "preview in the cross-fade: corner " << describe(view(corner)) << ", centre " << describe(view(centre));

  // The exported file shows the same at the same time.
  std::string rgb;
  ASSERT_NO_FATAL_FAILURE(export_and_read_frame(root_ / "exports" / "adjusted.mp4", at, rgb));
  ASSERT_EQ(rgb.size(), 640u * 360u * 3u);
  EXPECT_TRUE(dark(box_colour(rgb, 640, 360, corner))) << describe(box_colour(rgb, 640, 360, corner));
  EXPECT_TRUE(near(box_colour(rgb, 640, 360, centre), kBlue)) << describe(box_colour(rgb, 640, 360, centre));
}

}  // namespace
}  // namespace journeys
