// Journeys of work a killed run left and the next run restores: its save
// replaces the project's file only while the file holds what the work was
// made from; work the user discarded is not among it.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace journeys {
namespace {

// Killed with an unsaved split; meanwhile another program saves the project.
// Restored at the next start, the work asks before its save replaces that
// file: Cancel leaves it and the work unsaved, Replace writes the work.
TEST_F(Journey, RestoredWorkAsksBeforeReplacingAFileSavedSinceItWasBegun) {
  autosave_every_5s();
  fs::path project, slot;
  ASSERT_NO_FATAL_FAILURE(kill_after_an_unsaved_split(project, slot));
  std::string theirs = read_file(project);
  theirs.insert(theirs.rfind('}'), "  ");  // the same project, written anew
  std::ofstream(project, std::ios::binary | std::ios::trunc) << theirs;

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_message()) << "no offer to restore";
  ASSERT_TRUE(app().press_button("Restore"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 2; })) << "the restored work lacks the split";
  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_message()) << "the restored work replaced a file saved since without a question";
  EXPECT_EQ(app().message_text(),
            "\xE2\x80\x9CHoliday\xE2\x80\x9D changed on disk since it was opened here. Replace it?");
  EXPECT_EQ(read_file(project), theirs);
  ASSERT_TRUE(app().press_button("Cancel"));
  ASSERT_TRUE(app().wait_for([&] { return app().message_text().empty(); }));
  EXPECT_EQ(read_file(project), theirs) << "Cancel saved";
  EXPECT_EQ(app().global("Session", "dirty"), true);

  ASSERT_TRUE(app().key("Ctrl+S"));
  ASSERT_TRUE(app().wait_message());
  ASSERT_TRUE(app().press_button("Replace"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == false; })) << app().diagnostics();
  EXPECT_EQ(saved_clips(read_json(project)).size(), 2u) << read_file(project);
}

// Unsaved work, then File, New project answered "Discard", and the run
// killed at once: the autosave sent before the new project left no slot of
// the discarded work, and the next start offers nothing back.
TEST_F(Journey, DiscardedWorkIsNotOfferedBackAfterAKill) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().click("top_bar_file_button"));
  ASSERT_TRUE(app().wait_shown("file_new_project"));
  ASSERT_TRUE(app().click("file_new_project"));
  ASSERT_TRUE(app().wait_message()) << "no question about the unsaved clip";
  ASSERT_TRUE(app().press_button("Discard"));
  ASSERT_TRUE(app().wait_for([&] { return clip_count() == 0 && app().message_text().empty(); }))
      << "the new project did not open";
  app().kill_now(SIGKILL);
  EXPECT_TRUE(slots().empty()) << "the discarded work was left in " << slots().front().first;

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  EXPECT_FALSE(app().wait_message(3s)) << "the discarded work was offered back: " << app().message_text();
}

}  // namespace
}  // namespace journeys
