// Journeys through the assistant panel about the ids a plan names: what its
// rows and the model were told is what the project holds once it is applied,
// whatever the user made in the window in between.

#include "assistant_journey.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace journeys {
namespace {

// The id a row names after `what` ("marker", "new clip"); 0 when none.
std::uint64_t named_id(const std::string& row, const std::string& what) {
  std::smatch m;
  if (!std::regex_search(row, m, std::regex("\\(" + what + " (\\d+)\\)$"))) return 0;
  return std::stoull(m[1]);
}

// A previewed plan adds a marker, a titles track and a title on it. While it
// waits on its card, the user adds a marker of their own and splits the
// clip. Applied, the plan's things carry the ids its rows named; the next
// request, which removes what the model was told the plan made, leaves the
// user's marker and both halves of the clip in the saved file.
TEST_F(AssistantJourney, TheUsersMarkerAndSplitWhileAPlanWaitsTakeNoIdItNamed) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const json shown = app().global("Session", "project");
  std::uint64_t titles = 1;
  for (const auto& t : shown["timeline"]["tracks"]) titles = std::max<std::uint64_t>(titles, std::stoull(t.value("id", "0")) + 1);
  ASSERT_NO_FATAL_FAILURE(answer_with(
      {tool_turn({{"add_marker", {{"at", 1}, {"name", "Intro"}}},
                  {"add_track", {{"kind", "text"}, {"name", "Titles"}}},
                  {"add_generated", {{"track", titles}, {"start", 0}, {"duration", 2},
                                     {"generator", {{"type", "text"}, {"content", "PLAN"}}}}}}),
       answer_turn("Added.")}));
  if (app().global("AssistantState", "preview_before_applying") != true) {
    ASSERT_TRUE(app().click("assistant_preview_toggle"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("AssistantState", "preview_before_applying") == true; }));
  }
  const std::size_t before = rows().size();
  ASSERT_TRUE(app().click("assistant_composer_input"));
  ASSERT_TRUE(app().type("an intro marker and a title"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_shown("plan_apply_touch")) << "no plan card; the last entry: " << last_row_text();

  ASSERT_TRUE(app().click("toolbar_marker"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "project")["timeline"]["markers"].size() == 1; }))
      << "the user's marker did not land";
  ASSERT_NO_FATAL_FAILURE(split_at(0.5, 0.1, clip_count() + 1));
  ASSERT_TRUE(app().click("plan_apply_touch"));
  ASSERT_TRUE(app().wait_for([&] { return last_row_kind() == "applied"; })) << "not applied: " << last_row_text();

  const auto r = rows();
  ASSERT_GE(r.size(), before + 4);
  const std::uint64_t marker = named_id(r[before + 1].value("text", ""), "marker");
  // The track is named as its header shows it, and has the id the plan gave it.
  EXPECT_EQ(r[before + 2].value("text", ""), "added text track 'Titles' (track " + std::to_string(titles) + ")");
  EXPECT_EQ(r[before + 3].value("text", "").find("on track Titles (new clip "), std::string("added text 'PLAN' at 0.00s for 2.00s ").size())
      << r[before + 3].dump();
  const std::uint64_t title = named_id(r[before + 3].value("text", ""), "new clip");
  const json timeline = app().global("Session", "project")["timeline"];
  std::uint64_t track = 0;
  for (const auto& t : timeline["tracks"]) {
    if (t.value("name", "") == "Titles") track = std::stoull(t.value("id", "0"));
  }
  ASSERT_EQ(track, titles) << timeline["tracks"].dump();
  for (const auto& m : timeline["markers"]) {
    if (m.value("name", "") == "Intro") {
      EXPECT_EQ(m.value("id", ""), std::to_string(marker)) << m.dump();
    }
  }
  for (const auto& c : clips_of(timeline["tracks"])) {
    if (c.value("text", "") == "PLAN") {
      EXPECT_EQ(c.value("id", ""), std::to_string(title)) << c.dump();
    }
  }

  ASSERT_NO_FATAL_FAILURE(answer_with({tool_turn({{"remove_marker", {{"marker", marker}}},
                                                  {"remove_clip", {{"clip", title}}},
                                                  {"remove_track", {{"track", track}}}}),
                                       answer_turn("Removed.")}));
  ASSERT_NO_FATAL_FAILURE(request_applied("remove what you added", false));
  const fs::path file = root_ / "projects" / "Mine.vantrel";
  fs::create_directories(file.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(file));
  const json saved = read_json(file);
  const json markers = saved["timeline"].value("markers", json::array());
  ASSERT_EQ(markers.size(), 1u) << markers.dump();
  EXPECT_EQ(markers[0].value("name", "?"), "") << "the user's marker went: " << markers.dump();
  const auto clips = saved_clips(saved);
  ASSERT_EQ(clips.size(), 2u) << "a half of the user's split went";
  for (const auto& c : clips) EXPECT_TRUE(c["content"].contains("Media")) << c.dump();
  EXPECT_EQ(saved["timeline"].value("tracks", json::array()).size(), 1u);
}

}  // namespace
}  // namespace journeys
