// Journeys through the settings file and the frame cache: a cache folder that
// cannot be made, a settings file with a broken line and a save after it was
// mended by hand, one with a byte-order mark, one made read-only, the cache's
// data file emptied under the program or replaced by a folder between runs,
// and the cache folder emptied while the program plays.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

namespace journeys {
namespace {

class SettingsJourney : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    // A program that ends at its start closes the driver's socket: a request
    // then fails with its error instead of ending this test process.
    std::signal(SIGPIPE, SIG_IGN);
  }

  fs::path config_file() { return app().home() / ".vantrel" / "config.toml"; }
  void write_config(const std::string& text) {
    fs::create_directories(config_file().parent_path());
    std::ofstream(config_file(), std::ios::binary) << text;
  }
  fs::path default_cache() { return app().home() / ".cache" / "Vantrel" / "cache"; }

  // The message shown at start, then closed with its OK.
  std::string start_and_read_the_message() {
    EXPECT_TRUE(app().start()) << app().diagnostics();
    EXPECT_TRUE(app().wait_shown("error_message")) << "nothing was said at the start";
    const std::string said = app().text("error_message");
    EXPECT_TRUE(app().click("error_ok"));
    EXPECT_TRUE(app().wait_for([&] { return !app().shown("error_message"); }));
    return said;
  }

  // The settings dialog on one of its pages (0 AI provider … 3 Cache).
  void open_settings_page(int page) {
    ASSERT_TRUE(app().click("top_bar_settings_button"));
    ASSERT_TRUE(app().wait_shown("SettingsDialog"));
    ASSERT_TRUE(app().click("SettingsDialog/nav_" + std::to_string(page)));
  }

  // The settings dialog's autosave box unticked, then Done, which saves.
  void untick_autosave_in_the_settings() {
    ASSERT_NO_FATAL_FAILURE(open_settings_page(2));
    ASSERT_TRUE(app().wait_shown("autosave_checkbox"));
    ASSERT_TRUE(app().click("autosave_checkbox"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("SettingsState", "autosave_enabled") == false; }));
    ASSERT_TRUE(app().click("settings_done"));
  }

  // Bytes of the cache files in `folder`.
  static std::uintmax_t bytes_in(const fs::path& folder, const std::string& extension) {
    std::uintmax_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      if (e.path().extension() == extension) n += fs::file_size(e.path(), ec);
    }
    return n;
  }
};

// The settings name a cache folder under a plain file: the program starts,
// says once that the folder could not be used and which one it uses instead,
// caches its frames there, and leaves the setting as the user wrote it.
TEST_F(SettingsJourney, ACacheFolderThatCannotBeMadeStillStartsTheEditor) {
  std::ofstream(app().home() / "blocker") << "a file, not a folder";
  const fs::path wanted = app().home() / "blocker" / "cache";
  const std::string config = "[cache]\ndir = \"" + wanted.string() + "\"\n";
  write_config(config);

  const std::string said = start_and_read_the_message();
  EXPECT_NE(said.find(wanted.string()), std::string::npos) << said;
  // What is in the way is named, with what to do.
  EXPECT_NE(said.find("\xE2\x80\x9C" + (app().home() / "blocker").string() +
                      "\xE2\x80\x9D is a file, where a folder should be: move it elsewhere or remove it"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(default_cache().string()), std::string::npos) << said;

  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  ASSERT_TRUE(app().click("NewProjectCard"));
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "the editor did not open";
  ASSERT_NO_FATAL_FAILURE(import_clip(clip_));
  ASSERT_NO_FATAL_FAILURE(drop_clip_on_timeline());
  ASSERT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); })) << describe(preview_centre());
  EXPECT_TRUE(app().wait_for([&] { return bytes_in(default_cache(), ".yuv") > 0; }))
      << "no frame reached the default cache folder";

  open_settings_page(3);
  EXPECT_TRUE(app().wait_text("cache_location", default_cache().string()));
  ASSERT_TRUE(app().click("settings_done"));
  EXPECT_EQ(read_file(config_file()), config) << "the setting was not left as written";
  EXPECT_FALSE(app().shown("error_message")) << "it was said more than once";
}

