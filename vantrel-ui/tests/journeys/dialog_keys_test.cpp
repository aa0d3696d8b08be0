// Keys pressed while a dialog or a menu is open over a box of the inspector
// that held them: every key goes to the dialog, nothing behind it changes and
// the project stays unmarked; once the dialog closes, the keys are back in
// the box. A notice that opens by itself while a box holds the keys takes
// none of them: it shows at once, and the value lands whole.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
  // Every character of `text`, one key at a time at a user's pace (80 to 200 ms).
  void type_at_pace(const std::string& text) {
    static constexpr std::chrono::milliseconds pace[] = {80ms, 150ms, 200ms, 120ms};
    std::size_t i = 0;
    for (const char c : text) {
      ASSERT_TRUE(app().type(std::string(1, c)));
      std::this_thread::sleep_for(pace[i++ % std::size(pace)]);
    }
  }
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

// The timeline holds the keys (clip 1 clicked). Each dialog, opened by its
// button, by the File menu or by a key (the error of a file chosen after
// Ctrl+O), closed by Escape, by Return where Return is its own, or by a
// click: the keys are the window's again at once, with no click on it, so
// End takes the playhead to the end and Home back.
TEST_F(DialogKeys, EveryDialogClosedGivesTheKeysBackToTheWindow) {
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(2));
  const fs::path bad = root_ / "media" / "Not a project.vantrel";
  std::ofstream(bad) << "not a project";
  const auto playhead = [&] { return app().global("TimelineState", "playhead").get<double>(); };
  struct Closing {
    const char* name;
    std::function<bool(RunningApp&)> close;
  };
  const auto key = [](const char* k) { return [k](RunningApp& a) { return a.key(k); }; };
  const auto click = [](const char* name) { return [name](RunningApp& a) { return a.click(name); }; };
  struct Dialog {
    Opening opening;
    std::vector<Closing> closings;
  };
  const std::vector<Dialog> dialogs = {
      {{"export", "ExportDialog", [](RunningApp& a) { return a.click("top_bar_export_button"); }},
       {{"Escape", key("Escape")}, {"its close button", click("close_button")}}},
      {{"settings", "settings_dialog", [](RunningApp& a) { return a.click("top_bar_settings_button"); }},
       {{"Escape", key("Escape")}, {"Done", click("settings_done")}}},
      {{"canvas", "CanvasDialog",
        [](RunningApp& a) {
          return a.click("top_bar_file_button") && a.wait_shown("file_canvas_settings") &&
                 a.click("file_canvas_settings");
        }},
       {{"Escape", key("Escape")}, {"Done", click("canvas_done")}}},
      {{"error of a file chosen", "ErrorDialog",
        [&](RunningApp& a) { return a.key("Ctrl+O") && a.wait_file_dialog() && a.choose_file(bad); }},
       {{"Return", key("Return")}, {"Escape", key("Escape")}, {"OK", click("error_ok")}}},
  };
  for (const Dialog& d : dialogs) {
    for (const Closing& c : d.closings) {
      SCOPED_TRACE(std::string(d.opening.name) + " closed by " + c.name);
      ASSERT_TRUE(d.opening.open(app()));
      ASSERT_TRUE(app().wait_shown(d.opening.shown)) << "it did not open";
      ASSERT_TRUE(c.close(app()));
      ASSERT_TRUE(app().wait_for([&] { return !app().shown(d.opening.shown); }, 5s)) << "it did not close";
      ASSERT_TRUE(app().key("End"));
      EXPECT_TRUE(app().wait_for([&] { return playhead() > 0; }, 5s))
          << "End went nowhere; the keys are with '" << app().call({{"op", "focus"}}).value("name", std::string())
          << "'";
      ASSERT_TRUE(app().key("Home"));
      EXPECT_TRUE(app().wait_for([&] { return playhead() == 0; }, 5s)) << "Home went nowhere";
    }
  }
  EXPECT_EQ(app().global("Session", "dirty"), false) << "the project was marked";
}

