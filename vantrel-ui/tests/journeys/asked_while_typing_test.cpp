// What the user asks for while a box holds the keys: the question a save or a
// close asks opens at once, over any box, with the box's typing sent first;
// a box's own undo and redo come before the project's; a value typed or a
// nudge keys only its own property; and an open menu takes the pointer as a
// dialog does. Keys go one by one at a user's pace (80 to 200 ms).

#include "journey.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace journeys {
namespace {

// A user's pace: the gap after each key cycles through these.
constexpr std::chrono::milliseconds kPace[] = {80ms, 150ms, 200ms, 120ms};

// Where the keys are typed.
struct Box {
  const char* name;
  const char* path;
  bool inspector;  // a row of the video inspector (scrolled into view)
};
const Box kRotation{"Rotation", "transform_rotation/value_input", true};
const Box kComposer{"the assistant's composer", "assistant_composer_input", false};

class AskedWhileTyping : public Journey {
 protected:
  double clip_1(const char* field) {
    const auto clips = projection_clips();
    return clips.empty() ? std::nan("") : clips[0].value(field, std::nan(""));
  }
  bool has_keys(const std::string& path) { return app().prop(path, "activeFocus") == true; }

  // Every character of `text`, one key at a time at a user's pace.
  void type_at_pace(const std::string& text) {
    std::size_t i = 0;
    for (const char c : text) {
      ASSERT_TRUE(app().type(std::string(1, c)));
      std::this_thread::sleep_for(kPace[i++ % std::size(kPace)]);
    }
  }
  // Clicks into `box`, bringing it into view first; a value box's text is
  // selected, so that what is typed replaces it.
  void click_into(const Box& box) {
    if (box.inspector) {
      ASSERT_TRUE(app().wait_shown(box.path)) << "the inspector shows no " << box.name;
      ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({box.path}));
    } else if (!app().shown(box.path)) {
      ASSERT_TRUE(app().click("top_bar_assistant_toggle"));
      ASSERT_TRUE(app().wait_shown(box.path));
    }
    ASSERT_TRUE(app().click(box.path));
    ASSERT_TRUE(app().wait_for([&] { return has_keys(box.path); }, 5s)) << box.name << " has no keys";
    if (box.inspector) {
      ASSERT_TRUE(app().key("Ctrl+A"));
    }
  }
  // Rotation stepped up once: the project is marked.
  void mark_the_project() {
    ASSERT_NO_FATAL_FAILURE(click_into(kRotation));
    ASSERT_TRUE(app().key("Up"));
    ASSERT_TRUE(app().wait_for([&] { return clip_1("rotation") == 1; }, 10s)) << first_clip_text();
  }
};

struct Typing {
  Box box;
  const char* typed;
  std::chrono::milliseconds then;  // between the last key and the command
};

class CommandWhileTyping : public AskedWhileTyping, public ::testing::WithParamInterface<Typing> {};

std::string typing_name(const ::testing::TestParamInfo<Typing>& info) {
  return std::string(info.param.box.inspector ? "rotation" : "composer") + "_after_" +
         std::to_string(info.param.then.count()) + "ms";
}

const Typing kTypings[] = {
    {kComposer, "make it red", 0ms},
    {kComposer, "hi", 1500ms},
    {kRotation, "17", 0ms},
    {kRotation, "17", 2000ms},
};

// A saved project changed on disk by another copy of the program; here it
// is marked, the keys go to Rotation or the composer, a few keys are typed,
// and Ctrl+S follows at once or a second or two after the typing. The save
// meets the changed file, and its question shows at once, whatever holds
// the keys. A value typed in Rotation went out before it: the clip holds it.
// Cancel writes nothing.
TEST_P(CommandWhileTyping, TheQuestionOfASaveShowsAtOnce) {
  const Typing& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(2));
  const fs::path project = root_ / "projects" / "Trip.vantrel";
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  write_project(project, "Trip", clip_, 3);
  const std::string theirs = read_file(project);
  ASSERT_NO_FATAL_FAILURE(mark_the_project());

  ASSERT_NO_FATAL_FAILURE(click_into(c.box));
  ASSERT_NO_FATAL_FAILURE(type_at_pace(c.typed));
  std::this_thread::sleep_for(c.then);
  ASSERT_TRUE(has_keys(c.box.path)) << "the box lost the keys before the save";
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_message(3s)) << "the save's question stayed hidden behind the box";
  EXPECT_NE(app().message_text().find("changed on disk"), std::string::npos) << app().message_text();
  if (c.box.inspector) {
    EXPECT_EQ(clip_1("rotation"), 17) << "the typed value did not go out first";
  }
  ASSERT_TRUE(app().press_button("Cancel"));
  ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); }, 5s));
  EXPECT_EQ(read_file(project), theirs) << "Cancel wrote the project";
}

