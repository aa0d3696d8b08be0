// Saving a project file when the saving process is killed, when the path is a
// link, and loading from things that are not files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "project_fixture.hpp"
#include "scratch_folder.hpp"
#include "vantrel_common/temp_file.hpp"
#include "vantrel_models/persist.hpp"

using namespace vantrel_models;
namespace fs = std::filesystem;

namespace {

using scratch::Folder;
using scratch::read_file;

// Kills a child that saves `text` over and over at a random moment of its
// work, `rounds` times.
template <class Save>
void kill_during_saves(int rounds, Save save) {
  std::mt19937 random(7);
  for (int round = 0; round < rounds; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) save(i);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
}

TEST(ProjectFileCrash, KilledSavesLeaveOldOrNewAndTheNextSaveClearsUp) {
  Folder dir;
  const fs::path file = dir.path / "film.vnt";
  // Large texts, so that most kills land inside a write.
  const std::string a(3 << 20, 'a'), b(3 << 20, 'b');
  ASSERT_TRUE(persist::write_file_atomically(file, a));
  kill_during_saves(40, [&](int i) {
    if (!persist::write_file_atomically(file, i % 2 ? a : b)) ::_exit(3);
  });
  const std::string after = read_file(file);
  EXPECT_TRUE(after == a + "\n" || after == b + "\n") << after.size();
  // A temporary left by a kill is never more open than the project file: it
  // is owner-only until, just before the rename, it takes the file's own mode.
  const auto left = dir.temporaries();
  const fs::perms target = fs::status(file).permissions();
  for (const fs::path& t : left) {
    EXPECT_EQ(fs::status(t).permissions() & ~target & fs::perms::all, fs::perms::none) << t;
  }
  ASSERT_TRUE(persist::save_project(fixture::rich_project(), file));
  // Nothing but the project itself remains.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"film.vnt"}) << left.size() << " temporary files were left by the kills";
  EXPECT_TRUE(persist::load_project(file));
}

TEST(ProjectFileCrash, ALinkedProjectReplacesItsTarget) {
  Folder dir;
  fs::create_directory(dir.path / "real");
  const fs::path real = dir.path / "real" / "film.vnt";
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms(0640));
  const fs::path link = dir.path / "film.vnt";
  fs::create_symlink("real/film.vnt", link);

  ASSERT_TRUE(persist::write_file_atomically(link, "new"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(read_file(real), "new\n");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms(0640));
  // The temporary file was made beside the target, not beside the link.
  EXPECT_TRUE(dir.temporaries().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "real"), fs::directory_iterator()), 1);

  // A link to something that is not a file is refused and left alone.
  const fs::path fifo = dir.path / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("pipe", dir.path / "to-pipe.vnt");
  EXPECT_FALSE(persist::write_file_atomically(dir.path / "to-pipe.vnt", "x"));
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// A project file its user made read-only is not replaced by a save, though
// the folder would allow the rename and the superuser may write any file.
TEST(ProjectFileCrash, AReadOnlyProjectIsNotReplaced) {
  for (const unsigned mode : {0444u, 0400u}) {
    SCOPED_TRACE(mode);
    Folder dir;
    const fs::path file = dir.path / "film.vnt";
    std::ofstream(file) << "old";
    fs::permissions(file, fs::perms(mode));
    auto r = persist::write_file_atomically(file, "new");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("Permission denied"), std::string::npos) << r.error().message;
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(mode));
    fs::permissions(file, fs::perms(0600));
    EXPECT_EQ(read_file(file), "old");
    EXPECT_TRUE(dir.temporaries().empty());
  }
}

TEST(ProjectFileCrash, AWriteThatTakesNothingFailsAndKeepsTheFile) {
  Folder dir;
  const fs::path file = dir.path / "film.vnt";
  std::ofstream(file) << "old";
  auto zero = [](int, const void*, std::size_t) -> ssize_t { return 0; };
  auto r = persist::write_file_atomically(file, "new", zero);
  ASSERT_FALSE(r);
  EXPECT_EQ(read_file(file), "old");
  EXPECT_TRUE(dir.temporaries().empty());
}

TEST(ProjectFileCrash, LoadingSomethingThatIsNotAFileIsRefusedBeforeReading) {
  Folder dir;
  const fs::path fifo = dir.path / "pipe.vnt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& p : {fs::path("/dev/zero"), fifo}) {
    const auto start = std::chrono::steady_clock::now();
    auto r = persist::load_project(p);
    ASSERT_FALSE(r) << p;
    EXPECT_EQ(r.error().to_string(), "invalid project file: not a regular file") << p;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << p;
  }
}

}  // namespace
