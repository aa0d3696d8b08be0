// The settings file when its saver is killed, and when something other than a
// regular file stands in its place.
#include "file_io.hpp"
#include "vantrel_common/temp_file.hpp"
#include "vantrel_settings/settings.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace {
namespace fs = std::filesystem;
using vantrel_settings::Settings;

// A scratch folder removed at the end of the test. The forked children end by _exit or SIGKILL,
// which run no destructors, so only the parent removes it.
struct Folder {
  fs::path path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "vantrel-settings-crash-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~Folder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to compare equal with a
    // fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SettingsCrash, KilledSavesLeaveOldOrNewAndStartUpClearsTheRest) {
  Folder dir;
  const fs::path path = dir.path / "config.toml";
  Settings a, b;
  a.api_key = "sk-secret-a";
  b.api_key = "sk-secret-b";
  // Long values, so that most kills land inside a write.
  a.model = std::string(2 << 20, 'a');
  // Both values stay below the size limit for reading: 2 << 20 is 2,097,152 bytes against
  // 4,194,304. A save reads the existing file first, so a larger one would make the next save
  // fail.
  b.model = std::string(2 << 20, 'b');
  ASSERT_TRUE(vantrel_settings::save(path, a).ok());

  // The fixed seed gives the same series of delays on every run, each from 0 to 29,999
  // microseconds.
  std::mt19937 random(11);
  std::size_t private_leftovers = 0, leftovers = 0;
  for (int round = 0; round < 30; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        // Alternating the two settings makes each save replace different text. A failed save ends
        // the child with a normal exit, which the WIFSIGNALED check in the parent reports; _exit
        // also keeps the child from running the parent's test clean-up.
        if (!vantrel_settings::save(path, i % 2 ? a : b).ok()) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    ::kill(child, SIGKILL);
    int status = 0;
    // A killed child stays in the process table until it is waited for. Reaping it here means its
    // process is really gone when the leftovers are swept, as only files of dead writers count as
    // stale.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  const auto loaded = vantrel_settings::load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_TRUE(*loaded == a || *loaded == b);
  for (const auto& name : dir.names()) {
    if (name == "config.toml") continue;
    ++leftovers;
    struct stat st {};
    ASSERT_EQ(::stat((dir.path / name).c_str(), &st), 0);
    // Counts files with no permission for group or others: 0600 & 077 is 0 and counts, 0644 & 077
    // is 044 and does not.
    private_leftovers += (st.st_mode & 077) == 0;
  }
  // Whatever a killed save left holds the key readable by its owner only...
  EXPECT_EQ(private_leftovers, leftovers);
  // ...and is gone after the start-up sweep.
  EXPECT_EQ(vantrel_settings::remove_stale_temporaries(path), leftovers);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"config.toml"});
}

TEST(SettingsCrash, ANextSaveAlsoClearsStaleTemporaries) {
  Folder dir;
  const fs::path path = dir.path / "config.toml";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::error_code ec;
    // The child dies while t is still alive, so no destructor can remove the temporary file.
    auto t = vantrel_common::temp_file::TempFile::create_beside(path, ec);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The single name is the temporary file; config.toml itself does not exist until the save below.
  ASSERT_EQ(dir.names().size(), 1u);
  ASSERT_TRUE(vantrel_settings::save(path, Settings{}).ok());
  EXPECT_EQ(dir.names(), std::vector<std::string>{"config.toml"});
}

TEST(SettingsCrash, WhatIsNotARegularFileIsRefusedAndLeftAlone) {
  Folder dir;
  ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir.path / "folder");
  struct Case {
    const char* what;
    // A std::function rather than a plain function pointer, because some of the makers capture the
    // folder.
    std::function<void(const fs::path&)> make;
    const char* reason;
  } cases[] = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
      {"link to a fifo", [&](const fs::path& p) { fs::create_symlink(dir.path / "pipe", p); }, "not a regular file"},
      {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "not a regular file"},
      {"dangling link", [&](const fs::path& p) { fs::create_symlink(dir.path / "nowhere.toml", p); },
       "a symbolic link to a file that does not exist"},
  };
  for (const auto& c : cases) {
    const fs::path path = dir.path / (std::string(c.what) + ".toml");
    c.make(path);
    // symlink_status looks at the link itself, so a link replaced by a regular file would show up
    // in the comparison at the end of the loop.
    const auto before = fs::symlink_status(path).type();
    const auto start = std::chrono::steady_clock::now();
    auto loaded = vantrel_settings::load(path);
    ASSERT_FALSE(loaded.ok()) << c.what;
    EXPECT_EQ(loaded.error(), "could not read " + path.string() + ": " + c.reason) << c.what;
    auto saved = vantrel_settings::save(path, Settings{});
    ASSERT_FALSE(saved.ok()) << c.what;
    // Saving reports a read error, since it parses the existing file before writing and stops
    // there.
    EXPECT_EQ(saved.error(), "could not read " + path.string() + ": " + c.reason) << c.what;
    // Writing directly is refused too, not done over the thing in the way.
    auto written = vantrel_settings::file_io::write_atomically(path, "x = 1\n");
    ASSERT_FALSE(written.ok()) << c.what;
    // The file layer gives the bare reason; the "could not read" prefix with the path is added by
    // the settings layer.
    EXPECT_EQ(written.error(), c.reason) << c.what;
    // Opening a pipe can wait for its other end, so the time shows that the refusals come without
    // such a wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
    EXPECT_EQ(fs::symlink_status(path).type(), before) << c.what;
  }
  // Nothing was written through the links: the missing target was not created and the pipe is
  // still a pipe.
  EXPECT_FALSE(fs::exists(dir.path / "nowhere.toml"));
  EXPECT_EQ(fs::status(dir.path / "pipe").type(), fs::file_type::fifo);
}

TEST(SettingsCrash, AWriteThatTakesNothingFailsInsteadOfLooping) {
  Folder dir;
  const fs::path path = dir.path / "config.toml";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the write starts.
  std::ofstream(path) << "[ai]\n";
  // Stands in for write(2) and reports zero bytes taken on every call, so a loop that only retried
  // the remainder would never end.
  auto zero = [](int, const void*, std::size_t) -> ssize_t { return 0; };
  auto written = vantrel_settings::file_io::write_atomically(path, "[ai]\nmodel = \"m\"\n", zero);
  ASSERT_FALSE(written.ok());
  // The failure comes before the rename, so the old text stands, and the temporary file is removed
  // as well.
  EXPECT_EQ(read_file(path), "[ai]\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"config.toml"});
}

}  // namespace
