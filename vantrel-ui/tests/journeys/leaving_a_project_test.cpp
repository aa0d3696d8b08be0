// Leaving a large project while the window is busy with it: an edit made
// while the save asked for before the next project runs is asked about
// again rather than left behind, and a close while a project opens leaves
// the editor for good, so that a second close quits.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

constexpr int kLarge = 20000;

class LeavingAProject : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    large_ = root_ / "projects" / "Large.vantrel";
    small_ = root_ / "projects" / "Small.vantrel";
    fs::create_directories(large_.parent_path());
    write_project(large_, "Large", clip_, kLarge);
    write_project(small_, "Small", clip_, 1);
  }

  // `file` opened from the home screen through Ctrl+O, and shown.
  void open_from_home(const fs::path& file, const std::string& title) {
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_TRUE(app().key("Ctrl+O"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Ctrl+O";
    ASSERT_TRUE(app().choose_file(file));
    ASSERT_TRUE(app().wait_for(
        [&] { return app().global("Session", "title") == title && app().global("Session", "opening") == false; },
        180s))
        << title << " did not open";
    ASSERT_TRUE(app().wait_shown("lanes_area"));
    ASSERT_TRUE(app().click("toolbar_fit"));
  }

  // Selects the clip `x` of the way across the lane and presses Delete.
  void delete_clip_at(double x) {
    const json before = app().global("TimelineState", "selected_clip");
    ASSERT_TRUE(click_track(x));
    ASSERT_TRUE(app().wait_for([&] {
      const json now = app().global("TimelineState", "selected_clip");
      return now != "" && now != before;
    })) << "no clip was selected";
    ASSERT_TRUE(app().key("Delete"));
  }

  // The large project with one clip deleted, then `key` asking for the next
  // project, "Save" answered to the question, and at once a second clip
  // deleted: that delete reaches the large project after the save's snapshot.
  void delete_again_while_the_save_runs(const std::string& key) {
    ASSERT_NO_FATAL_FAILURE(open_from_home(large_, "Large"));
    ASSERT_NO_FATAL_FAILURE(delete_clip_at(0.3));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    ASSERT_TRUE(app().key(key));
    ASSERT_TRUE(app().wait_message()) << "no question about the unsaved changes";
    ASSERT_EQ(app().message_text(), kQuestion);
    ASSERT_TRUE(app().press_button("Save"));
    ASSERT_NO_FATAL_FAILURE(delete_clip_at(0.6));
  }

  // The question comes again, and its Save writes both deletes.
  void asked_again_and_saved(const std::function<bool()>& replaced) {
    ASSERT_TRUE(app().wait_for([&] { return !app().message_text().empty() || replaced(); }, 120s));
    ASSERT_EQ(app().message_text(), kQuestion) << "the project was replaced without asking about the second delete";
    ASSERT_TRUE(app().press_button("Save"));
    ASSERT_TRUE(app().wait_for(replaced, 120s)) << "the next project did not come after the second save";
    EXPECT_EQ(saved_clips(read_json(large_)).size(), static_cast<std::size_t>(kLarge - 2));
  }

  bool large_gone() {
    return app().global("Session", "title") != "Large" && app().global("Session", "opening") == false;
  }

  // The small project in the editor, then the large one opened through the
  // File menu and, while the window says it opens, the window closed: the
  // editor goes.
  void close_while_the_large_project_opens() {
    ASSERT_NO_FATAL_FAILURE(open_from_home(small_, "Small"));
    ASSERT_NO_FATAL_FAILURE(open_through_the_file_menu(large_));
    ASSERT_TRUE(app().wait_text("OpeningNotice/opening_text",
                                "Opening \xE2\x80\x9C" "Large" "\xE2\x80\x9D\xE2\x80\xA6", 20s))
        << "the window did not say that the project opens";
    ASSERT_TRUE(app().close_window());
    ASSERT_TRUE(app().wait_for([&] { return app().global("AppState", "show_home") == true; }, 5s))
        << "the close did not leave the editor";
  }

  fs::path large_, small_;
  const std::string kQuestion =
      "\xE2\x80\x9C" "Large" "\xE2\x80\x9D has unsaved changes. Save them before continuing?";
};

TEST_F(LeavingAProject, AnEditAfterTheSaveIsAskedAboutBeforeTheChosenProjectOpens) {
  ASSERT_NO_FATAL_FAILURE(delete_again_while_the_save_runs("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog(120s)) << "no file dialog after the save";
  // The second delete is in the project the dialog was opened over.
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }, 60s));
  ASSERT_TRUE(app().choose_file(small_));
  ASSERT_NO_FATAL_FAILURE(asked_again_and_saved([&] { return app().global("Session", "title") == "Small"; }));
}

TEST_F(LeavingAProject, AnEditAfterTheSaveIsAskedAboutBeforeANewProject) {
  ASSERT_NO_FATAL_FAILURE(delete_again_while_the_save_runs("Ctrl+N"));
  ASSERT_NO_FATAL_FAILURE(asked_again_and_saved([&] { return large_gone(); }));
  EXPECT_EQ(app().global("Session", "has_path"), false);
}

// A close while a large project opens over the editor goes home, and the
// project that comes in stays there; the next close quits.
TEST_F(LeavingAProject, AProjectThatArrivesAfterACloseStaysHome) {
  ASSERT_NO_FATAL_FAILURE(close_while_the_large_project_opens());
  ASSERT_TRUE(app().wait_for(
      [&] { return app().global("Session", "title") == "Large" && app().global("Session", "opening") == false; },
      180s))
      << "the large project did not come in";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(app().global("AppState", "show_home"), true) << "the project that came in brought the editor back";
  EXPECT_TRUE(app().shown("NewProjectCard"));
  EXPECT_FALSE(app().shown("lanes_area"));
  ASSERT_TRUE(app().close_window());
  EXPECT_TRUE(app().wait_for([&] { return !app().running(); }, 60s)) << "the close on the home screen did not quit";
}

// Two closes while the project opens: home, then the program ends.
TEST_F(LeavingAProject, ASecondCloseWhileAProjectOpensQuits) {
  ASSERT_NO_FATAL_FAILURE(close_while_the_large_project_opens());
  // A machine that shows the project before the second close leaves nothing
  // of this to test.
  if (app().global("Session", "opening") != true) GTEST_SKIP() << "the project showed before the second close";
  ASSERT_TRUE(app().close_window());
  EXPECT_TRUE(app().wait_for([&] { return !app().running(); }, 120s)) << "the second close did not quit";
}

}  // namespace
}  // namespace journeys