// A broken line at start: every other setting holds and the program says
// which file and line it could not read. The user mends the file by hand
// and changes one setting: the save writes that one key and leaves the rest
// of the mended file as it stands.
TEST_F(SettingsJourney, ABrokenSettingsLineKeepsTheRestAndASaveWritesOnlyTheChange) {
  write_config(
      "[appearance]\ntheme = \"ember\"\n[general]\nthis line is broken\nautosave_interval_secs = 5\n"
      "[cache]\nbudget_mb = 1024\n");
  const std::string said = start_and_read_the_message();
  EXPECT_NE(said.find("line 4 of " + config_file().string()), std::string::npos) << said;
  EXPECT_EQ(app().global("Theme", "theme"), 1);
  EXPECT_EQ(app().global("SettingsState", "autosave_interval"), 5);
  EXPECT_EQ(app().global("SettingsState", "cache_limit_gb"), 1.0);

  const std::string mended =
      "[appearance]\ntheme = \"default\"\n[general]\n# mended\nautosave_interval_secs = 10\n[cache]\nbudget_mb = 2048\n";
  write_config(mended);
  ASSERT_TRUE(app().click("NewProjectCard"));
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "the editor did not open";
  ASSERT_NO_FATAL_FAILURE(untick_autosave_in_the_settings());
  ASSERT_TRUE(app().wait_for([&] { return read_file(config_file()) != mended; })) << "nothing was saved";
  EXPECT_EQ(read_file(config_file()),
            "[appearance]\ntheme = \"default\"\n[general]\n# mended\nautosave_interval_secs = 10\n"
            "autosave_enabled = false\n[cache]\nbudget_mb = 2048\n");
  // The dialog and the program follow the file.
  EXPECT_EQ(app().global("Theme", "theme"), 0);
  EXPECT_EQ(app().global("SettingsState", "autosave_interval"), 10);
  EXPECT_FALSE(app().shown("error_message")) << app().text("error_message");
}

// A file saved "UTF-8 with BOM" whose first line and two more cannot be
// read: the start tells, as a notice, each line with its own reason, every
// other setting holds, and a save from the dialog writes the change beside
// the broken lines and keeps the mark.
TEST_F(SettingsJourney, ASettingsFileWithAByteOrderMarkKeepsEverySettingItCanRead) {
  const std::string bom = "\xEF\xBB\xBF";
  write_config(bom + "this line is broken\n[appearance]\ntheme = \"ember\"\n[general]\nautosave_interval_secs = 7\n"
                     "= 3\n[cache]\nbudget_mb = 1024.0\n");
  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_shown("error_message")) << "nothing was said at the start";
  const std::string said = app().text("error_message");
  EXPECT_EQ(app().text("error_title"), "Please note") << "a notice titled as a failure";
  EXPECT_NE(said.find("line 1 of " + config_file().string() + " ("), std::string::npos) << said;
  EXPECT_NE(said.find(", line 6 ("), std::string::npos) << said;
  EXPECT_NE(said.find(" and line 8 (budget_mb is not a whole number)"), std::string::npos) << said;
  // Each line with its own reason: three reasons, not the first one's once.
  std::vector<std::string> reasons;
  for (std::size_t at = said.find(" ("); at != std::string::npos; at = said.find(" (", at + 1)) {
    reasons.push_back(said.substr(at, said.find(')', at) - at));
  }
  ASSERT_EQ(reasons.size(), 3u) << said;
  EXPECT_NE(reasons[0], reasons[1]) << said;
  EXPECT_NE(reasons[1], reasons[2]) << said;
  ASSERT_TRUE(app().click("error_ok"));
  EXPECT_EQ(app().global("Theme", "theme"), 1);
  EXPECT_EQ(app().global("SettingsState", "autosave_interval"), 7);

  ASSERT_TRUE(app().click("NewProjectCard"));
  ASSERT_TRUE(app().wait_shown("lanes_area")) << "the editor did not open";
  ASSERT_NO_FATAL_FAILURE(untick_autosave_in_the_settings());
  EXPECT_TRUE(app().wait_for([&] {
    return read_file(config_file()) ==
           bom + "this line is broken\n[appearance]\ntheme = \"ember\"\n[general]\nautosave_interval_secs = 7\n"
                 "autosave_enabled = false\n= 3\n[cache]\nbudget_mb = 1024.0\n";
  })) << read_file(config_file());
  // The same lines, moved down by the line the save added, are not told again.
  EXPECT_FALSE(app().wait_shown("error_message", 2s)) << app().text("error_message");
}

