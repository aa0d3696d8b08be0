// Keys pressed while a dialog or a menu is open over a box of the inspector
// that held them: every key goes to the dialog, nothing behind it changes and
// the project stays unmarked; once the dialog closes, the keys are back in
// the box. A notice that opens by itself while a value is being typed takes
// none of it: the value lands whole, and the notice shows after.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace journeys {
namespace {

class DialogKeys : public Journey {
 protected:
  // The rotation of clip 1 (the first on the lane), or NaN.
  double rotation() {
    const auto clips = projection_clips();
    return clips.empty() ? std::nan("") : clips[0].value("rotation", std::nan(""));
  }
  bool box_has_keys(const std::string& box) { return app().prop(box, "activeFocus") == true; }
};

struct Opening {
  const char* name;
  // What the dialog shows while it is open.
  const char* shown;
  std::function<bool(RunningApp&)> open;
  // Enter is the dialog's own: a menu's Enter runs the entry it lights up.
  bool enter = true;
};

// Rotation holds the keys (clicked into) in a saved project. The export
// dialog (top bar), the settings dialog (gear), canvas settings (File menu)
// and the File menu itself open over it in turn; Up, digits, Enter (not in
// the menu), Ctrl+Z and Ctrl+Shift+Z are pressed in each, then Escape closes
// it. The clip keeps its rotation, the project stays unmarked with nothing to
// undo, and the box holds the keys again: an Up after the last one turns the
// clip.
TEST_F(DialogKeys, AnOpenDialogTakesEveryKeyAndGivesThemBackWhenItCloses) {
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(2));
  const std::string box = "transform_rotation/value_input";
  ASSERT_TRUE(app().wait_shown(box)) << "the inspector shows no rotation";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"transform_rotation"}));
  ASSERT_TRUE(app().click(box));
  ASSERT_TRUE(app().wait_for([&] { return box_has_keys(box); }, 5s)) << "the box has no keys";
  ASSERT_EQ(rotation(), 0) << first_clip_text();
  ASSERT_EQ(app().global("Session", "dirty"), false);

  const Opening openings[] = {
      {"export", "ExportDialog", [](RunningApp& a) { return a.click("top_bar_export_button"); }},
      {"settings", "settings_dialog", [](RunningApp& a) { return a.click("top_bar_settings_button"); }},
      {"canvas", "CanvasDialog",
       [](RunningApp& a) {
         return a.click("top_bar_file_button") && a.wait_shown("file_canvas_settings") &&
                a.click("file_canvas_settings");
       }},
      {"file menu", "file_canvas_settings", [](RunningApp& a) { return a.click("top_bar_file_button"); }, false},
  };
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.name);
    ASSERT_TRUE(o.open(app()));
    ASSERT_TRUE(app().wait_shown(o.shown)) << o.name << " did not open";
    EXPECT_FALSE(box_has_keys(box)) << "the box behind still holds the keys";
    for (const char* key : {"Up", "Up", "Up"}) ASSERT_TRUE(app().key(key));
    ASSERT_TRUE(app().type("39"));
    if (o.enter) {
      ASSERT_TRUE(app().key("Return"));
    }
    ASSERT_TRUE(app().key("Ctrl+Z"));
    ASSERT_TRUE(app().key("Ctrl+Shift+Z"));
    ASSERT_TRUE(app().key("Escape"));
    ASSERT_TRUE(app().wait_for([&] { return !app().shown(o.shown); }, 5s)) << o.name << " did not close";
    ASSERT_TRUE(app().wait_for([&] { return box_has_keys(box); }, 5s)) << "the keys did not go back to the box";
    EXPECT_EQ(app().text(box), "0");
    EXPECT_EQ(rotation(), 0) << first_clip_text();
    EXPECT_EQ(app().global("Session", "dirty"), false) << "the project was marked";
    EXPECT_EQ(app().global("Session", "can_undo"), false) << "an edit went in";
  }
  // The keys are the box's again.
  ASSERT_TRUE(app().key("Up"));
  EXPECT_TRUE(app().wait_for([&] { return rotation() == 1; }, 10s)) << first_clip_text();
}