// Autosave fails (a file stands where its folder goes) and the project is
// marked; the keys go to Rotation or the composer, a few keys are typed, and
// the top bar's close follows. The close asks "Save changes?" at once, whatever
// holds the keys; Cancel keeps the editor open with the work.
TEST_P(CommandWhileTyping, TheQuestionOfACloseShowsAtOnce) {
  const Typing& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(2));
  fs::remove_all(autosave_folder());
  fs::create_directories(autosave_folder().parent_path());
  std::ofstream(autosave_folder()) << "in the way";
  ASSERT_NO_FATAL_FAILURE(mark_the_project());

  ASSERT_NO_FATAL_FAILURE(click_into(c.box));
  ASSERT_NO_FATAL_FAILURE(type_at_pace(c.typed));
  std::this_thread::sleep_for(c.then);
  ASSERT_TRUE(has_keys(c.box.path)) << "the box lost the keys before the close";
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_TRUE(app().wait_message(5s)) << "the close asked nothing, and " << (app().shown("lanes_area") ? "stayed" : "went");
  EXPECT_NE(app().message_text().find("could not keep"), std::string::npos) << app().message_text();
  if (c.box.inspector) {
    EXPECT_EQ(clip_1("rotation"), 17) << "the typed value did not go out first";
  }
  ASSERT_TRUE(app().press_button("Cancel"));
  ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); }, 5s));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(app().shown("lanes_area")) << "Cancel closed the editor";
  EXPECT_EQ(app().global("Session", "dirty"), true);
}

INSTANTIATE_TEST_SUITE_P(Boxes, CommandWhileTyping, ::testing::ValuesIn(kTypings), typing_name);

// Rotation stepped to 1 and the step undone from the toolbar; then in the
// box "45" is typed and taken back by the box's own Ctrl+Z: Ctrl+Shift+Z
// puts the typing back (the project's redo stays for the toolbar), and Enter
// sends it. Then the step undone again, and a value typed that changes
// nothing ("0" over 0): the toolbar's Redo sends it, which is no edit, and
// redoes the project's step.
TEST_F(AskedWhileTyping, InABoxItsOwnUndoAndRedoComeFirst) {
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(2));
  ASSERT_NO_FATAL_FAILURE(mark_the_project());
  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return clip_1("rotation") == 0 && app().global("Session", "can_redo") == true; }))
      << first_clip_text();

  ASSERT_NO_FATAL_FAILURE(click_into(kRotation));
  ASSERT_NO_FATAL_FAILURE(type_at_pace("45"));
  ASSERT_TRUE(app().key("Ctrl+Z"));
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(app().text(kRotation.path), "0") << "the box's own undo did not take the typing back";
  ASSERT_TRUE(app().key("Ctrl+Shift+Z"));
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(app().text(kRotation.path), "45") << "the box's own redo did not put the typing back";
  EXPECT_EQ(clip_1("rotation"), 0) << "Ctrl+Shift+Z in the box redid the project's step";
  EXPECT_EQ(app().global("Session", "can_redo"), true);
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_for([&] { return clip_1("rotation") == 45; }, 10s)) << first_clip_text();

  ASSERT_TRUE(app().click("toolbar_undo"));
  ASSERT_TRUE(app().wait_for([&] { return clip_1("rotation") == 0 && app().global("Session", "can_redo") == true; }))
      << first_clip_text();
  ASSERT_NO_FATAL_FAILURE(click_into(kRotation));
  ASSERT_NO_FATAL_FAILURE(type_at_pace("0"));
  ASSERT_TRUE(app().click("toolbar_redo"));
  EXPECT_TRUE(app().wait_for([&] { return clip_1("rotation") == 45; }, 10s))
      << "the toolbar's Redo did not redo the project's step: " << first_clip_text();
}