// A settings file its user made read-only: a save from the dialog leaves it
// as it is, byte for byte and mode and all, and says so; the choice holds
// until the program closes.
TEST_F(SettingsJourney, AReadOnlySettingsFileIsNotReplacedByASave) {
  const std::string config = "[appearance]\ntheme = \"ember\"\n[general]\nautosave_enabled = true\n";
  write_config(config);
  fs::permissions(config_file(), fs::perms(0444));
  const auto inode = [&] {
    struct stat st {};
    return ::stat(config_file().c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto before = inode();
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_NO_FATAL_FAILURE(untick_autosave_in_the_settings());
  ASSERT_TRUE(app().wait_shown("error_message")) << "the refused save was not said";
  EXPECT_EQ(app().text("error_title"), "Something went wrong");
  EXPECT_NE(app().text("error_message").find("could not write " + config_file().string() +
                                             ": the file is read-only, so it was left as it is"),
            std::string::npos)
      << app().text("error_message");
  EXPECT_EQ(inode(), before) << "the file was replaced";
  EXPECT_EQ(fs::status(config_file()).permissions() & fs::perms::all, fs::perms(0444));
  EXPECT_EQ(read_file(config_file()), config);
  ASSERT_TRUE(app().click("error_ok"));
  EXPECT_EQ(app().global("SettingsState", "autosave_enabled"), false);
}

// The cache's data file emptied while the program runs (a cleaner, ": >
// file"): frames cached before are decoded again and shown as they are, never
// as the flat picture of the zeros a file grown back reads as.
TEST_F(SettingsJourney, ACacheFileEmptiedWhileRunningNeverShowsAWrongPicture) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path cache = default_cache();
  // Red pictures from the clip's first half reach the cache.
  for (const double at : {0.05, 0.1, 0.15}) {
    ASSERT_NO_FATAL_FAILURE(seek_to(at));
    ASSERT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); })) << describe(preview_centre());
  }
  std::uintmax_t cached = 0;
  ASSERT_TRUE(app().wait_for([&] {
    const std::uintmax_t now = bytes_in(cache, ".yuv");
    const bool settled = now > 0 && now == cached;
    cached = now;
    std::this_thread::sleep_for(300ms);
    return settled;
  })) << "no frame was cached";
  for (const auto& e : fs::directory_iterator(cache)) {
    if (e.path().extension() == ".yuv") {
      ASSERT_EQ(::truncate(e.path().c_str(), 0), 0);
    }
  }
  // A picture not cached before: decoded and cached anew.
  ASSERT_NO_FATAL_FAILURE(seek_to(0.8));
  ASSERT_TRUE(app().wait_for([&] { return near(preview_centre(), kBlue); })) << describe(preview_centre());
  ASSERT_TRUE(app().wait_for([&] { return bytes_in(cache, ".yuv") > 0; }));
  std::this_thread::sleep_for(500ms);
  // One cached before the file was emptied.
  ASSERT_NO_FATAL_FAILURE(seek_to(0.1));
  EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); }, 10s))
      << "the preview shows " << describe(preview_centre()) << " where the clip is red";
  // The file is not left holding a hole the index points into.
  EXPECT_LT(bytes_in(cache, ".yuv"), cached) << "the emptied file grew back around a hole";
}

