#include "vantrel_common/temp_file.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
namespace tf = vantrel_common::temp_file;

struct Folder {
  fs::path path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "vantrel-temp-file-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::size_t temporaries() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(path)) n += tf::is_temporary_name(e.path().filename().string());
    return n;
  }
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TempFile, NamesAreRecognisedPerTarget) {
  struct Case {
    const char* name;
    const char* target;
    const char* suffix;
    bool expected;
  } cases[] = {
      {".a.vnt.vtmp-12-34", "a.vnt", "", true},
      {".a.vnt.vtmp-12-34", "", "", true},
      {".a.vnt.vtmp-12-34", "b.vnt", "", false},
      {".a.vnt.vtmp-12-34", "a", "", false},
      {"a.vnt.vtmp-12-34", "", "", false},
      {"a.vnt", "", "", false},
      {".a.vnt.tmp-1234", "a.vnt", "", false},
      {"..vtmp-12-34", "", "", false},
      // A user's file that merely holds the marker is not ours.
      {".notes.vtmp-backup", "", "", false},
      {".a.vnt.vtmp-12-", "a.vnt", "", false},
      {".a.vnt.vtmp--34", "", "", false},
      {".a.vnt.vtmp-12", "", "", false},
      // Nor is one that goes on after the number: only the suffix the writer
      // gave may follow it, and nothing else.
      {".journey.vantrel.vtmp-2024-12 backup.vantrel", "journey.vantrel", "", false},
      {".journey.vantrel.vtmp-7-7-notes.txt", "journey.vantrel", "", false},
      {".journey.vantrel.vtmp-7-7-notes.txt", "", "", false},
      {".journey.vantrel.vtmp-1-2.vantrel", "journey.vantrel", "", false},
      {".a.vnt.vtmp-12-34.mp4", "", "", false},
      {".a.vnt.vtmp-12-34.mp4", "", ".mp4", true},
      {".a.mp4.vtmp-12-34.mp4", "a.mp4", ".mp4", true},
      {".a.mp4.vtmp-12-34", "a.mp4", ".mp4", false},
      {".a.mp4.vtmp-12-34.mp4.bak", "a.mp4", ".mp4", false},
      {".x.vtmp-old.vtmp-5-6.mp4", "", ".mp4", true},
      // A suffix too long to be kept is not in the name.
      {".a.vtmp-1-2", "a", ".a-suffix-longer-than-thirty-two-bytes", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tf::is_temporary_name(c.name, c.target, c.suffix), c.expected) << c.name << " " << c.target << " " << c.suffix;
  }
}

// However long the target's name (255 bytes is the limit of most file
// systems), the temporary name fits, is recognised as the target's, and the
// file commits to the long name.
TEST(TempFile, LongTargetNamesGetShortTemporaryNames) {
  for (const std::size_t length : {64u, 65u, 200u, 255u}) {
    Folder dir;
    const std::string name = std::string(length - 4, 'n') + ".mp4";
    std::error_code ec;
    auto t = tf::TempFile::create_beside(dir.path / name, ec, ".mp4");
    ASSERT_FALSE(ec) << length << ": " << ec.message();
    const std::string made = t.path().filename().string();
    EXPECT_LE(made.size(), 1 + tf::kMaxStemBytes + 30 + 4) << made;
    EXPECT_TRUE(made.ends_with(".mp4")) << made;
    EXPECT_TRUE(tf::is_temporary_name(made, name, ".mp4")) << made;
    EXPECT_FALSE(tf::is_temporary_name(made, "other" + name, ".mp4")) << made;
    ASSERT_FALSE(tf::write_all(t.fd(), "data"));
    ASSERT_FALSE(t.commit(dir.path / name, 0644));
    EXPECT_EQ(read_all(dir.path / name), "data");
  }
  // The cut never splits a character: a two-byte one across it is left out whole.
  const std::string across = std::string(tf::kMaxStemBytes - 1, 'a') + "\xC3\xA9" + "tail";
  EXPECT_EQ(tf::temporary_stem(across), std::string(tf::kMaxStemBytes - 1, 'a'));
}

