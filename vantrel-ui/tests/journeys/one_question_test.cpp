// The file dialogs of a project action leave the window usable behind them:
// a new or opened project asked for there waits until the first request is
// through, so the user is never asked two things at once and a save dialog
// never saves a project other than the one it was opened for.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

class OneQuestion : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    other_ = root_ / "projects" / "Other.vantrel";
    fs::create_directories(other_.parent_path());
    write_project(other_, "Other", clip_, 2);
  }

  // An entry of the File menu, clicked as the user would behind a dialog.
  void click_file_menu(const std::string& entry) {
    ASSERT_TRUE(app().click("top_bar_file_button"));
    ASSERT_TRUE(app().wait_shown(entry));
    ASSERT_TRUE(app().click(entry));
  }

  std::size_t file_dialogs() {
    std::size_t n = 0;
    for (const auto& w : app().widgets()) n += w.value("class", "") == "QFileDialog";
    return n;
  }

  // The file dialog has the keys, in front of the window.
  bool file_dialog_in_front() {
    for (const auto& w : app().widgets()) {
      if (w.value("class", "") == "QFileDialog" && w.value("active", false)) return true;
    }
    return false;
  }

  // For a second, nothing but the one dialog and the project as it was.
  void nothing_else_for_a_second(std::size_t clips) {
    const auto end = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < end) {
      ASSERT_EQ(message_boxes(), 0u) << "a second question: " << app().message_text();
      ASSERT_EQ(file_dialogs(), 1u);
      ASSERT_EQ(clip_count(), clips) << "the project was replaced behind the dialog";
      std::this_thread::sleep_for(100ms);
    }
  }

  fs::path other_;
};

// Open over an untitled project, Save, and while the save dialog is up, File,
// New project: the save dialog comes to the front, saves the project it was
// opened for, and then the open goes on.
TEST_F(OneQuestion, ANewProjectAskedForBesideTheSaveDialogWaits) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(click_file_menu("file_open"));
  ASSERT_TRUE(app().wait_message()) << "no question about the unsaved clip";
  ASSERT_TRUE(app().press_button("Save"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no save dialog after Save";
  ASSERT_NO_FATAL_FAILURE(click_file_menu("file_new_project"));
  EXPECT_TRUE(app().wait_for([&] { return file_dialog_in_front(); }, 5s))
      << "the save dialog the new project waits on did not come to the front";
  ASSERT_NO_FATAL_FAILURE(nothing_else_for_a_second(1));
  const fs::path saved = root_ / "projects" / "Cut.vantrel";
  ASSERT_TRUE(app().choose_file(saved));
  ASSERT_TRUE(app().wait_for([&] { return fs::exists(saved); })) << "the save dialog saved nothing";
  EXPECT_EQ(saved_clips(read_json(saved)).size(), 1u) << "the save dialog saved another project";
  ASSERT_TRUE(app().wait_file_dialog()) << "the open did not go on after the save";
  ASSERT_TRUE(app().choose_file(other_));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "title") == "Other" && clip_count() == 2; }))
      << "the chosen project did not open";
  EXPECT_EQ(message_boxes(), 0u);
}

// Ctrl+O over a clean project, and File, Open behind its dialog: one dialog,
// brought to the front, and the project chosen in it opens.
TEST_F(OneQuestion, OneOpenDialogAtATime) {
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Ctrl+O";
  ASSERT_NO_FATAL_FAILURE(click_file_menu("file_open"));
  EXPECT_TRUE(app().wait_for([&] { return file_dialog_in_front(); }, 5s))
      << "the open dialog did not come to the front";
  ASSERT_NO_FATAL_FAILURE(nothing_else_for_a_second(0));
  ASSERT_TRUE(app().choose_file(other_));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "title") == "Other"; }))
      << "the chosen project did not open";
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(file_dialogs(), 0u) << "a second open dialog stayed behind";
}

}  // namespace
}  // namespace journeys