// A folder made in the place of one of the cache's files between two runs
// (its data file or its index): the project still opens from the recent
// list, with no box, and shows its pictures, decoded without the cache; the
// folder is left where it is.
TEST_F(SettingsJourney, ACacheFileReplacedByAFolderDoesNotKeepTheProjectFromOpening) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path cache = default_cache();
  ASSERT_NO_FATAL_FAILURE(seek_to(0.1));
  ASSERT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); })) << describe(preview_centre());
  ASSERT_TRUE(app().wait_for([&] { return bytes_in(cache, ".yuv") > 0; })) << "no frame was cached";
  const fs::path project = root_ / "projects" / "Trip v1.2.vantrel";
  fs::create_directories(project.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  fs::path blob;
  for (const auto& e : fs::directory_iterator(cache)) {
    if (e.path().extension() == ".yuv") blob = e.path();
  }
  ASSERT_FALSE(blob.empty());
  for (const char* extension : {".yuv", ".idx"}) {
    SCOPED_TRACE(extension);
    if (app().running()) {
      ASSERT_TRUE(app().close_window());
      ASSERT_TRUE(app().wait_shown("RecentList"));
      ASSERT_TRUE(app().close_window());
      ASSERT_TRUE(app().wait_for([&] { return !app().running(); })) << "the program did not quit";
    }
    const fs::path file = fs::path(blob).replace_extension(extension);
    fs::remove(file);
    fs::create_directories(file / "kept");

    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_for([&] { return app().text("RecentList/name_label") == "Trip v1.2"; }));
    ASSERT_TRUE(app().click("RecentList/name_label"));
    ASSERT_TRUE(app().wait_for([&] { return app().shown("lanes_area") || app().shown("error_message"); }));
    ASSERT_FALSE(app().shown("error_message")) << app().text("error_message");
    ASSERT_TRUE(app().click("toolbar_fit"));
    ASSERT_NO_FATAL_FAILURE(seek_to(0.8));
    EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kBlue); })) << describe(preview_centre());
    ASSERT_NO_FATAL_FAILURE(seek_to(0.1));
    EXPECT_TRUE(app().wait_for([&] { return near(preview_centre(), kRed); })) << describe(preview_centre());
    EXPECT_TRUE(fs::is_directory(file / "kept")) << "the folder was removed";
    fs::remove_all(file);
  }
}

// Links of processes' open files that lead into `folder` and were deleted:
// space that stays taken until they are closed.
std::vector<std::string> deleted_but_open(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& proc : fs::directory_iterator("/proc", ec)) {
    std::error_code fd_ec;
    for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fd_ec)) {
      std::error_code link_ec;
      const std::string target = fs::read_symlink(fd.path(), link_ec).string();
      if (!link_ec && target.rfind(folder.string(), 0) == 0 && target.ends_with(" (deleted)")) out.push_back(target);
    }
  }
  return out;
}

// The Cache page says the folder is safe to delete: emptied while the clip
// plays, the program lets go of the deleted files (their space comes back),
// caches afresh, "On disk" counts what the folder holds, and at quit no
// manifest is left without its data file.
TEST_F(SettingsJourney, EmptyingTheCacheFolderWhilePlayingFreesItsSpace) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const fs::path cache = default_cache();
  ASSERT_TRUE(app().click("play_pause_area"));
  ASSERT_TRUE(app().wait_for([&] { return bytes_in(cache, ".yuv") > 0; })) << "playback cached no frames";
  std::this_thread::sleep_for(1s);
  for (const auto& e : fs::directory_iterator(cache)) fs::remove_all(e.path());

  // Frames still come while it plays on.
  ASSERT_TRUE(app().wait_for([&] { return deleted_but_open(cache).empty() && bytes_in(cache, ".yuv") > 0; }))
      << "still held though deleted: " << ::testing::PrintToString(deleted_but_open(cache));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "playing") == false; }))
      << "playback did not end at the clip's end";
  // Measured once it has all been written.
  auto folder_bytes = [&] {
    std::uintmax_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(cache)) n += e.is_regular_file() ? e.file_size() : 0;
    return n;
  };
  std::uintmax_t on_disk = folder_bytes();
  for (std::uintmax_t last = 0; last != on_disk; on_disk = folder_bytes()) {
    last = on_disk;
    std::this_thread::sleep_for(1s);
  }
  open_settings_page(3);
  char expected[32];
  if (on_disk < 1024 * 1024) {
    std::snprintf(expected, sizeof expected, "%.0f KB", static_cast<double>(on_disk) / 1024.0);
  } else {
    std::snprintf(expected, sizeof expected, "%.0f MB", static_cast<double>(on_disk) / 1048576.0);
  }
  EXPECT_TRUE(app().wait_text("cache_size", expected)) << app().text("cache_size") << " for " << on_disk << " bytes";
  ASSERT_TRUE(app().click("settings_done"));

  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_shown("NewProjectCard"));
  ASSERT_TRUE(app().close_window());
  ASSERT_TRUE(app().wait_for([&] { return !app().running(); })) << "the program did not quit";
  for (const auto& e : fs::directory_iterator(cache)) {
    if (e.path().extension() != ".idx") continue;
    EXPECT_TRUE(fs::exists(fs::path(e.path()).replace_extension(".yuv"))) << e.path() << " names no data file";
  }
}

}  // namespace
}  // namespace journeys
