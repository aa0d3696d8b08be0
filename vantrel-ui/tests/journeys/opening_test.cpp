// Opening a large project from a small one: the window says the project is
// opening, and nothing done in the window meanwhile (a value typed and
// confirmed, Delete, Split) reaches the project that comes in; once it shows,
// editing goes on in it. An open that fails leaves the project open as it
// was, and editing goes on there.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

class Opening : public Journey {
 protected:
  // The small project open in the editor, its one clip selected, the
  // inspector showing its scale.
  void open_small_with_its_clip_selected(const fs::path& small) {
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_TRUE(app().key("Ctrl+O"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Ctrl+O";
    ASSERT_TRUE(app().choose_file(small));
    ASSERT_TRUE(app().wait_shown("lanes_area")) << "the small project did not open";
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "title") == "Small" && clip_count() == 1; }));
    ASSERT_TRUE(app().click("toolbar_fit"));
    ASSERT_TRUE(click_track(0.3));
    ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == "1"; }))
        << "the clip was not selected";
    ASSERT_TRUE(app().wait_shown("transform_scale/value_input")) << "the inspector shows no scale";
  }

  bool unmodified() {
    return app().global("Session", "dirty") == false && app().global("Session", "can_undo") == false;
  }
};

TEST_F(Opening, NothingDoneWhileALargeProjectOpensReachesIt) {
  const fs::path small = root_ / "projects" / "Small.vantrel";
  const fs::path large = root_ / "projects" / "Large.vantrel";
  fs::create_directories(small.parent_path());
  write_project(small, "Small", clip_, 1);
  write_project(large, "Large", clip_, 20000);
  const std::string large_text = read_file(large);
  ASSERT_NO_FATAL_FAILURE(open_small_with_its_clip_selected(small));

  ASSERT_NO_FATAL_FAILURE(open_through_the_file_menu(large));
  // At once, while the small project may still show: a scale typed into
  // the box and confirmed, Delete, Split at the playhead.
  (void)app().double_click("transform_scale/value_input");
  (void)app().key("Ctrl+A");
  (void)app().type("77");
  (void)app().key("Return");
  (void)app().key("Delete");
  (void)app().click("toolbar_split");
  EXPECT_TRUE(app().wait_text("OpeningNotice/opening_text", "Opening \xE2\x80\x9C" "Large" "\xE2\x80\x9D\xE2\x80\xA6", 10s))
      << "the window did not say that the project opens";
  ASSERT_TRUE(app().wait_for(
      [&] { return app().global("Session", "title") == "Large" && app().global("Session", "opening") == false; },
      120s))
      << "the large project did not show";
  EXPECT_FALSE(app().shown("OpeningNotice"));
  // Whatever the resets and late answers bring, nothing of it is an edit.
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(unmodified()) << "an edit made for the small project reached the large one";
  EXPECT_EQ(read_file(large), large_text);

  // Editing goes on in the project that shows.
  ASSERT_TRUE(click_track(0.05));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
  ASSERT_TRUE(app().key("Delete"));
  EXPECT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }))
      << "an edit of the project that shows did not reach it";
}

TEST_F(Opening, AFailedOpenLeavesTheProjectToEditAsItWas) {
  const fs::path small = root_ / "projects" / "Small.vantrel";
  const fs::path broken = root_ / "projects" / "Broken.vantrel";
  fs::create_directories(small.parent_path());
  write_project(small, "Small", clip_, 1);
  std::ofstream(broken) << "{ torn";
  ASSERT_NO_FATAL_FAILURE(open_small_with_its_clip_selected(small));

  ASSERT_NO_FATAL_FAILURE(open_through_the_file_menu(broken));
  ASSERT_TRUE(app().wait_shown("ErrorDialog")) << "the failed open was not reported";
  EXPECT_FALSE(app().shown("OpeningNotice"));
  ASSERT_TRUE(app().click("error_ok"));
  EXPECT_EQ(app().global("Session", "title"), "Small");

  ASSERT_TRUE(click_track(0.3));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == "1"; }));
  ASSERT_TRUE(app().key("Delete"));
  EXPECT_TRUE(app().wait_for([&] { return clip_count() == 0; })) << "Delete did not reach the project still open";
}

}  // namespace
}  // namespace journeys
