// Journeys of an autosave that cannot be written: the window says so once,
// naming the folder and the cause, and says so again once it works again;
// while it cannot, no close lets the unsaved work go without a word.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace journeys {
namespace {

// The data folder's autosave folder cannot be made (a file stands in its
// place, as a folder that cannot be written or a full disk refuses the
// slot): the edit's autosave fails and the "Please note" box names the
// folder; once the way is clear, the next autosave writes the slot and a
// passing notice says autosave works again.
TEST_F(Journey, AFailingAutosaveIsSaidInTheWindowAndSoIsItsReturn) {
  autosave_every_5s();
  fs::create_directories(autosave_folder().parent_path());
  std::ofstream(autosave_folder()) << "in the way";
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));

  ASSERT_TRUE(app().wait_shown("error_message", 30s)) << "the failing autosave was not said";
  const std::string said = app().text("error_message");
  EXPECT_NE(said.find("Autosave couldn't keep a copy of your unsaved work in \xE2\x80\x9C" +
                      autosave_folder().string() + "\xE2\x80\x9D: "),
            std::string::npos)
      << said;
  EXPECT_EQ(app().text("error_title"), "Please note");
  ASSERT_TRUE(app().click("error_ok"));
  // Said once: the next failures (every 5 s) are only logged.
  EXPECT_FALSE(app().wait_shown("error_message", 12s)) << "said again: " << app().text("error_message");

  fs::remove(autosave_folder());
  EXPECT_TRUE(app().wait_text("passing_notice_text", "Autosave works again: your unsaved work is kept in \xE2\x80\x9C" +
                                                         autosave_folder().string() + "\xE2\x80\x9D."))
      << "the return was not said: " << app().text("passing_notice_text");
  EXPECT_FALSE(wait_slot_with(1).empty()) << "no slot was written once the way was clear";
}

// The autosave folder on a small filesystem of its own (256 KB, mounted for
// the journey, which needs root), filled once the first slot is written:
// every later autosave fails with "No space left on device".
class FullDisk : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    if (HasFatalFailure()) return;
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem at the autosave folder needs root";
    autosave_every_5s();
    fs::create_directories(autosave_folder());
    if (::mount("tmpfs", autosave_folder().c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "no small filesystem could be mounted at the autosave folder: " << std::strerror(errno);
    }
    mounted_ = true;
  }

  void TearDown() override {
    // Detached at once, even while the program still holds a file there.
    if (mounted_) ::umount2(autosave_folder().c_str(), MNT_DETACH);
    Journey::TearDown();
  }

  std::size_t markers_shown() {
    const json markers = app().global("Session", "project")["timeline"]["markers"];
    return markers.is_array() ? markers.size() : 0;
  }

  static std::size_t markers_in(const fs::path& file) {
    const json doc = read_json(file);
    if (!doc.is_object() || !doc.contains("timeline")) return 0;
    const json& markers = doc["timeline"].value("markers", json::array());
    return markers.is_array() ? markers.size() : 0;
  }

  fs::path filler() { return autosave_folder() / "filler"; }

  // A project with a clip, autosaved; then the disk full and three markers
  // added, which the "Please note" box says autosave could not keep.
  void three_markers_past_a_full_disk() {
    ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
    ASSERT_FALSE(wait_slot_with(1).empty()) << "no slot was written before the disk filled";
    {
      std::ofstream fill(filler(), std::ios::binary);
      const std::string block(4096, '\0');
      while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
    }
    for (const double at : {0.05, 0.1, 0.15}) {
      ASSERT_NO_FATAL_FAILURE(seek_to(at));
      const std::size_t before = markers_shown();
      ASSERT_TRUE(app().click("toolbar_marker"));
      ASSERT_TRUE(app().wait_for([&] { return markers_shown() == before + 1; })) << "the marker did not land";
    }
    ASSERT_TRUE(app().wait_shown("error_message", 30s)) << "the failing autosave was not said";
    EXPECT_NE(app().text("error_message").find("No space left on device"), std::string::npos)
        << app().text("error_message");
    ASSERT_TRUE(app().click("error_ok"));
    for (const auto& [slot, clips] : slots()) {
      ASSERT_EQ(markers_in(slot), 0u) << "the full disk took a marker: " << slot;
    }
  }

  // The close asks, saying that autosave could not keep the changes, where
  // and why.
  void asked_at_the_close() {
    ASSERT_TRUE(app().wait_message()) << "the close let the unkept work go without a word";
    const std::string asked = app().message_text();
    EXPECT_NE(asked.find("unsaved changes that autosave could not keep"), std::string::npos) << asked;
    EXPECT_NE(asked.find("\xE2\x80\x9C" + autosave_folder().string() + "\xE2\x80\x9D"), std::string::npos)
        << asked;
    EXPECT_NE(asked.find("No space left on device"), std::string::npos) << asked;
  }

  void quit_from_home(bool through_its_button) {
    ASSERT_TRUE(app().wait_shown("NewProjectCard")) << "the editor did not close to the home screen";
    ASSERT_TRUE(through_its_button ? app().click("HomeCloseButton") : app().close_window());
    ASSERT_TRUE(app().wait_for([&] { return !app().running(); }, 60s))
        << "the home screen's close did not quit: " << app().message_text();
    EXPECT_EQ(app().exit_status(), 0);
  }

  bool mounted_ = false;
};

