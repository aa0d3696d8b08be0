// Splitting a clip keeps the transitions at the cuts the split does not
// touch, on screen and in the saved file, through undo and redo.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

// The transitions the program shows, as (left clip, kind).
std::vector<std::pair<std::string, std::string>> shown_transitions(RunningApp& app) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& t : app.global("Session", "project")["timeline"].value("tracks", json::array())) {
    for (const auto& x : t.value("transitions", json::array()))
      out.emplace_back(x.value("clip_id", ""), x.value("transition_id", ""));
  }
  return out;
}

// The transitions of a saved project, as (left clip, kind).
std::vector<std::pair<std::string, std::string>> saved_transitions(const fs::path& file) {
  std::vector<std::pair<std::string, std::string>> out;
  const json saved = read_json(file);
  if (!saved.is_object() || !saved.contains("timeline")) return out;
  for (const auto& track : saved["timeline"].value("tracks", json::array())) {
    for (const auto& x : track.at(1).value("transitions", json::array()))
      out.emplace_back(std::to_string(x.value("left", 0ULL)), x.value("transition_id", ""));
  }
  return out;
}

// A cross-fade joins the first clip to the second; the first is split at
// about 2 s, well before the cut: the cross-fade now joins the first clip's
// right part to the second.
TEST_F(Journey, ASplitOfTheFirstClipKeepsTheCrossFadeAtItsCut) {
  ASSERT_NO_FATAL_FAILURE(start_with_two_clips_on_the_main_lane());
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown("rate_dropdown")) << "the inspector shows no speed";
  ASSERT_TRUE(app().click("tab_transitions"));
  ASSERT_TRUE(app().wait_shown("catalogue_tile_crossfade"));
  ASSERT_TRUE(app().click("catalogue_tile_crossfade"));
  ASSERT_TRUE(app().wait_for([&] { return shown_transitions(app()).size() == 1; })) << "no cross-fade was added";
  const auto faded = shown_transitions(app());
  const auto placed = clip_spans();

  ASSERT_NO_FATAL_FAILURE(seek_to(0.35));
  ASSERT_TRUE(app().wait_for([&] { return playhead_seconds() > 1.0 && playhead_seconds() < 3.0; }))
      << "the playhead is at " << playhead_seconds() << " s";
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().click("toolbar_split"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 3; })) << "Split did not cut the first clip";
  const auto cut = clip_spans();
  std::string right_part;
  for (const auto& c : projection_clips()) {
    if (c.value("start", -1LL) == cut[1].first) right_part = c.value("id", "");
  }
  const std::vector<std::pair<std::string, std::string>> moved{{right_part, "crossfade"}};
  EXPECT_EQ(shown_transitions(app()), moved) << "the cross-fade did not stay at the cut";
  const fs::path project = root_ / "Split.vantrel";
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  EXPECT_EQ(saved_transitions(project), moved) << "the saved file lost the cross-fade";

  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return clip_spans() == placed; })) << "undo did not join the clip again";
  EXPECT_EQ(shown_transitions(app()), faded);
  ASSERT_TRUE(app().click("toolbar_redo"));
  ASSERT_TRUE(app().wait_for([&] { return clip_spans() == cut; })) << "redo did not split again";
  EXPECT_EQ(shown_transitions(app()), moved);
}

}  // namespace
}  // namespace journeys