// Clip 1's Scale eases from 100 % to 200 % across the clip; the playhead
// stands between its two keys. A nudge by an arrow key, then Position X
// typed at a user's pace and sent: the clip moves, and Scale keeps its two
// keys and its curve.
TEST_F(AskedWhileTyping, ATypedValueOrANudgeKeysOnlyItsOwnProperty) {
  const json scale = {{"kf", json::array({{{"t", 0}, {"v", 1.0}, {"e", "ease_in_out"}}, {{"t", 29}, {"v", 2.0}}})}};
  const json transform = {{"position", json::array({0.0, 0.0})}, {"scale", scale}, {"rotation", 0.0}, {"opacity", 1.0}};
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(2, {{"transform", transform}}));
  const Rect ruler = app().rect("ruler_pointer_area"), clip = app().rect("timeline_clip:0");
  ASSERT_GT(ruler.w, 0);
  ASSERT_GT(clip.w, 0);
  ASSERT_TRUE(app().click("ruler_pointer_area", {(clip.x + clip.w * 0.4 - ruler.x) / ruler.w, 0.5}));
  ASSERT_TRUE(app().wait_for([&] {
    const json t = app().global("TimelineState", "playhead");
    return t.is_number() && t.get<double>() > 3 && t.get<double>() < 26;
  })) << "the playhead is not between the keys: " << app().global("TimelineState", "playhead");
  // The ruler's click took the keys from the lanes: the lane's clip takes them back.
  const Rect area = app().rect("lanes_area"), lane = app().rect("track_lane");
  ASSERT_TRUE(app().click("lanes_area", {(clip.x + clip.w * 0.4 - area.x) / area.w, (lane.y + lane.h / 2 - area.y) / area.h}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == "1"; }));
  const json keys_before = projection_clips()[0].value("scale_keyframes", json());
  ASSERT_EQ(keys_before.size(), 2u) << first_clip_text();

  ASSERT_TRUE(app().key("Right"));
  ASSERT_TRUE(app().wait_for([&] { return clip_1("position_x") > 0; }, 10s)) << "the nudge did not move the clip";
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(projection_clips()[0].value("scale_keyframes", json()), keys_before) << "the nudge keyed Scale";

  const Box position_x{"Position X", "transform_position_x/value_input", true};
  ASSERT_NO_FATAL_FAILURE(click_into(position_x));
  ASSERT_NO_FATAL_FAILURE(type_at_pace("40"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_for([&] { return app().text(position_x.path) == "40"; }, 10s));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(projection_clips()[0].value("scale_keyframes", json()), keys_before) << "Position X keyed Scale";
}

// The File menu, and a media card's context menu, open over the timeline:
// a Ctrl+wheel over the lanes leaves the zoom, and a press on the lanes
// only closes the menu (the clip selected stays so). Once closed, the same
// wheel zooms.
TEST_F(AskedWhileTyping, AnOpenMenuTakesThePointer) {
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(3));
  const auto zoom = [&] { return app().global("TimelineState", "zoom").get<double>(); };
  struct Menu {
    const char* name;
    const char* shown;
    std::function<bool(RunningApp&)> open;
  };
  const Menu menus[] = {
      {"File", "file_open", [](RunningApp& a) { return a.click("top_bar_file_button"); }},
      {"a media card's", "remove_entry", [](RunningApp& a) { return a.click("media_card_*", {}, "right"); }},
  };
  for (const Menu& m : menus) {
    SCOPED_TRACE(m.name);
    const double before = zoom();
    ASSERT_TRUE(m.open(app()));
    ASSERT_TRUE(app().wait_shown(m.shown)) << "the menu did not open";
    ASSERT_TRUE(app().wheel("lanes_area", 120, {"ctrl"}, {0.5, 0.5}));
    ASSERT_TRUE(app().wheel("lanes_area", 240, {"ctrl"}, {0.3, 0.4}));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(zoom(), before) << "a wheel behind the open menu zoomed the timeline";
    ASSERT_TRUE(app().click("lanes_area", {0.9, 0.9}));
    ASSERT_TRUE(app().wait_for([&] { return !app().shown(m.shown); }, 5s)) << "a press beside the menu left it open";
    EXPECT_EQ(app().global("TimelineState", "selected_clip"), "1") << "the press behind the menu reached the lanes";
  }
  const double before = zoom();
  ASSERT_TRUE(app().wheel("lanes_area", 240, {"ctrl"}, {0.5, 0.5}));
  EXPECT_TRUE(app().wait_for([&] { return zoom() != before; }, 5s)) << "with no menu open the wheel did not zoom";
}

}  // namespace
}  // namespace journeys
