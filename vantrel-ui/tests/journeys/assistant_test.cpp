// Journeys through the assistant panel, against a stand-in chat endpoint on
// this machine that streams the tool calls a model would make: what a plan
// changes in the saved file, and what the plan's own Undo offers and does.

#include "assistant_journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

// The saved clip's transform.
json saved_transform(const fs::path& file) {
  const auto clips = saved_clips(read_json(file));
  return clips.empty() ? json() : clips[0].value("transform", json());
}
// The keyframes of a saved property; empty for a constant.
json keyframes(const json& property) {
  if (property.is_object() && property.contains("kf")) return property["kf"];
  return json::array();
}

// A clip whose Scale has five keyframes (one easing out) and whose Rotation
// is keyed; a plan that sets only its opacity keeps both animations in the
// saved file, after Apply and after Undo and Redo, which give back the files
// as they were byte for byte.
TEST_F(AssistantJourney, APlanThatSetsTheOpacityKeepsTheScaleAndRotationKeyframes) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const std::string clip = clip_id();
  ASSERT_FALSE(clip.empty());
  const std::uint64_t id = std::stoull(clip);
  std::vector<std::pair<std::string, json>> keys;
  for (auto [at, value] : {std::pair{0.0, 1.0}, {0.5, 1.2}, {1.0, 0.8}, {1.5, 1.5}, {2.0, 1.1}}) {
    json args{{"clip", id}, {"param", "scale"}, {"at", at}, {"value", value}};
    if (at == 1.0) args["easing"] = "ease_out";
    keys.emplace_back("set_param_keyframe", args);
  }
  keys.emplace_back("set_param_keyframe", json{{"clip", id}, {"param", "rotation"}, {"at", 0.5}, {"value", 10}});
  keys.emplace_back("set_param_keyframe", json{{"clip", id}, {"param", "rotation"}, {"at", 3.0}, {"value", 40}});
  ASSERT_NO_FATAL_FAILURE(answer_with({tool_turn(keys), answer_turn("Animated."),
                                       tool_turn({{"set_clip_transform", {{"clip", id}, {"opacity", 0.5}}}}),
                                       answer_turn("Half opacity.")}));
  ASSERT_NO_FATAL_FAILURE(request_applied("animate the scale", true));
  const fs::path file = root_ / "projects" / "Animated.vantrel";
  fs::create_directories(file.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(file));
  const std::string animated = read_file(file);
  auto save = [&] {
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_TRUE(app().key("Ctrl+S"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == false; }));
  };

  ASSERT_NO_FATAL_FAILURE(request_applied("half opacity", true));
  EXPECT_EQ(rows()[rows().size() - 3].value("text", ""), "set clip " + clip + " opacity 50%");
  ASSERT_NO_FATAL_FAILURE(save());
  const std::string halved = read_file(file);
  auto expect_animated = [&](const char* when, const json& opacity) {
    const json t = saved_transform(file);
    const json scale = keyframes(t["scale"]);
    EXPECT_EQ(scale.size(), 5u) << when << ": " << t.dump();
    EXPECT_NE(scale.dump().find("ease_out"), std::string::npos) << when << ": " << t.dump();
    EXPECT_EQ(keyframes(t["rotation"]).size(), 2u) << when << ": " << t.dump();
    EXPECT_EQ(t["opacity"], opacity) << when << ": " << t.dump();
  };
  expect_animated("after Apply", 0.5);

  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_NO_FATAL_FAILURE(save());
  expect_animated("after Undo", 1.0);
  EXPECT_EQ(read_file(file), animated) << "the Undo did not give back the project as it was";
  ASSERT_TRUE(app().click("toolbar_redo"));
  ASSERT_NO_FATAL_FAILURE(save());
  expect_animated("after Redo", 0.5);
  EXPECT_EQ(read_file(file), halved) << "the Redo did not give back the plan's project";
}

