// The inspector's value boxes stepped and typed into as a user does, in a
// one-clip project and in one long enough that the versions of the project
// come back well after the presses: every value the box allows lands as
// stepped or typed, once, in order, and each is one undo step.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>

namespace journeys {
namespace {

class ValueBoxes : public Journey {
 protected:
  // The fractions the first clip's crop cuts off its left, top, right and
  // bottom edges, as the projection holds them.
  std::array<double, 4> crop_edges() {
    const auto clips = projection_clips();
    if (clips.size() != 1) return {-1, -1, -1, -1};
    const json& c = clips[0];
    const double x = c.value("crop_x", -1.0), y = c.value("crop_y", -1.0);
    return {x, y, 1 - x - c.value("crop_w", -1.0), 1 - y - c.value("crop_h", -1.0)};
  }
  bool crop_is(const std::array<double, 4>& want) {
    const auto got = crop_edges();
    for (std::size_t i = 0; i < 4; ++i) {
      if (std::abs(got[i] - want[i]) > 1e-6) return false;
    }
    return true;
  }
  std::string crop_text() {
    const auto e = crop_edges();
    return std::to_string(e[0]) + " " + std::to_string(e[1]) + " " + std::to_string(e[2]) + " " +
           std::to_string(e[3]);
  }
};

const char* const kEdges[] = {"left", "top", "right", "bottom"};

// Up in each crop box, one press at a time, from 0 to 49 %: every step lands
// and the box shows it. Then values typed over edges set in any order land
// as typed.
TEST_F(ValueBoxes, EveryCropStepAndEveryTypedCropValueLands) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().click("track_lane", {0.1, 0.5}));
  ASSERT_TRUE(app().wait_shown("crop_left/value_input")) << "the inspector shows no crop";
  // A lower timeline leaves room for the four crop rows together.
  ASSERT_TRUE(app().drag("timeline_splitter", {0.5, 0.5}, "timeline_panel", {0.5, 0.98}));
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"crop_left", "crop_bottom"}));

  std::array<double, 4> want{0, 0, 0, 0};
  for (std::size_t edge = 0; edge < 4; ++edge) {
    const std::string box = std::string("crop_") + kEdges[edge] + "/value_input";
    ASSERT_TRUE(app().click(box));
    for (int percent = 1; percent <= 49; ++percent) {
      SCOPED_TRACE(std::string(kEdges[edge]) + " " + std::to_string(percent));
      ASSERT_TRUE(app().key("Up"));
      want[edge] = percent / 100.0;
      ASSERT_TRUE(app().wait_for([&] { return crop_is(want); }, 10s)) << "the crop is " << crop_text();
      ASSERT_TRUE(app().wait_text(box, std::to_string(percent), 5s)) << app().text(box);
    }
  }

  struct Typed {
    std::size_t edge;
    const char* text;
  };
  const Typed typed[] = {{0, "26"}, {0, "27"}, {0, "28"}, {2, "25"}, {0, "40"}, {1, "13"},
                         {3, "0"},  {0, "0"},  {2, "49"}, {1, "49"}, {3, "33"}, {0, "12.5"}};
  for (const Typed& t : typed) {
    const std::string box = std::string("crop_") + kEdges[t.edge] + "/value_input";
    SCOPED_TRACE(std::string(kEdges[t.edge]) + " typed " + t.text);
    ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({box}));
    ASSERT_TRUE(app().click(box));
    ASSERT_TRUE(app().wait_for([&] { return app().prop(box, "activeFocus") == true; }, 5s)) << "the box has no keys";
    ASSERT_TRUE(app().key("Ctrl+A"));
    ASSERT_TRUE(app().type(t.text));
    ASSERT_TRUE(app().key("Return"));
    want[t.edge] = std::stod(t.text) / 100.0;
    ASSERT_TRUE(app().wait_for([&] { return crop_is(want); }, 10s)) << "the crop is " << crop_text();
  }
}

// Up and Down pressed 2 to 100 ms apart in Vignette's Amount on the first of
// 20,000 clips, where each version of the project comes back long after the
// next press: every press sends one step on from the press before, so the
// fifteen presses leave fifteen undo steps, each one step from the next, in
// the order pressed.
TEST_F(ValueBoxes, EffectStepsLandInOrderWhileVersionsLag) {
  ASSERT_NO_FATAL_FAILURE(
      open_long_project_with_clip_1_selected(20000, {{"effects", json::array({{{"effect_id", "vignette"}}})}}));
  const std::string box = "EffectsList/value_input";
  ASSERT_TRUE(app().wait_shown(box)) << "the inspector shows no effect";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({box}));
  ASSERT_EQ(app().text(box), "0.6");
  ASSERT_TRUE(app().click(box));

  const int gaps_ms[] = {2, 100, 5, 60, 14, 40, 8, 80, 3, 20, 2, 14, 5, 9, 3};
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(app().key(i < 10 ? "Up" : "Down"));
    std::this_thread::sleep_for(std::chrono::milliseconds(gaps_ms[i]));
  }
  ASSERT_TRUE(app().wait_text(box, "0.65", 60s)) << app().text(box);
  ASSERT_NO_FATAL_FAILURE(settle());
  ASSERT_EQ(app().text(box), "0.65");

  // Each undo takes back one press, latest first.
  const char* const undone[] = {"0.66", "0.67", "0.68", "0.69", "0.7",  "0.69", "0.68", "0.67",
                                "0.66", "0.65", "0.64", "0.63", "0.62", "0.61", "0.6"};
  for (const char* shown : undone) {
    SCOPED_TRACE(shown);
    ASSERT_TRUE(app().key("Ctrl+Z"));
    ASSERT_TRUE(app().wait_text(box, shown, 60s)) << app().text(box);
  }
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(app().text(box), "0.6");
  EXPECT_EQ(app().global("Session", "can_undo"), false) << "more undo steps than presses";
}