// A box of the inspector holds the keys when Ctrl+O chooses a file that is no
// project: the error box opens as the desktop's file dialog closes, while the
// window has no holder of the keys. Enter closes the error box; the keys are
// the box's again, so a Delete after it edits the box's text, never the clip
// selected behind it.
TEST_F(DialogKeys, KeysGoBackToTheBoxAfterTheErrorOfAFileChosen) {
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(3));
  const std::string box = "transform_rotation/value_input";
  ASSERT_TRUE(app().wait_shown(box)) << "the inspector shows no rotation";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"transform_rotation"}));
  ASSERT_TRUE(app().click(box));
  ASSERT_TRUE(app().wait_for([&] { return box_has_keys(box); }, 5s)) << "the box has no keys";
  const fs::path bad = root_ / "media" / "Not a project.vantrel";
  std::ofstream(bad) << "not a project";

  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Ctrl+O";
  ASSERT_TRUE(app().choose_file(bad));
  ASSERT_TRUE(app().wait_shown("ErrorDialog")) << "no error for a file that is no project";
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("ErrorDialog"); }, 5s)) << "the error box stayed";
  ASSERT_TRUE(app().wait_for([&] { return box_has_keys(box); }, 5s)) << "the keys did not go back to the box";
  ASSERT_TRUE(app().key("Delete"));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(projection_clips().size(), 3u) << "the Delete removed the clip behind";
  EXPECT_EQ(app().global("Session", "dirty"), false) << "the project was marked";
}

// A saved project, autosaved every 10 s. Scale stepped up once marks it;
// the slot is written at the next autosave, and then its folder is made
// unwritable (a file stands in its place) and Scale stepped up again, so
// the autosave after that fails and says so in the "Please note" box.
// Meanwhile "1" is typed in Rotation; the notice comes, and the box keeps
// the keys and its text while "7", "0" and Enter follow at a user's pace.
// The clip turns to 170 in one step, and only then is the notice shown,
// holding the keys; one undo after it puts Rotation back to 0. The Export
// button clicked over "45" typed then opens its dialog at once.
TEST_F(DialogKeys, ANoticeThatOpensByItselfWaitsForTheValueBeingTyped) {
  fs::create_directories(app().home() / ".vantrel");
  std::ofstream(app().home() / ".vantrel" / "config.toml") << "[general]\nautosave_interval_secs = 10\n";
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(2));
  const std::string scale = "transform_scale/value_input", box = "transform_rotation/value_input";
  ASSERT_TRUE(app().wait_shown(box)) << "the inspector shows no rotation";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"transform_scale", "transform_rotation"}));
  const auto scale_of_clip_1 = [&] {
    const auto clips = projection_clips();
    return clips.empty() ? std::nan("") : clips[0].value("scale", std::nan(""));
  };
  const double scale_before = scale_of_clip_1();

  ASSERT_TRUE(app().click(scale));
  ASSERT_TRUE(app().key("Up"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; })) << "the step did not land";
  const fs::path slot = wait_slot_with(2);
  ASSERT_FALSE(slot.empty()) << "no autosave of the stepped project";
  // Just after an autosave, once it has written its companion too: the next
  // one is 10 s away.
  ASSERT_NO_FATAL_FAILURE(wait_companion(slot));
  fs::remove_all(autosave_folder());
  std::ofstream(autosave_folder()) << "in the way";
  ASSERT_TRUE(app().key("Up"));
  ASSERT_TRUE(app().wait_for([&] { return scale_of_clip_1() > scale_before + 0.015; }, 5s)) << first_clip_text();
  ASSERT_TRUE(app().click(box));
  ASSERT_TRUE(app().wait_for([&] { return box_has_keys(box); }, 5s)) << "the box has no keys";
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("1"));
  ASSERT_FALSE(app().shown("ErrorDialog")) << "the autosave failed before the typing began";

  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "notice_message") != ""; }, 30s))
      << "the failing autosave was not said";
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(app().shown("ErrorDialog")) << "the notice showed over the typing";
  EXPECT_TRUE(box_has_keys(box)) << "the notice took the keys from the box";
  EXPECT_EQ(app().text(box), "1");
  for (const char* key : {"7", "0"}) {
    ASSERT_TRUE(app().type(key));
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_FALSE(app().shown("ErrorDialog")) << "the notice showed over the typing";
  EXPECT_EQ(app().text(box), "170");
  ASSERT_TRUE(app().key("Return"));

  EXPECT_TRUE(app().wait_for([&] { return rotation() == 170; }, 10s)) << first_clip_text();
  ASSERT_TRUE(app().wait_shown("ErrorDialog", 5s)) << "the notice did not show once the value was sent";
  EXPECT_EQ(app().text("error_title"), "Please note");
  EXPECT_FALSE(box_has_keys(box)) << "the notice shows without the keys";
  ASSERT_TRUE(app().click("error_ok"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("ErrorDialog"); }, 5s));
  ASSERT_TRUE(app().wait_for([&] { return box_has_keys(box); }, 5s)) << "the keys did not go back to the box";
  ASSERT_TRUE(app().key("Ctrl+Z"));
  EXPECT_TRUE(app().wait_for([&] { return rotation() == 0; }, 10s)) << "one undo left " << first_clip_text();
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(rotation(), 0) << first_clip_text();
  EXPECT_GT(scale_of_clip_1(), scale_before + 0.015) << "the undo took more than the typed value";

  // A dialog the user opens over typing not sent opens at once: "45" typed,
  // then the Export button. The box lets the keys go, which sends what it
  // held.
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_TRUE(app().type("45"));
  ASSERT_TRUE(app().click("top_bar_export_button"));
  EXPECT_TRUE(app().wait_shown("ExportDialog", 2s)) << "the dialog the user opened waited";
  EXPECT_TRUE(app().wait_for([&] { return rotation() == 45; }, 10s)) << first_clip_text();
}