// When the notice comes due against the typing, and where the keys are.
struct NoticeDue {
  const char* name;
  bool settings;  // the keys in the settings dialog's Endpoint, else in Rotation
  // The box is clicked into this long before the notice is due; the typing
  // begins `type_from` after the due time (negative: before it), or once the
  // notice has come, when `after_notice`.
  std::chrono::milliseconds click_before;
  std::chrono::milliseconds type_from;
  bool after_notice;
};

class NoticeWhileTyping : public DialogKeys, public ::testing::WithParamInterface<NoticeDue> {};

// A saved project, autosaved every 10 s. Scale stepped up once marks it; the
// slot is written at the next autosave, and then its folder is made
// unwritable (a file stands in its place) and Scale stepped up again, so the
// autosave after that fails and says so in the "Please note" notice. The
// user clicks into Rotation (or, in Settings, into Endpoint) and types a
// value at a user's pace; the notice comes due just after the click, during
// the typing, or a second or two after it. It shows within seconds all the
// same, drawn over the window, while every key stays the box's: the value
// lands whole, and the Enter (or the Escape that closes Settings) that
// follows is the box's too, leaving the notice to be read. Its OK closes it;
// one undo puts Rotation back to 0, and Scale keeps its step.
TEST_P(NoticeWhileTyping, TakesNoKeyOfTheBox) {
  const NoticeDue& c = GetParam();
  fs::create_directories(app().home() / ".vantrel");
  std::ofstream(app().home() / ".vantrel" / "config.toml") << "[general]\nautosave_interval_secs = 10\n";
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(2));
  const std::string scale = "transform_scale/value_input";
  const std::string box = c.settings ? "endpoint_field/field_input" : "transform_rotation/value_input";
  const std::string typed = c.settings ? "http://h:1" : "170";
  ASSERT_TRUE(app().wait_shown(scale)) << "the inspector shows no scale";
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
  // one is due 10 s after it.
  ASSERT_NO_FATAL_FAILURE(wait_companion(slot));
  const auto due = std::chrono::steady_clock::now() + 10s;
  fs::remove_all(autosave_folder());
  std::ofstream(autosave_folder()) << "in the way";
  ASSERT_TRUE(app().key("Up"));
  ASSERT_TRUE(app().wait_for([&] { return scale_of_clip_1() > scale_before + 0.015; }, 5s)) << first_clip_text();
  if (c.settings) {
    ASSERT_TRUE(app().click("top_bar_settings_button"));
    ASSERT_TRUE(app().wait_shown(box)) << "no Endpoint in Settings";
  }
  const auto notice_said = [&] { return app().global("Session", "notice_message") != ""; };

  std::this_thread::sleep_until(due - c.click_before);
  ASSERT_FALSE(notice_said()) << "the autosave failed before the click";
  ASSERT_TRUE(app().click(box));
  ASSERT_TRUE(app().wait_for([&] { return box_has_keys(box); }, 5s)) << "the box has no keys";
  ASSERT_TRUE(app().key("Ctrl+A"));
  if (c.after_notice) {
    ASSERT_TRUE(app().wait_for(notice_said, 30s)) << "the failing autosave was not said";
    std::this_thread::sleep_for(300ms);
  } else {
    std::this_thread::sleep_until(due + c.type_from);
  }
  ASSERT_NO_FATAL_FAILURE(type_at_pace(typed));
  ASSERT_TRUE(app().wait_for(notice_said, 30s)) << "the failing autosave was not said";
  // Seen within seconds, while the keys stay in the box.
  EXPECT_TRUE(app().wait_shown("ErrorDialog", 3s)) << "the notice stayed hidden while the box holds the keys";
  EXPECT_EQ(app().text("error_title"), "Please note");
  EXPECT_TRUE(box_has_keys(box)) << "the notice took the keys from the box";
  EXPECT_EQ(app().text(box), typed) << "the typing went elsewhere";

  if (c.settings) {
    ASSERT_TRUE(app().key("Escape"));
    EXPECT_TRUE(app().wait_for([&] { return !app().shown("settings_dialog"); }, 5s)) << "Escape did not close Settings";
    EXPECT_EQ(app().global("SettingsState", "ai_base_url"), typed);
  } else {
    ASSERT_TRUE(app().key("Return"));
    EXPECT_TRUE(app().wait_for([&] { return rotation() == 170; }, 10s)) << first_clip_text();
  }
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(app().shown("ErrorDialog")) << "the key that ended the typing answered the notice";
  ASSERT_TRUE(app().click("error_ok"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("ErrorDialog"); }, 5s));
  if (c.settings) return;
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
  ASSERT_NO_FATAL_FAILURE(type_at_pace("45"));
  ASSERT_TRUE(app().click("top_bar_export_button"));
  EXPECT_TRUE(app().wait_shown("ExportDialog", 2s)) << "the dialog the user opened waited";
  EXPECT_TRUE(app().wait_for([&] { return rotation() == 45; }, 10s)) << first_clip_text();
}