TEST(TempFile, IsOwnerOnlyAndGoneUnlessCommitted) {
  Folder dir;
  const fs::path target = dir.path / "out.txt";
  fs::path made;
  {
    std::error_code ec;
    auto t = tf::TempFile::create_beside(target, ec, ".txt");
    ASSERT_FALSE(ec) << ec.message();
    made = t.path();
    EXPECT_EQ(made.parent_path(), dir.path);
    EXPECT_TRUE(tf::is_temporary_name(made.filename().string(), "out.txt", ".txt"));
    EXPECT_EQ(made.extension(), ".txt");
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A live writer's file is not stale.
    EXPECT_EQ(tf::remove_stale(dir.path), 0u);
    EXPECT_TRUE(fs::exists(made));
  }
  EXPECT_FALSE(fs::exists(made));

  std::error_code ec;
  auto t = tf::TempFile::create_beside(target, ec);
  ASSERT_FALSE(ec);
  ASSERT_FALSE(tf::write_all(t.fd(), "new"));
  ASSERT_FALSE(t.commit(target, 0640));
  EXPECT_EQ(read_all(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(dir.temporaries(), 0u);
}

// A child makes a temporary file for `target` and is killed while holding it.
void leave_a_killed_writers_file(const fs::path& target) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::error_code ec;
    auto t = tf::TempFile::create_beside(target, ec);
    if (ec) ::_exit(1);
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(TempFile, FilesOfDeadWritersAreRemovedAndNothingElse) {
  Folder dir;
  const fs::path target = dir.path / "p.vnt";
  ASSERT_NO_FATAL_FAILURE(leave_a_killed_writers_file(target));
  ASSERT_EQ(dir.temporaries(), 1u);

  std::ofstream(dir.path / "p.vnt") << "kept";
  std::ofstream(dir.path / ".p.vnt.tmp-1") << "not ours";
  ::mkfifo((dir.path / ".q.vnt.vtmp-1-2").c_str(), 0600);  // ours by name, but no regular file
  std::error_code ec;
  auto live = tf::TempFile::create_beside(dir.path / "q.vnt", ec);
  ASSERT_FALSE(ec);

  EXPECT_EQ(tf::remove_stale(dir.path, "other.vnt"), 0u);
  EXPECT_EQ(tf::remove_stale(dir.path, "p.vnt"), 1u);
  EXPECT_EQ(tf::remove_stale(dir.path), 0u);
  EXPECT_TRUE(fs::exists(dir.path / "p.vnt"));
  EXPECT_TRUE(fs::exists(dir.path / ".p.vnt.tmp-1"));
  EXPECT_TRUE(fs::exists(dir.path / ".q.vnt.vtmp-1-2"));
  EXPECT_TRUE(fs::exists(live.path()));
}

// Beside a project, files of the user's whose names begin like a temporary
// file's stay whatever follows; only the dead writer's own file goes.
TEST(TempFile, FilesThatOnlyBeginLikeOursStay) {
  Folder dir;
  ASSERT_NO_FATAL_FAILURE(leave_a_killed_writers_file(dir.path / "journey.vantrel"));
  ASSERT_EQ(dir.temporaries(), 1u);
  const std::vector<std::string> users = {
      ".journey.vantrel.vtmp-2024-12 backup.vantrel", ".journey.vantrel.vtmp-7-7-notes.txt",
      ".journey.vantrel.vtmp-1-2.vantrel", ".journey.vantrel.vtmp-notes", ".journey.vantrel.vtmp-3-4~"};
  for (const auto& name : users) std::ofstream(dir.path / name) << "mine";

  EXPECT_EQ(tf::remove_stale(dir.path, "journey.vantrel"), 1u);
  EXPECT_EQ(tf::remove_stale(dir.path), 0u);
  EXPECT_EQ(dir.temporaries(), 0u);
  for (const auto& name : users) EXPECT_EQ(read_all(dir.path / name), "mine") << name;
}

// A file named by an export's record goes when it has a temporary file's
// exact name, with or without its extension as the suffix, and nobody holds it.
TEST(TempFile, OneNamedFileGoesOnlyWithAnExactName) {
  struct Case {
    const char* name;
    bool removed;
  } cases[] = {
      {".out.mp4.vtmp-12-345.mp4", true},         {".out.vtmp-12-345", true},
      {".out.mp4.vtmp-12-345.mp4.part", false},  {".out.mp4.vtmp-12-345-notes.mp4", false},
      {"out.mp4.vtmp-12-345.mp4", false},         {".out.mp4.vtmp-12.mp4", false},
  };
  for (const auto& c : cases) {
    Folder dir;
    std::ofstream(dir.path / c.name) << "x";
    EXPECT_EQ(tf::remove_if_unheld(dir.path / c.name), c.removed) << c.name;
    EXPECT_EQ(fs::exists(dir.path / c.name), !c.removed) << c.name;
  }
  // Held by a live writer, the file stays.
  Folder dir;
  std::error_code ec;
  auto live = tf::TempFile::create_beside(dir.path / "out.mp4", ec, ".mp4");
  ASSERT_FALSE(ec);
  EXPECT_FALSE(tf::remove_if_unheld(live.path()));
  EXPECT_TRUE(fs::exists(live.path()));
}

TEST(TempFile, AWriteThatTakesNothingFails) {
  Folder dir;
  const int fd = ::open((dir.path / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  static int calls = 0;
  calls = 0;
  auto zero = [](int, const void*, std::size_t) -> ssize_t {
    ++calls;
    return 0;
  };
  EXPECT_EQ(tf::write_all(fd, "abc", zero), std::errc::io_error);
  EXPECT_EQ(calls, 1);
  // Short writes and interruptions are carried on.
  static int step = 0;
  step = 0;
  auto choppy = [](int f, const void* d, std::size_t n) -> ssize_t {
    if (step++ % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    return ::write(f, d, 1);
  };
  EXPECT_FALSE(tf::write_all(fd, "abc", choppy));
  ::close(fd);
  EXPECT_EQ(read_all(dir.path / "f"), "abc");
}

TEST(TempFile, LinksResolveToTheirFinalTarget) {
  Folder dir;
  std::ofstream(dir.path / "real") << "x";
  fs::create_directory(dir.path / "sub");
  fs::create_symlink("../real", dir.path / "sub" / "one");
  fs::create_symlink(dir.path / "sub" / "one", dir.path / "two");
  fs::create_symlink("loop-b", dir.path / "loop-a");
  fs::create_symlink("loop-a", dir.path / "loop-b");
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(tf::resolve_links(dir.path / "two", ec), dir.path / "real"));
  EXPECT_FALSE(ec);
  EXPECT_EQ(tf::resolve_links(dir.path / "real", ec), dir.path / "real");
  tf::resolve_links(dir.path / "loop-a", ec);
  EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
}

}  // namespace