// Vignette and Film Grain on the first of 20,000 clips. Up three times in
// Grain's Amount, Vignette removed while those steps are on their way, then
// Up twice more before the program has caught up: the list shows Grain alone
// at once, with the value sent, and every press lands on it in order, in the
// saved file too, each one undo step.
TEST_F(ValueBoxes, EffectStepsAfterARemovalLandWhileVersionsLag) {
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(
      20000, {{"effects", json::array({{{"effect_id", "vignette"}}, {{"effect_id", "grain"}}})}}));
  const std::string grain = "EffectsList/value_input:1";  // Vignette's Amount comes first
  ASSERT_TRUE(app().wait_shown(grain)) << "the inspector shows no effect";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"EffectsList/remove_effect", grain}));
  ASSERT_EQ(app().text(grain), "0.3");
  ASSERT_TRUE(app().click(grain));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(app().key("Up"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(app().click("EffectsList/remove_effect"));
  // Grain's Amount is the first box now, before any version shows it.
  const std::string first = "EffectsList/value_input";
  EXPECT_EQ(app().text("EffectsList/effect_name"), "Film Grain");
  EXPECT_EQ(app().text(first), "0.33");
  ASSERT_TRUE(app().click(first));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(app().key("Up"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(app().wait_text(first, "0.35", 60s)) << app().text(first);
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(app().text(first), "0.35");
  EXPECT_EQ(read_file(app().home() / "vantrel.log").find("ignored"), std::string::npos) << "a step was refused";

  // The window's dirty flag may still be the opening's when versions lag, so
  // the save is known by the file itself.
  const fs::path file = root_ / "projects" / "Long.vantrel";
  const std::string opened = read_file(file);
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_for(
      [&] { return app().global("Session", "dirty") == false && read_file(file) != opened; }, 60s))
      << "the project was not saved";
  const auto clips = saved_clips(read_json(file));
  ASSERT_FALSE(clips.empty());
  const json effects = clips.front().value("effects", json::array());
  ASSERT_EQ(effects.size(), 1u) << effects.dump();
  EXPECT_EQ(effects[0].value("effect_id", ""), "grain");
  EXPECT_NEAR(effects[0]["params"][0][1].get<double>(), 0.35, 1e-6) << effects.dump();

  // Five steps and the removal, each one undo step, latest first.
  const char* const undone[] = {"0.34", "0.33", "0.33", "0.32", "0.31", "0.3"};
  for (std::size_t i = 0; i < std::size(undone); ++i) {
    SCOPED_TRACE(i);
    const json revision = app().global("Session", "revision");
    ASSERT_TRUE(app().key("Ctrl+Z"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "revision") != revision; }, 60s));
    const std::string box = i < 2 ? first : grain;
    ASSERT_TRUE(app().wait_text(box, undone[i], 60s)) << app().text(box);
  }
  EXPECT_EQ(app().global("Session", "can_undo"), false) << "more undo steps than edits";
}

// Rotation at 72 on the first of 20,000 clips, where each version comes
// back long after the next press. Three rounds of Up three times, Ctrl+Z and
// Up, about 80 ms apart: the Up after each undo starts from what the undo
// left (74 after 73, 74, 75), whatever version shows when it is pressed, so
// the rounds end on 75, 78 and 81, and each undo takes back one press.
TEST_F(ValueBoxes, AStepAfterAnUndoStartsFromWhatTheUndoLeftWhileVersionsLag) {
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(
      20000,
      {{"transform", {{"position", json::array({0.0, 0.0})}, {"scale", 1.0}, {"rotation", 72.0}, {"opacity", 1.0}}}}));
  const std::string box = "transform_rotation/value_input";
  ASSERT_TRUE(app().wait_shown(box)) << "the inspector shows no rotation";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"transform_rotation"}));
  ASSERT_EQ(app().text(box), "72");
  ASSERT_TRUE(app().click(box));
  ASSERT_TRUE(app().wait_for([&] { return app().prop(box, "activeFocus") == true; }, 5s)) << "the box has no keys";

  const char* const round[] = {"Up", "Up", "Up", "Ctrl+Z", "Up"};
  for (int r = 0; r < 3; ++r) {
    for (const char* key : round) {
      ASSERT_TRUE(app().key(key));
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
    }
  }
  ASSERT_TRUE(app().wait_text(box, "81", 60s)) << app().text(box);
  // The box shows the press at once; the project's version of it may come
  // later than settle's quiet spell on a slow machine.
  ASSERT_TRUE(app().wait_for(
      [&] {
        const auto clips = projection_clips();
        return !clips.empty() && clips[0].value("rotation", -1.0) == 81.0;
      },
      60s))
      << "the project never showed the last press";
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(app().text(box), "81");
  const auto clips = projection_clips();
  ASSERT_FALSE(clips.empty());
  EXPECT_EQ(clips[0].value("rotation", -1.0), 81.0) << clips[0].dump();

  // Every press that stands is one undo step, latest first.
  const char* const undone[] = {"80", "79", "78", "77", "76", "75", "74", "73", "72"};
  for (const char* shown : undone) {
    SCOPED_TRACE(shown);
    ASSERT_TRUE(app().key("Ctrl+Z"));
    ASSERT_TRUE(app().wait_text(box, shown, 60s)) << app().text(box);
  }
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(app().text(box), "72");
  EXPECT_EQ(app().global("Session", "can_undo"), false) << "more undo steps than presses";
}

}  // namespace
}  // namespace journeys