// The editor's close asks; "Cancel" keeps the editor and its work, "Save"
// writes all three markers, and the home screen's close then quits at once.
TEST_F(FullDisk, TheEditorsCloseAsksAndItsSaveKeepsTheWork) {
  ASSERT_NO_FATAL_FAILURE(three_markers_past_a_full_disk());
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_NO_FATAL_FAILURE(asked_at_the_close());
  ASSERT_TRUE(app().press_button("Cancel"));
  ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); }));
  EXPECT_EQ(app().global("AppState", "show_home"), false) << "Cancel left the editor";
  EXPECT_EQ(markers_shown(), 3u);

  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_NO_FATAL_FAILURE(asked_at_the_close());
  ASSERT_TRUE(app().press_button("Save"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no save dialog for the untitled project";
  const fs::path kept = root_ / "Kept.vantrel";
  ASSERT_TRUE(app().choose_file(kept));
  ASSERT_NO_FATAL_FAILURE(quit_from_home(true));
  EXPECT_EQ(markers_in(kept), 3u) << "the save did not keep every marker";
}

// The desktop's close asks too; after "Discard" the home screen's close
// does not ask again about the work the user agreed to lose.
TEST_F(FullDisk, TheDesktopsCloseAsksAndADiscardIsNotAskedAgain) {
  ASSERT_NO_FATAL_FAILURE(three_markers_past_a_full_disk());
  ASSERT_TRUE(app().close_window());
  ASSERT_NO_FATAL_FAILURE(asked_at_the_close());
  ASSERT_TRUE(app().press_button("Discard"));
  ASSERT_NO_FATAL_FAILURE(quit_from_home(false));
}

// "Discard" at the close discards: the slot from before the disk filled
// goes, and no autosave writes the discarded work later, not even once there
// is room again before the home screen's close. The next start offers
// nothing. Through the editor's close and the desktop's.
TEST_F(FullDisk, ADiscardAtTheCloseLeavesNothingToOfferAtTheNextStart) {
  const struct {
    const char* name;
    bool through_the_button;
    bool room_before_the_home_close;
  } cases[] = {
      {"the editor's close", true, false},
      {"the desktop's close", false, false},
      {"the editor's close, with room again before the home close", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(three_markers_past_a_full_disk());
    ASSERT_FALSE(slots().empty()) << "no slot from before the disk filled";
    ASSERT_TRUE(c.through_the_button ? app().click("top_bar_close") : app().close_window());
    ASSERT_NO_FATAL_FAILURE(asked_at_the_close());
    ASSERT_TRUE(app().press_button("Discard"));
    ASSERT_TRUE(app().wait_shown("NewProjectCard")) << "the editor did not close to the home screen";
    EXPECT_TRUE(app().wait_for([&] { return slots().empty(); }, 10s)) << "the discarded work's slot stayed";
    if (c.room_before_the_home_close) {
      fs::remove(filler());
      // Past an autosave's interval: none writes the discarded work.
      std::this_thread::sleep_for(6s);
    }
    ASSERT_NO_FATAL_FAILURE(quit_from_home(true));
    EXPECT_TRUE(slots().empty()) << "a slot of the discarded work was written at the end";

    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    EXPECT_FALSE(app().wait_message(6s)) << "the next start offered: " << app().message_text();
    ASSERT_NO_FATAL_FAILURE(app().finish());
    fs::remove(filler());
    for (const auto& [slot, clips] : slots()) fs::remove(slot);
  }
}

// A save the full disk refuses keeps the editor open and its work with it:
// the failure is said and the next close asks again.
TEST_F(FullDisk, ASaveTheFullDiskRefusesKeepsTheEditorAndAsksAgain) {
  ASSERT_NO_FATAL_FAILURE(three_markers_past_a_full_disk());
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_NO_FATAL_FAILURE(asked_at_the_close());
  ASSERT_TRUE(app().press_button("Save"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no save dialog for the untitled project";
  ASSERT_TRUE(app().choose_file(autosave_folder() / "Full.vantrel"));
  ASSERT_TRUE(app().wait_shown("error_message", 30s)) << "the refused save was not said";
  EXPECT_NE(app().text("error_message").find("No space left on device"), std::string::npos)
      << app().text("error_message");
  ASSERT_TRUE(app().click("error_ok"));
  EXPECT_EQ(app().global("AppState", "show_home"), false) << "the refused save let the editor go";
  EXPECT_EQ(markers_shown(), 3u);

  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_NO_FATAL_FAILURE(asked_at_the_close());
  ASSERT_TRUE(app().press_button("Cancel"));
  EXPECT_EQ(markers_shown(), 3u);
}

// Keys while the close's question is open replace nothing: a new project
// asked for meanwhile waits, Escape answers "Cancel", and Ctrl+N after it
// asks about the same work.
TEST_F(FullDisk, KeysWhileTheCloseAsksLoseNothing) {
  ASSERT_NO_FATAL_FAILURE(three_markers_past_a_full_disk());
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_NO_FATAL_FAILURE(asked_at_the_close());
  ASSERT_TRUE(app().key("Ctrl+N"));
  ASSERT_TRUE(app().dialog_key("Escape"));
  ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); }));
  EXPECT_EQ(app().global("AppState", "show_home"), false) << "Escape left the editor";
  EXPECT_EQ(markers_shown(), 3u) << "a key while the question was open replaced the work";

  ASSERT_TRUE(app().key("Ctrl+N"));
  ASSERT_TRUE(app().wait_message()) << "a new project let the unkept work go without a word";
  EXPECT_NE(app().message_text().find("unsaved changes"), std::string::npos) << app().message_text();
  ASSERT_TRUE(app().press_button("Cancel"));
  EXPECT_EQ(markers_shown(), 3u);
}