// The same failing autosave, but the notice comes while the user is
// clicking into Rotation and has typed nothing yet: the click before it and
// the keys after it, Ctrl+A, "170" and Enter at a user's pace, are aimed at
// the box, and no one can read a notice that came a moment before a key.
// They all land in the box: the clip turns to 170 in one step, and the
// notice shows once the user pauses, unanswered.
TEST_F(DialogKeys, ANoticeThatOpensJustBeforeTheTypingBeginsWaitsForIt) {
  fs::create_directories(app().home() / ".vantrel");
  std::ofstream(app().home() / ".vantrel" / "config.toml") << "[general]\nautosave_interval_secs = 10\n";
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(2));
  const std::string scale = "transform_scale/value_input", box = "transform_rotation/value_input";
  ASSERT_TRUE(app().wait_shown(box)) << "the inspector shows no rotation";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"transform_scale", "transform_rotation"}));

  ASSERT_TRUE(app().click(scale));
  ASSERT_TRUE(app().key("Up"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; })) << "the step did not land";
  const fs::path slot = wait_slot_with(2);
  ASSERT_FALSE(slot.empty()) << "no autosave of the stepped project";
  ASSERT_NO_FATAL_FAILURE(wait_companion(slot));
  fs::remove_all(autosave_folder());
  std::ofstream(autosave_folder()) << "in the way";
  ASSERT_TRUE(app().key("Up"));

  // Clicks into the box at a user's pace until the autosave fails.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (app().global("Session", "notice_message") == "") {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the failing autosave was not said";
    ASSERT_TRUE(app().click(box));
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_FALSE(app().shown("ErrorDialog")) << "the notice showed over the user's clicks";
  ASSERT_TRUE(app().key("Ctrl+A"));
  for (const char* key : {"1", "7", "0"}) {
    ASSERT_TRUE(app().type(key));
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_EQ(app().text(box), "170") << "the typing went elsewhere";
  ASSERT_TRUE(app().key("Return"));
  EXPECT_TRUE(app().wait_for([&] { return rotation() == 170; }, 10s)) << first_clip_text();
  ASSERT_TRUE(app().wait_shown("ErrorDialog", 5s)) << "the notice did not show once the user paused";
  EXPECT_EQ(app().text("error_title"), "Please note");
  ASSERT_TRUE(app().click("error_ok"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("ErrorDialog"); }, 5s));
  ASSERT_TRUE(app().key("Ctrl+Z"));
  EXPECT_TRUE(app().wait_for([&] { return rotation() == 0; }, 10s)) << "one undo left " << first_clip_text();
}

}  // namespace
}  // namespace journeys
