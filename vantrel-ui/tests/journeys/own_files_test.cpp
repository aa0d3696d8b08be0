// Journeys through the files the program keeps for itself, changed under it
// as users, sync tools and editors of other systems change them: the cache's
// data file replaced by a link to a file of the user's, while the program
// plays or while it is closed, a settings file written as UTF-16 without a
// byte-order mark or linked to a large file, and a folder or a pipe in the
// recent list's place. The program writes only into its own regular files,
// and names what stands in its way.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <thread>

namespace journeys {
namespace {

class OwnFilesJourney : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    std::signal(SIGPIPE, SIG_IGN);
    // A video of the user's own, outside every folder of the program's.
    users_video_ = root_ / "media" / "keepsake.mp4";
    ASSERT_NO_FATAL_FAILURE(make_clip(users_video_, 1));
    users_bytes_ = read_file(users_video_);
    ASSERT_FALSE(users_bytes_.empty());
  }

  fs::path default_cache() { return app().home() / ".cache" / "Vantrel" / "cache"; }
  fs::path config_file() { return app().home() / ".vantrel" / "config.toml"; }

  // The cache's data file, once frames have reached it.
  fs::path cached_data_file() {
    fs::path found;
    EXPECT_TRUE(app().wait_for([&] {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(default_cache(), ec)) {
        if (e.path().extension() == ".yuv" && fs::file_size(e.path(), ec) > 0) found = e.path();
      }
      return !found.empty();
    })) << "no frame was cached";
    return found;
  }

  void link_to_the_users_video(const fs::path& at) {
    fs::remove(at);
    fs::create_symlink(users_video_, at);
  }

  // Plays from where the playhead stands to the end of the clip.
  void play_to_the_end() {
    ASSERT_TRUE(app().click("play_pause_area"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "playing") == true; }))
        << "playback did not start";
    ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "playing") == false; }, 20s))
        << "playback did not end at the clip's end";
  }

  void expect_the_users_video_untouched() {
    EXPECT_EQ(read_file(users_video_), users_bytes_) << "the user's video was written through the cache's link";
  }

  // The data file the cache writes is its own again, with frames in it.
  void expect_a_data_file_of_the_caches_own(const fs::path& data) {
    EXPECT_TRUE(app().wait_for([&] {
      std::error_code ec;
      return fs::symlink_status(data, ec).type() == fs::file_type::regular && fs::file_size(data, ec) > 0;
    })) << "the cache did not take its file back";
  }

  void quit() {
    ASSERT_TRUE(app().close_window());
    ASSERT_TRUE(app().wait_shown("RecentList"));
    ASSERT_TRUE(app().close_window());
    ASSERT_TRUE(app().wait_for([&] { return !app().running(); })) << "the program did not quit";
  }

  // The window closed from the home screen, which ends the program.
  void quit_from_home() {
    ASSERT_TRUE(app().close_window());
    ASSERT_TRUE(app().wait_for([&] { return !app().running(); })) << "the program did not quit";
  }

  fs::path users_video_;
  std::string users_bytes_;
};

// Replaced while the program runs (a cache moved by hand to another disk, a
// cleaner or a sync tool), then played: not a byte reaches the user's video,
// and the cache goes on in a file of its own.
TEST_F(OwnFilesJourney, ACacheDataFileReplacedByALinkWhileRunningIsNotWrittenThrough) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(seek_to(0.1));
  ASSERT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); })) << describe(preview_centre());
  const fs::path data = cached_data_file();
  ASSERT_FALSE(data.empty());
  std::this_thread::sleep_for(500ms);
  link_to_the_users_video(data);

  ASSERT_NO_FATAL_FAILURE(play_to_the_end());
  expect_the_users_video_untouched();
  expect_a_data_file_of_the_caches_own(data);
  // What plays is the clip's own pictures.
  ASSERT_NO_FATAL_FAILURE(seek_to(0.8));
  EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kBlue); })) << describe(preview_centre());
  expect_the_users_video_untouched();
}

// The same link made while the program is closed: the next start, opening
// the project and playing it, writes nothing through it either.
TEST_F(OwnFilesJourney, ACacheDataFileReplacedByALinkBetweenRunsIsNotWrittenThrough) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(seek_to(0.1));
  ASSERT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); })) << describe(preview_centre());
  const fs::path data = cached_data_file();
  ASSERT_FALSE(data.empty());
  const fs::path project = root_ / "projects" / "Keep.vantrel";
  fs::create_directories(project.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  ASSERT_NO_FATAL_FAILURE(quit());
  link_to_the_users_video(data);

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_for([&] { return app().text("RecentList/name_label") == "Keep"; }));
  ASSERT_TRUE(app().click("RecentList/name_label"));
  ASSERT_TRUE(app().wait_for([&] { return app().shown("lanes_area") || app().shown("error_message"); }));
  ASSERT_FALSE(app().shown("error_message")) << app().text("error_message");
  ASSERT_TRUE(app().click("toolbar_fit"));
  ASSERT_NO_FATAL_FAILURE(seek_to(0.1));
  EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); })) << describe(preview_centre());
  ASSERT_NO_FATAL_FAILURE(play_to_the_end());
  expect_the_users_video_untouched();
  expect_a_data_file_of_the_caches_own(data);
  ASSERT_NO_FATAL_FAILURE(quit());
  expect_the_users_video_untouched();
}

