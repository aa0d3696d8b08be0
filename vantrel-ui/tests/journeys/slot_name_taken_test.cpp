// Journeys of the autosave slot's name given to something else while the
// program runs (a sync tool, a clean-up script, a user tidying the data
// folder): a link to a file of the user's, a link to nothing, a pipe. The
// autosave at the interval and the write on the way out at a logout
// (SIGTERM) put the work in a file of the program's own at that name: not a
// byte reaches the user's file, nothing is made where a link leads, nothing
// waits on the pipe, and the next start offers the work with every edit.

#include "journey.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace journeys {
namespace {

class SlotNameTakenJourney : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    users_file_ = root_ / "documents" / "notes.txt";
    nowhere_ = root_ / "documents" / "never-made.vantrel";
    fs::create_directories(users_file_.parent_path());
    users_bytes_ = std::string(599, 'n') + "\n";
    std::ofstream(users_file_, std::ios::binary) << users_bytes_;
  }

  // Markers in the slot when it is a regular file (never opened otherwise: a
  // pipe there would hold the read); -1 when it is none.
  static int markers_in_slot(const fs::path& slot) {
    std::error_code ec;
    if (fs::symlink_status(slot, ec).type() != fs::file_type::regular) return -1;
    const json doc = read_json(slot);
    if (!doc.is_object() || !doc.contains("timeline")) return -1;
    const json& markers = doc["timeline"].value("markers", json::array());
    return markers.is_array() ? static_cast<int>(markers.size()) : -1;
  }

  void add_marker_at(double fraction, std::size_t markers) {
    ASSERT_NO_FATAL_FAILURE(seek_to(fraction));
    ASSERT_TRUE(app().click("toolbar_marker"));
    ASSERT_TRUE(app().wait_for([&] {
      return app().global("Session", "project")["timeline"]["markers"].size() == markers;
    })) << "the marker did not land";
  }

  void expect_the_users_files_untouched() {
    EXPECT_EQ(read_file(users_file_), users_bytes_) << "the user's file was written through the slot's name";
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere_))) << "a file was made where the link led";
  }

  // After a first autosave, `put` takes the slot's name; an edit, an
  // interval (the autosave writes it), `put` again, another edit, and the
  // end a logout asks for. The next start offers the work with both edits.
  void journey(const std::function<void(const fs::path& slot)>& put) {
    autosave_every_5s();
    ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
    const fs::path slot = wait_slot_with(1);
    ASSERT_FALSE(slot.empty()) << "no first autosave";
    ASSERT_NO_FATAL_FAILURE(wait_companion(slot));

    fs::remove(slot);
    put(slot);
    ASSERT_NO_FATAL_FAILURE(add_marker_at(0.2, 1));
    EXPECT_TRUE(app().wait_for([&] { return markers_in_slot(slot) == 1; }))
        << "the interval's autosave did not write the edit at the slot's name";
    expect_the_users_files_untouched();

    fs::remove(slot);
    put(slot);
    ASSERT_NO_FATAL_FAILURE(add_marker_at(0.4, 2));
    EXPECT_FALSE(app().shown("error_message")) << "a failure was said: " << app().text("error_message");
    const auto asked = std::chrono::steady_clock::now();
    app().kill_now(SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s) << "the program took too long to end";
    expect_the_users_files_untouched();
    EXPECT_EQ(markers_in_slot(slot), 2) << "the last edit was not written at the slot's name";

    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_message()) << "the next start offered no work";
    EXPECT_EQ(app().message_text(), "Vantrel was closed while \xE2\x80\x9C" "an unsaved project"
                                    "\xE2\x80\x9D had unsaved changes. Restore them?");
    ASSERT_TRUE(app().press_button("Restore"));
    EXPECT_TRUE(app().wait_for([&] {
      return clip_count() == 1 && app().global("Session", "project")["timeline"]["markers"].size() == 2;
    })) << "the restored work lacks an edit\n"
        << app().diagnostics(shot_);
    expect_the_users_files_untouched();
  }

  // After an autosave that holds an edit, `put` takes the slot's name and no
  // edit follows: the slot the program remembers writing is gone, so the
  // end a logout asks for writes the work again at that name, and the next
  // start offers it.
  void journey_without_a_later_edit(const std::function<void(const fs::path& slot)>& put) {
    autosave_every_5s();
    ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
    ASSERT_NO_FATAL_FAILURE(add_marker_at(0.3, 1));
    const fs::path slot = wait_slot_with(1);
    ASSERT_FALSE(slot.empty()) << "no autosave";
    ASSERT_TRUE(app().wait_for([&] { return markers_in_slot(slot) == 1; })) << "the autosave lacks the edit";
    ASSERT_NO_FATAL_FAILURE(wait_companion(slot));

    fs::remove(slot);
    put(slot);
    // An interval or two with nothing edited.
    std::this_thread::sleep_for(6s);
    app().kill_now(SIGTERM);
    expect_the_users_files_untouched();
    EXPECT_EQ(markers_in_slot(slot), 1) << "the work was not written again at the slot's name";

    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_message()) << "the next start offered no work";
    ASSERT_TRUE(app().press_button("Restore"));
    EXPECT_TRUE(app().wait_for([&] {
      return clip_count() == 1 && app().global("Session", "project")["timeline"]["markers"].size() == 1;
    })) << "the restored work lacks the edit\n"
        << app().diagnostics(shot_);
    expect_the_users_files_untouched();
  }

  fs::path users_file_;
  fs::path nowhere_;
  std::string users_bytes_;
};

TEST_F(SlotNameTakenJourney, ALinkToTheUsersFileAtTheSlotLeavesItByteForByte) {
  journey([&](const fs::path& slot) { fs::create_symlink(users_file_, slot); });
}

TEST_F(SlotNameTakenJourney, ALinkToNothingAtTheSlotMakesNothingWhereItLeads) {
  journey([&](const fs::path& slot) { fs::create_symlink(nowhere_, slot); });
}

TEST_F(SlotNameTakenJourney, APipeAtTheSlotHoldsNothingUpAndTheEditIsKept) {
  journey([&](const fs::path& slot) { ASSERT_EQ(::mkfifo(slot.c_str(), 0600), 0); });
}

TEST_F(SlotNameTakenJourney, ALinkToTheUsersFileWithNoLaterEditIsNotTakenForTheWork) {
  journey_without_a_later_edit([&](const fs::path& slot) { fs::create_symlink(users_file_, slot); });
}

TEST_F(SlotNameTakenJourney, ASlotDeletedWithNoLaterEditIsWrittenAgainOnTheWayOut) {
  journey_without_a_later_edit([](const fs::path&) {});
}

}  // namespace
}  // namespace journeys
