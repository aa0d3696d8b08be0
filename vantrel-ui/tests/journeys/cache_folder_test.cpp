// Journeys through a cache folder this run cannot have: one that another copy
// of the program holds, or one named by no full path. The editor starts, says
// which folder it could not use and why (on the Cache page for a folder
// another copy holds, at the start for a setting it cannot take), uses the
// default one (or none), and leaves the setting as the user wrote it.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

namespace journeys {
namespace {

class CacheFolderJourney : public Journey {
 protected:
  fs::path config_file() { return app().home() / ".vantrel" / "config.toml"; }
  fs::path default_cache() { return app().home() / ".cache" / "Vantrel" / "cache"; }

  // Holds `folder` as another running copy's cache does, until the end.
  void hold(const fs::path& folder) {
    fs::create_directories(folder);
    const int fd = ::open((folder / "cache.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    held_.push_back(fd);
  }
  void TearDown() override {
    for (const int fd : held_) ::close(fd);
    Journey::TearDown();
  }

  std::vector<int> held_;
};

// A folder another running copy holds is ordinary use (two projects side by
// side): the start shows no box, the Cache page says this copy keeps no
// frames on disk and why, and so does the log. A folder named by no full
// path is told at the start as a notice, not as a failure. Either way the
// setting stays as the user wrote it.
TEST_F(CacheFolderJourney, AFolderThisRunCannotHaveIsSaidAndTheSettingStays) {
  // "~" names no home folder in a path: the folder would be made wherever the
  // program happens to be started from.
  const std::string tilde = "~/vantrel-journey-cache-" + std::to_string(::getpid());
  struct Case {
    const char* name;
    std::string dir;  // as written in the settings; empty: none
    fs::path held;    // a folder another copy holds, or none
    std::string said;  // what the start tells; empty: no box
    fs::path location;  // what the Cache page shows
    std::string note;   // what the Cache page says of it
  };
  const fs::path other = root_ / "other copy's cache";
  auto in_use = [](const fs::path& folder) {
    return "Another copy of the program is using the folder \xE2\x80\x9C" + folder.string() +
           "\xE2\x80\x9D: this copy keeps no frames on disk, so every frame is decoded afresh.";
  };
  const std::vector<Case> cases{
      {"held by another copy", other.string(), other, "", other, in_use(other)},
      {"not a full path", tilde, {},
       "\xE2\x80\x9C" + tilde + "\xE2\x80\x9D set in the settings could not be used (it is not a full path)",
       default_cache(), ""},
      {"the default held, none set", "", default_cache(), "", default_cache(), in_use(default_cache())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(config_file().parent_path());
    const std::string config = c.dir.empty() ? "" : "[cache]\ndir = \"" + c.dir + "\"\n";
    std::ofstream(config_file(), std::ios::binary) << config;
    if (!c.held.empty()) {
      ASSERT_NO_FATAL_FAILURE(hold(c.held));
    }
    const std::string log_before = read_file(app().home() / "vantrel.log");

    ASSERT_TRUE(app().start()) << app().diagnostics();
    if (c.said.empty()) {
      ASSERT_TRUE(app().wait_shown("NewProjectCard"));
      EXPECT_FALSE(app().wait_shown("error_message", 3s)) << "a box at the start: " << app().text("error_message");
    } else {
      ASSERT_TRUE(app().wait_shown("error_message")) << "nothing was said at the start";
      const std::string said = app().text("error_message");
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_EQ(app().text("error_title"), "Please note") << "a notice titled as a failure";
      ASSERT_TRUE(app().click("error_ok"));
    }
    ASSERT_TRUE(app().click("NewProjectCard"));
    ASSERT_TRUE(app().wait_shown("lanes_area")) << "the editor did not open";
    ASSERT_TRUE(app().click("top_bar_settings_button"));
    ASSERT_TRUE(app().click("SettingsDialog/nav_3"));
    EXPECT_TRUE(app().wait_text("cache_location", c.location.string())) << app().text("cache_location");
    if (c.note.empty()) {
      EXPECT_FALSE(app().shown("cache_note")) << app().text("cache_note");
    } else {
      EXPECT_TRUE(app().wait_text("cache_note", c.note)) << app().text("cache_note");
    }
    ASSERT_TRUE(app().click("settings_done"));
    EXPECT_FALSE(app().shown("error_message")) << app().text("error_message");
    ASSERT_TRUE(app().close_window());
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_TRUE(app().close_window());
    ASSERT_TRUE(app().wait_for([&] { return !app().running(); })) << "the program did not quit";

    const std::string log = read_file(app().home() / "vantrel.log").substr(log_before.size());
    const std::size_t logged =
        log.find("frame cache folder in use by another copy of the program; this copy runs without a disk cache");
    EXPECT_EQ(logged != std::string::npos, !c.note.empty()) << log;
    if (logged != std::string::npos) {
      EXPECT_NE(log.find(c.held.string(), logged), std::string::npos) << "the log does not name the folder: " << log;
    }
    EXPECT_EQ(read_file(config_file()), config) << "the setting was not left as written";
    if (!c.note.empty() && c.held != default_cache()) {
      EXPECT_FALSE(fs::exists(default_cache() / "cache.lock")) << "a disk cache of its own was made in the default folder";
    }
    const fs::path stray = fs::current_path() / tilde;
    EXPECT_FALSE(fs::exists(stray)) << stray << " was made where the program started";
    std::error_code ec;
    fs::remove_all(stray, ec);
    fs::remove(stray.parent_path(), ec);  // only when empty
    for (const int fd : held_) ::close(fd);
    held_.clear();
  }
}

}  // namespace
}  // namespace journeys