// The notice of a failing autosave shows beside "17" typed in Rotation and
// not sent. The user then clicks the notice itself, or the lanes beside it:
// that is the user turning to it. The box sends what it held, the notice
// takes the keys (a key typed then goes into no box), and its Return closes
// it, giving the keys back to Rotation.
class NoticeClicked : public DialogKeys, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoticeClicked, TurnsToTheNoticeAndSendsTheTyping) {
  const std::string clicked = GetParam();
  autosave_every_5s();
  ASSERT_NO_FATAL_FAILURE(open_long_project_with_clip_1_selected(2));
  const std::string box = "transform_rotation/value_input";
  ASSERT_TRUE(app().wait_shown("transform_scale/value_input")) << "the inspector shows no scale";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"transform_scale", "transform_rotation"}));
  ASSERT_TRUE(app().click("transform_scale/value_input"));
  ASSERT_TRUE(app().key("Up"));
  const fs::path slot = wait_slot_with(2);
  ASSERT_FALSE(slot.empty()) << "no autosave of the stepped project";
  ASSERT_NO_FATAL_FAILURE(wait_companion(slot));
  fs::remove_all(autosave_folder());
  std::ofstream(autosave_folder()) << "in the way";
  ASSERT_TRUE(app().key("Up"));

  ASSERT_TRUE(app().click(box));
  ASSERT_TRUE(app().wait_for([&] { return box_has_keys(box); }, 5s)) << "the box has no keys";
  ASSERT_TRUE(app().key("Ctrl+A"));
  ASSERT_NO_FATAL_FAILURE(type_at_pace("17"));
  ASSERT_TRUE(app().wait_shown("ErrorDialog", 30s)) << "the failing autosave was not said";
  ASSERT_TRUE(box_has_keys(box)) << "the notice took the keys before the click";
  EXPECT_EQ(rotation(), 0) << "the typing went out before the click";

  if (clicked == "notice") ASSERT_TRUE(app().click("error_title"));
  else ASSERT_TRUE(app().click("lanes_area", {0.6, 0.5}));
  EXPECT_TRUE(app().wait_for([&] { return !box_has_keys(box); }, 5s)) << "the click left the keys in the box";
  EXPECT_TRUE(app().wait_for([&] { return rotation() == 17; }, 10s)) << first_clip_text();
  ASSERT_NO_FATAL_FAILURE(type_at_pace("5"));
  EXPECT_EQ(app().text(box), "17") << "a key typed after the click went into the box";
  ASSERT_TRUE(app().key("Return"));
  EXPECT_TRUE(app().wait_for([&] { return !app().shown("ErrorDialog"); }, 5s)) << "Return left the notice open";
  EXPECT_TRUE(app().wait_for([&] { return box_has_keys(box); }, 5s)) << "the keys did not go back to the box";
  EXPECT_EQ(rotation(), 17) << first_clip_text();
}

INSTANTIATE_TEST_SUITE_P(Clicks, NoticeClicked, ::testing::Values("notice", "beside"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(
    Phases, NoticeWhileTyping,
    ::testing::Values(NoticeDue{"after_the_click", false, 1500ms, 0ms, true},
                      NoticeDue{"while_typing", false, 1500ms, -300ms, false},
                      NoticeDue{"after_typing", false, 3500ms, -2200ms, false},
                      NoticeDue{"in_settings", true, 2000ms, -800ms, false}),
    [](const ::testing::TestParamInfo<NoticeDue>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journeys
