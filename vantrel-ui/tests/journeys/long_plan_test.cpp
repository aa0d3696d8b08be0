// A previewed plan of many edits in the program's own window: its card keeps
// the count, Apply and Discard inside the assistant panel, above the composer,
// and Apply applies every edit.

#include "assistant_journey.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace journeys {
namespace {

// Half a pixel of slack: a list scrolled to its end puts its last row's foot
// on the viewport's within rounding.
bool inside(const Rect& r, const Rect& outer) {
  return r.w > 0 && r.h > 0 && r.x >= outer.x - 0.5 && r.y >= outer.y - 0.5 &&
         r.x + r.w <= outer.x + outer.w + 0.5 && r.y + r.h <= outer.y + outer.h + 0.5;
}
std::string place(const Rect& r) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.0f, %.0f, %.0f x %.0f)", r.x, r.y, r.w, r.h);
  return text;
}

// Eleven keyframes of the clip's Scale in one model turn, previewed: the card
// lists them in a scrolling list of its own that the wheel and the scroll bar
// move to either end, the composer stays where it was, and a click on Apply's
// centre puts all eleven on the clip.
TEST_F(AssistantJourney, ALongPreviewedPlanKeepsItsButtonsInReachAndApplies) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const std::string clip = clip_id();
  ASSERT_FALSE(clip.empty());
  const std::uint64_t id = std::stoull(clip);
  constexpr int kEdits = 11;
  std::vector<std::pair<std::string, json>> calls;
  for (int i = 0; i < kEdits; ++i) {
    calls.emplace_back("set_param_keyframe",
                       json{{"clip", id}, {"param", "scale"}, {"at", 0.3 * i}, {"value", 1.0 + 0.05 * i}});
  }
  ASSERT_NO_FATAL_FAILURE(answer_with({tool_turn(calls), answer_turn("Scaled.")}));

  const Rect panel = app().rect("assistant_panel_frame");
  const Rect composer_before = app().rect("assistant_composer");
  ASSERT_TRUE(inside(composer_before, panel)) << place(composer_before) << " in " << place(panel);
  ASSERT_EQ(app().global("AssistantState", "preview_before_applying"), true) << "the preview is off at the start";
  ASSERT_TRUE(app().click("assistant_composer_input"));
  ASSERT_TRUE(app().type("scale it up step by step"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_shown("plan_apply_touch")) << "no plan card; the last entry: " << last_row_text();
  ASSERT_TRUE(app().wait_text("plan_count", std::to_string(kEdits) + " planned edits"));

  auto expect_in_reach = [&](const char* when, const Rect& in_panel, const Rect& composer_was) {
    for (const char* part : {"plan_count", "plan_apply", "plan_discard", "plan_rows"}) {
      const Rect r = app().rect(part);
      EXPECT_TRUE(inside(r, in_panel)) << when << ": " << part << " " << place(r) << " is not inside the panel "
                                       << place(in_panel);
    }
    const Rect composer = app().rect("assistant_composer");
    EXPECT_EQ(place(composer), place(composer_was)) << when << ": the plan card moved the composer";
    EXPECT_LE(app().rect("plan_card").y + app().rect("plan_card").h, composer.y)
        << when << ": the card lies over the composer";
    EXPECT_EQ(app().prop("plan_rows_view", "interactive"), true) << when << ": eleven rows do not scroll";
  };
  expect_in_reach("in the 1280 x 800 window", panel, composer_before);

  const std::string first = "plan_entry:0";
  const std::string last = "plan_entry:" + std::to_string(kEdits - 1);
  EXPECT_TRUE(inside(app().rect(first), app().rect("plan_rows"))) << "the list does not start at its first row";
  EXPECT_FALSE(inside(app().rect(last), app().rect("plan_rows"))) << "eleven rows fit without scrolling";
  // The user turns the wheel over the list a notch at a time until its last
  // row shows; the conversation above stays at its newest entry meanwhile.
  EXPECT_TRUE(app().wait_for(
      [&] { return inside(app().rect(last), app().rect("plan_rows")) || !app().wheel("plan_rows", -120); }, 10s))
      << "the wheel does not bring the last row into view: " << place(app().rect(last)) << " in "
      << place(app().rect("plan_rows"));
  const auto conversation = [&](const char* name) {
    return app().prop("assistant_conversation_view", name).get<double>();
  };
  const double conversation_end = conversation("contentHeight") - conversation("height");
  EXPECT_GT(conversation_end, 0) << "the conversation does not overflow above the card";
  EXPECT_NEAR(conversation("contentY"), conversation_end, 1)
      << "the conversation does not show its newest entry above the card";

  // A taller timeline leaves the panel the least that holds its header, the
  // card's count, buttons and two lines of its list, and the composer area.
  const double lowest = panel.h - app().rect("assistant_conversation").h -
                        (app().rect("plan_card").h - app().prop("plan_card", "least_height").get<double>());
  const Rect splitter = app().rect("timeline_splitter");
  ASSERT_GT(splitter.h, 0);
  ASSERT_TRUE(app().drag("timeline_splitter", {0.5, 0.5}, "timeline_splitter",
                         {0.5, 0.5 - (panel.h - lowest) / splitter.h}));
  ASSERT_TRUE(app().wait_for([&] { return std::abs(app().rect("assistant_panel_frame").h - lowest) < 1; }, 5s))
      << "the panel is " << app().rect("assistant_panel_frame").h << " high, not " << lowest;
  const Rect low_panel = app().rect("assistant_panel_frame");
  Rect composer_low = composer_before;
  composer_low.y -= panel.h - low_panel.h;
  expect_in_reach("in the lowest panel", low_panel, composer_low);

  // A press at the top of the bar's track takes the list back to its start.
  ASSERT_TRUE(app().click("plan_rows_scroll_bar", {0.5, 0.05}));
  EXPECT_TRUE(app().wait_for([&] { return inside(app().rect(first), app().rect("plan_rows")); }, 5s))
      << "the scroll bar does not bring the first row back: " << place(app().rect(first)) << " in "
      << place(app().rect("plan_rows"));

  ASSERT_TRUE(app().click("plan_apply"));
  ASSERT_TRUE(app().wait_for([&] { return last_row_kind() == "applied"; }))
      << "the plan was not applied; the last entry: " << last_row_text();
  ASSERT_TRUE(app().wait_for([&] {
    const auto clips = projection_clips();
    return !clips.empty() && clips[0].value("scale_keyframes", json::array()).size() == std::size_t(kEdits);
  })) << first_clip_text();
  EXPECT_FALSE(app().shown("PlanCard/plan_apply"));
}

}  // namespace
}  // namespace journeys
