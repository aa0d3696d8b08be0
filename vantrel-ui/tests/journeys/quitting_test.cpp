// Quitting ends the program with status 0 whatever was going on: from the
// home screen with nothing open, and from the editor through its own close
// and the desktop's, after a run of edits, with the project saved or not,
// with sound playing and the workers busy. Every worker is stopped and
// waited for before what it reads is freed, so a quit never ends in a crash
// (and, in the sanitizer build, never in a report).

#include "journey.hpp"

#include <gtest/gtest.h>

#include <random>

namespace journeys {
namespace {

// What a run of random edits may press: editing, moving, playing, undoing;
// nothing that opens a file dialog.
const std::vector<std::string> kKeys{"Space", "Left",   "Right",  "Home",   "End",   "J",      "K",
                                     "L",     "I",      "O",      "M",      "Delete", "Ctrl+Z", "Ctrl+Shift+Z",
                                     "Ctrl+C", "Ctrl+V", "Ctrl+X", "Ctrl+D", "Ctrl+B", "Escape", "Tab"};

class Quitting : public Journey {
 protected:
  // `count` clicks on the lanes and the ruler and key presses, drawn from
  // `seed`; a message box one of them opened is closed unanswered.
  void random_edits(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> across(0.02, 0.98);
    for (int i = 0; i < count; ++i) {
      switch (random() % 4) {
        case 0:
          (void)click_track(across(random));
          break;
        case 1:
          (void)app().click("ruler_pointer_area", {across(random), 0.5});
          break;
        default:
          (void)app().key(kKeys[random() % kKeys.size()]);
          break;
      }
      ASSERT_TRUE(app().running()) << "the program ended during the edits (seed " << seed << ", step " << i << ")";
      while (message_boxes() > 0) ASSERT_NO_FATAL_FAILURE(leave_unanswered());
    }
  }

  // Waits for the program to end by itself; its status.
  int ended_status() {
    if (!app().wait_for([&] { return !app().running(); }, 120s)) return -2;
    return app().exit_status();
  }

  // The editor closed to the home screen, the unsaved changes discarded when
  // asked about; `close` is the editor's own button or the desktop's close.
  void close_the_editor(bool through_its_button) {
    ASSERT_TRUE(through_its_button ? app().click("top_bar_close") : app().close_window());
    ASSERT_TRUE(app().wait_for([&] { return !app().message_text().empty() || app().shown("NewProjectCard"); }))
        << "the close neither asked nor went home";
    if (!app().message_text().empty()) {
      EXPECT_NE(app().message_text().find("unsaved changes"), std::string::npos) << app().message_text();
      ASSERT_TRUE(app().press_button("Discard"));
    }
    ASSERT_TRUE(app().wait_shown("NewProjectCard")) << "the editor did not close to the home screen";
  }

  // A fresh home folder for the next case, so nothing one run left (a slot to
  // offer) meets the next.
  void fresh_home(const std::string& name) {
    app_ = std::make_unique<RunningApp>(*display_, root_ / ("home-" + name));
  }

  // The home screen's close: through its button, or the desktop's close.
  void quit_from_home(bool through_its_button) {
    ASSERT_TRUE(through_its_button ? app().click("HomeCloseButton") : app().close_window());
  }
};

TEST_F(Quitting, FromTheHomeScreenWithNothingOpen) {
  for (const bool button : {true, false}) {
    SCOPED_TRACE(button ? "the home screen's close button" : "the desktop's close");
    fresh_home(button ? "button" : "desktop");
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_NO_FATAL_FAILURE(quit_from_home(button));
    EXPECT_EQ(ended_status(), 0) << app().diagnostics();
  }
}

// Each row: a project with a clip, a run of edits from its seed, saved or
// not, sound left playing or not, then the editor's close and the home
// screen's, each through its own button or the desktop's close.
struct AfterEdits {
  unsigned seed;
  bool saved;
  bool playing;
  bool editor_button;
  bool home_button;
};

class QuittingAfterEdits : public Quitting, public ::testing::WithParamInterface<AfterEdits> {};

TEST_P(QuittingAfterEdits, FromTheEditor) {
  const AfterEdits& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(split_at(0.15, 0.05, 2));
  ASSERT_NO_FATAL_FAILURE(random_edits(c.seed, 40));
  const fs::path saved = root_ / ("Quit " + std::to_string(c.seed) + ".vantrel");
  if (c.saved) {
    ASSERT_NO_FATAL_FAILURE(save_as(saved));
  }
  if (c.playing) {
    ASSERT_TRUE(app().key("Home"));
    ASSERT_TRUE(app().key("Space"));
  }
  ASSERT_NO_FATAL_FAILURE(close_the_editor(c.editor_button));
  ASSERT_NO_FATAL_FAILURE(quit_from_home(c.home_button));
  EXPECT_EQ(ended_status(), 0) << app().diagnostics();
  if (c.saved) {
    EXPECT_TRUE(read_json(saved).is_object()) << "the saved project is not whole after the quit";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, QuittingAfterEdits,
                         ::testing::Values(AfterEdits{11, true, false, true, true},
                                           AfterEdits{23, false, true, false, true},
                                           AfterEdits{37, true, true, false, false},
                                           AfterEdits{41, false, false, true, false}),
                         [](const ::testing::TestParamInfo<AfterEdits>& info) {
                           return "seed_" + std::to_string(info.param.seed);
                         });

// A quit while the workers are busy with a project just opened over the
// editor: what they are doing is ended and waited for.
TEST_F(Quitting, WhileAProjectOpens) {
  const fs::path large = root_ / "projects" / "Large.vantrel";
  fs::create_directories(large.parent_path());
  write_project(large, "Large", clip_, 5000);
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(random_edits(53, 20));
  ASSERT_NO_FATAL_FAILURE(save_as(root_ / "Small.vantrel"));
  ASSERT_NO_FATAL_FAILURE(open_through_the_file_menu(large));
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_for([&] { return app().global("AppState", "show_home") == true; }));
  // The desktop's close: the window's own buttons wait behind the opening
  // notice while the project comes in.
  ASSERT_NO_FATAL_FAILURE(quit_from_home(false));
  EXPECT_EQ(ended_status(), 0) << app().diagnostics();
}

}  // namespace
}  // namespace journeys