// The plan's Undo goes when the toolbar's Undo takes the plan back and comes
// back with the Redo. A value half typed in the inspector does not stand in
// its way: the plan is undone, the typed value stays in its box, and Enter
// then sends it.
TEST_F(AssistantJourney, ThePlansUndoFollowsTheToolbarAndLeavesWhatIsTyped) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const std::string clip = clip_id();
  ASSERT_FALSE(clip.empty());
  ASSERT_NO_FATAL_FAILURE(answer_with({tool_turn({{"set_clip_transform", {{"clip", std::stoull(clip)}, {"opacity", 0.5}}}}),
                                       answer_turn("Half opacity.")}));
  ASSERT_NO_FATAL_FAILURE(request_applied("half opacity", false));
  auto opacity = [&] {
    const auto clips = projection_clips();
    return clips.empty() ? -1.0 : clips[0].value("opacity", -1.0);
  };
  ASSERT_TRUE(app().wait_for([&] { return opacity() == 0.5; })) << first_clip_text();
  ASSERT_TRUE(app().wait_shown("AppliedUndoButton")) << "the applied entry offers no Undo";

  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return opacity() == 1.0; })) << first_clip_text();
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("AppliedUndoButton"); }))
      << "the plan's Undo is still offered after the toolbar's Undo took the plan back";
  ASSERT_TRUE(app().click("toolbar_redo"));
  ASSERT_TRUE(app().wait_for([&] { return opacity() == 0.5; })) << first_clip_text();
  ASSERT_TRUE(app().wait_shown("AppliedUndoButton")) << "the Redo did not bring the plan's Undo back";

  // "12" in Rotation, not confirmed, then the plan's Undo.
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown("transform_rotation/value_input")) << "the inspector shows no rotation";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"transform_rotation"}));
  ASSERT_TRUE(app().double_click("transform_rotation/value_input"));
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("12"));
  const std::size_t entries = rows().size();
  ASSERT_TRUE(app().click("undo_touch"));
  ASSERT_TRUE(app().wait_for([&] { return opacity() == 1.0; }))
      << "the plan was not undone; the last entry: " << last_row_text() << "; the clip: " << first_clip_text();
  EXPECT_FALSE(app().wait_for([&] { return rows().size() > entries; }, 1s)) << "the Undo answered: " << last_row_text();
  EXPECT_EQ(projection_clips()[0].value("rotation", -1.0), 0.0) << "the typed value went in";
  EXPECT_EQ(app().text("transform_rotation/value_input"), "12") << "the typed value left its box";
  ASSERT_TRUE(app().key("Return"));
  EXPECT_TRUE(app().wait_for([&] { return projection_clips()[0].value("rotation", -1.0) == 12.0; }))
      << "Enter did not send the typed value: " << first_clip_text();
  EXPECT_EQ(opacity(), 1.0);
}

// A provider that refuses the request with a JSON error body: the panel's
// error row says so in a sentence with the provider's own message, and the
// raw body is only in the log.
TEST_F(AssistantJourney, AProvidersRefusalIsSaidInASentenceWithItsOwnMessage) {
  ASSERT_NO_FATAL_FAILURE(answer_with({fake_server::plain(
      401, R"({"error": {"message": "Invalid API key provided.", "type": "invalid_request_error"}})")}));
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  if (!app().shown("assistant_composer_input")) {
    ASSERT_TRUE(app().click("top_bar_assistant_toggle"));
  }
  ASSERT_TRUE(app().wait_shown("assistant_composer_input"));
  ASSERT_TRUE(app().click("assistant_composer_input"));
  ASSERT_TRUE(app().type("fade it out"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_for([&] { return last_row_kind() == "error"; })) << "no error row: " << last_row_text();
  EXPECT_EQ(last_row_text(),
            "The AI provider refused the request (HTTP 401): Invalid API key provided. \xE2\x80\x94 nothing was applied.");
  EXPECT_TRUE(app().wait_for([&] {
    return read_file(app().home() / "vantrel.log").find("invalid_request_error") != std::string::npos;
  })) << "the raw body is not in the log";
}

// A plan waits on its card when another project is opened: the panel of the
// project opened shows none of the conversation, plan card or later word of
// the project it replaced, and its own request is answered there.
TEST_F(AssistantJourney, AnotherProjectShowsNoneOfTheConversationOfTheOneItReplaced) {
  const fs::path other = root_ / "projects" / "Other.vantrel";
  fs::create_directories(other.parent_path());
  write_project(other, "Other", clip_, 2);
  ASSERT_NO_FATAL_FAILURE(answer_with({tool_turn({{"add_marker", {{"at", 1}, {"name", "Intro"}}}}),
                                       answer_turn("Added an intro marker.")}));
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  if (!app().shown("assistant_composer_input")) {
    ASSERT_TRUE(app().click("top_bar_assistant_toggle"));
  }
  if (app().global("AssistantState", "preview_before_applying") != true) {
    ASSERT_TRUE(app().click("assistant_preview_toggle"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("AssistantState", "preview_before_applying") == true; }));
  }
  ASSERT_TRUE(app().click("assistant_composer_input"));
  ASSERT_TRUE(app().type("an intro marker"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_shown("plan_apply_touch")) << "no plan card; the last entry: " << last_row_text();
  ASSERT_GE(rows().size(), 3u);

  ASSERT_NO_FATAL_FAILURE(open_through_the_file_menu(other));
  ASSERT_TRUE(app().wait_for([&] {
    return app().global("Session", "title") == "Other" && app().global("Session", "opening") == false;
  })) << "the other project did not open";
  EXPECT_TRUE(app().wait_for([&] { return rows().empty(); })) << "the panel still shows: " << last_row_text();
  EXPECT_FALSE(app().wait_for([&] { return !rows().empty(); }, 2s))
      << "a word of the replaced project came in: " << last_row_text();
  EXPECT_FALSE(app().shown("plan_apply_touch")) << "the replaced project's plan is offered";
  EXPECT_TRUE(app().global("Session", "project")["timeline"]["markers"].empty());

  ASSERT_NO_FATAL_FAILURE(answer_with({answer_turn("It has two clips.")}));
  ASSERT_TRUE(app().click("assistant_composer_input"));
  ASSERT_TRUE(app().type("what is in it"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_for([&] { return last_row_text() == "It has two clips."; }))
      << "the opened project's request was not answered: " << last_row_text();
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[0].value("text", ""), "what is in it");
}

}  // namespace
}  // namespace journeys
