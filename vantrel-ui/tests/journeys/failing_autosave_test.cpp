// Journeys of an autosave that cannot be written: the window says so once,
// naming the folder and the cause, and says so again once it works again.

#include "journey.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace journeys
