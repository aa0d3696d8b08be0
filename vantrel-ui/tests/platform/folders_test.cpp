#include "vantrel_ui/platform/dialog_folders.hpp"
#include "vantrel_ui/platform/folders.hpp"

#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantrel_ui::platform;
using vantrel_ui::testing::TempDir;

namespace {
struct Env {
  std::string name;
  std::optional<std::string> old;
  Env(std::string n, const char* value) : name(std::move(n)) {
    if (const char* v = std::getenv(name.c_str())) old = v;
    if (value) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
  }
  ~Env() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};
}  // namespace

TEST(Folders, XdgFoldersWithFallbacks) {
  TempDir home;
  Env h("HOME", home.path.c_str());
  Env d("XDG_DATA_HOME", nullptr);
  Env c("XDG_CACHE_HOME", "relative/ignored");
  Env cfg("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(app_data_dir(), home.path / ".local/share/Vantrel");
  EXPECT_EQ(app_cache_dir(), home.path / ".cache/Vantrel/cache");
  // No videos folder yet: the profile.
  EXPECT_EQ(default_export_path(), (home.path / "untitled.mp4").string());
  std::filesystem::create_directories(home / ".config");
  std::ofstream(home / ".config/user-dirs.dirs") << "# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
  EXPECT_EQ(default_export_path(), (home.path / "Filme/untitled.mp4").string());
  Env d2("XDG_DATA_HOME", "/srv/data");
  EXPECT_EQ(app_data_dir(), std::filesystem::path("/srv/data/Vantrel"));
}

// user-dirs.dirs is read at the start (the folders the dialogs open in):
// a pipe there (nobody ever writing into it) or a link to an endless device
// must not hold the start. Such a file names no folder; the profile's usual
// folders stand in.
TEST(Folders, UserDirsThatIsNoRegularFileHoldsNothing) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> put;
  } cases[] = {
      {"a pipe", [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/zero", at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    Env h("HOME", home.path.c_str());
    Env cfg("XDG_CONFIG_HOME", nullptr);
    std::filesystem::create_directories(home / ".config");
    std::filesystem::create_directories(home / "Videos");
    const auto at = home / ".config/user-dirs.dirs";
    c.put(at);
    auto found = std::async(std::launch::async, [] { return videos_dir(); });
    if (found.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Let the held read go (a writer comes and leaves) so the test ends.
      if (const int fd = ::open(at.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
      ADD_FAILURE() << "reading user-dirs.dirs held the caller";
      if (found.wait_for(std::chrono::seconds(5)) != std::future_status::ready) std::abort();
    }
    EXPECT_EQ(found.get(), std::optional<std::filesystem::path>(home.path / "Videos"));
  }
}

TEST(Folders, DisplayTextReplacesInvalidSequences) {
  EXPECT_EQ(lossy_utf8("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(lossy_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(lossy_utf8("\xC3"), "\xEF\xBF\xBD");           // cut short
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_TRUE(valid_utf8("\xF0\x9F\x8E\xAC"));
  EXPECT_FALSE(valid_utf8("\xC0\xAF"));  // overlong
}

TEST(Folders, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  TempDir dir;
  const auto file = dir / "x.json";
  std::ofstream(file) << "old content that is longer";
  ASSERT_FALSE(atomic_write(file, "new"));
  std::ifstream in(file);
  std::string s((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(s, "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
  EXPECT_TRUE(atomic_write(dir / "missing/x.json", "x").has_value());
}

TEST(Folders, SessionTagsTellRunningProcesses) {
  EXPECT_TRUE(session_alive(session_tag()));
  const auto parent = session_tag_of(static_cast<long>(::getppid()));
  ASSERT_TRUE(parent);
  EXPECT_TRUE(session_alive(*parent));
  // The same process id with another start time is another process.
  const auto dash = session_tag().find('-');
  EXPECT_FALSE(session_alive(session_tag().substr(0, dash) + "-1"));
  for (const char* bad : {"", "-", "12", "x-1", "1-x", "-5-1", "0-0"}) EXPECT_FALSE(session_alive(bad)) << bad;
}

// A dialog with no folder of its own opens where the user last chose
// something in that kind of dialog, else in the documents folder (the user's
// own, then ~/Documents), else the profile; kinds do not share a memory.
TEST(DialogFolders, LastPlaceOfTheKindElseDocuments) {
  TempDir home;
  Env h("HOME", home.path.c_str());
  Env cfg("XDG_CONFIG_HOME", nullptr);
  DialogFolders folders;
  // No documents folder yet: the profile.
  EXPECT_EQ(folders.start_for("open project"), home.path);
  std::filesystem::create_directories(home / "Documents");
  EXPECT_EQ(documents_dir(), home.path / "Documents");
  EXPECT_EQ(folders.start_for("open project"), home.path / "Documents");
  std::filesystem::create_directories(home / ".config");
  std::filesystem::create_directories(home / "Dokumente");
  std::ofstream(home / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  EXPECT_EQ(folders.start_for("open project"), home.path / "Dokumente");

  std::filesystem::create_directories(home / "films/raw");
  folders.remember("import media", home / "films/raw/a.mp4", false);
  folders.remember("relink folder", home / "films", true);
  EXPECT_EQ(folders.start_for("import media"), home.path / "films/raw");
  EXPECT_EQ(folders.start_for("relink folder"), home.path / "films");
  EXPECT_EQ(folders.start_for("open project"), home.path / "Dokumente");
  // A later choice moves it; a relative or empty answer is not a place.
  folders.remember("import media", home / "films/b.mov", false);
  folders.remember("import media", "c.mov", false);
  folders.remember("import media", "", true);
  EXPECT_EQ(folders.start_for("import media"), home.path / "films");
  // The remembered folder went away: back to the documents folder.
  std::filesystem::remove_all(home / "films");
  EXPECT_EQ(folders.start_for("import media"), home.path / "Dokumente");
}