// A settings file written as UTF-16 without a mark (little-endian, as some
// editors and scripts write it): the start says in one sentence how it is
// saved and what to do, and a save from the dialog is refused with that
// sentence and leaves the file byte for byte as it was.
TEST_F(OwnFilesJourney, ASettingsFileInUtf16WithoutAMarkIsLeftAsItIsByASave) {
  std::string utf16;
  for (const char c : std::string("[appearance]\r\ntheme = \"ember\"\r\n[general]\r\nautosave_enabled = true\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  fs::create_directories(config_file().parent_path());
  std::ofstream(config_file(), std::ios::binary) << utf16;
  const std::string sentence = "could not read " + config_file().string() +
                               ": it is saved as UTF-16 text, and settings are read from UTF-8 only (save it as UTF-8)";

  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_shown("error_message")) << "nothing was said at the start";
  const std::string said = app().text("error_message");
  EXPECT_NE(said.find(sentence), std::string::npos) << said;
  EXPECT_EQ(said.find("line "), std::string::npos) << "the file was read line by line: " << said;
  ASSERT_TRUE(app().click("error_ok"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("error_message"); }));
  ASSERT_TRUE(app().click("NewProjectCard"));
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "the editor did not open";

  ASSERT_TRUE(app().click("top_bar_settings_button"));
  ASSERT_TRUE(app().wait_shown("SettingsDialog"));
  ASSERT_TRUE(app().click("SettingsDialog/nav_2"));
  ASSERT_TRUE(app().wait_shown("autosave_checkbox"));
  ASSERT_TRUE(app().click("autosave_checkbox"));
  ASSERT_TRUE(app().wait_for([&] { return app().global("SettingsState", "autosave_enabled") == false; }));
  ASSERT_TRUE(app().click("settings_done"));
  ASSERT_TRUE(app().wait_shown("error_message")) << "the refused save was not said";
  EXPECT_NE(app().text("error_message").find(sentence), std::string::npos) << app().text("error_message");
  EXPECT_EQ(read_file(config_file()), utf16) << "the save wrote into the UTF-16 file";
  ASSERT_TRUE(app().click("error_ok"));
}

// Something in the recent list's place that holds no list (a folder a user
// made, a pipe a tool left) is named at the start, with what to do; a pipe
// is replaced by the list at the next save, which the next start shows.
TEST_F(OwnFilesJourney, WhatStandsInTheRecentListsPlaceIsNamedAtTheStart) {
  const fs::path list = app().home() / ".local" / "share" / "Vantrel" / "recent.json";
  fs::create_directories(list / "kept");
  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_shown("error_message")) << "nothing was said at the start";
  EXPECT_NE(app().text("error_message")
                .find("The list of recent projects couldn't be read: \xE2\x80\x9C" + list.string() +
                      "\xE2\x80\x9D is a folder, where the program keeps a file of its own: move it elsewhere or "
                      "remove it."),
            std::string::npos)
      << app().text("error_message");
  ASSERT_TRUE(app().click("error_ok"));
  ASSERT_NO_FATAL_FAILURE(quit_from_home());
  EXPECT_TRUE(fs::is_directory(list / "kept"));

  fs::remove_all(list);
  ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_shown("error_message")) << "nothing was said at the start";
  EXPECT_NE(app().text("error_message").find("\xE2\x80\x9C" + list.string() + "\xE2\x80\x9D is a pipe or a device"),
            std::string::npos)
      << app().text("error_message");
  ASSERT_TRUE(app().click("error_ok"));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("error_message"); }));
  ASSERT_TRUE(app().click("NewProjectCard"));
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "the editor did not open";
  const fs::path project = root_ / "projects" / "Kept.vantrel";
  fs::create_directories(project.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  ASSERT_NO_FATAL_FAILURE(quit());
  EXPECT_EQ(fs::symlink_status(list).type(), fs::file_type::regular);
  ASSERT_TRUE(app().start()) << app().diagnostics();
  EXPECT_TRUE(app().wait_for([&] { return app().text("RecentList/name_label") == "Kept"; }))
      << "the next start does not list the saved project";
  EXPECT_FALSE(app().shown("error_message")) << app().text("error_message");
}

// A settings file linked to a large file (a video): the start names it and
// goes on with the defaults at once, and the file is left as it is.
TEST_F(OwnFilesJourney, ASettingsFileLinkedToALargeFileIsNamedAndLeftUnread) {
  const fs::path large = root_ / "media" / "large.mov";
  std::ofstream(large, std::ios::binary) << "[general]\nautosave_interval_secs = 60\n";
  fs::resize_file(large, std::uintmax_t{1} << 30);
  fs::create_directories(config_file().parent_path());
  fs::create_symlink(large, config_file());
  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_shown("error_message")) << "nothing was said at the start";
  EXPECT_NE(app().text("error_message")
                .find("could not read " + config_file().string() +
                      ": it is larger than 4 MiB, more than a settings file holds"),
            std::string::npos)
      << app().text("error_message");
  ASSERT_TRUE(app().click("error_ok"));
  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  EXPECT_EQ(app().global("SettingsState", "autosave_interval"), 30);
  ASSERT_NO_FATAL_FAILURE(quit_from_home());
  EXPECT_EQ(fs::file_size(large), std::uintmax_t{1} << 30);
  EXPECT_TRUE(fs::is_symlink(config_file()));
}

}  // namespace
}  // namespace journeys