// A save dialog the user backs out of keeps the editor and its work; the
// desktop's close then asks again.
TEST_F(FullDisk, ASaveDialogBackedOutOfKeepsTheEditor) {
  ASSERT_NO_FATAL_FAILURE(three_markers_past_a_full_disk());
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_NO_FATAL_FAILURE(asked_at_the_close());
  ASSERT_TRUE(app().press_button("Save"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no save dialog for the untitled project";
  ASSERT_TRUE(app().dialog_key("Escape"));
  ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); }));
  EXPECT_EQ(app().global("AppState", "show_home"), false) << "backing out of the save let the editor go";
  EXPECT_EQ(markers_shown(), 3u);

  ASSERT_TRUE(app().close_window());
  ASSERT_NO_FATAL_FAILURE(asked_at_the_close());
  ASSERT_TRUE(app().press_button("Cancel"));
  EXPECT_EQ(markers_shown(), 3u);
}

// Once there is room again the slot holds the markers: both closes let the
// work go without a question, and the next start offers it whole.
TEST_F(FullDisk, WithRoomAgainTheWorkIsOfferedAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(three_markers_past_a_full_disk());
  fs::remove(filler());
  ASSERT_TRUE(app().wait_for(
      [&] { return app().text("passing_notice_text").starts_with("Autosave works again"); }, 30s))
      << "the return was not said: " << app().text("passing_notice_text");
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_NO_FATAL_FAILURE(quit_from_home(true));

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "the next start offered no work";
  EXPECT_EQ(app().message_text(), "Vantrel was closed while \xE2\x80\x9C" "an unsaved project"
                                  "\xE2\x80\x9D had unsaved changes. Restore them?");
  ASSERT_TRUE(app().press_button("Restore"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 1 && markers_shown() == 3; }))
      << "the restored work lacks the markers";
}

}  // namespace
}  // namespace journeys
