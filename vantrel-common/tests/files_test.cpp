#include "vantrel_common/files.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {
namespace fs = std::filesystem;
namespace files = vantrel_common::files;

struct Folder {
  fs::path path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "vantrel-files-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What open_regular makes of each kind of thing a path may name: only regular
// files (through links too) open, and nothing blocks on a pipe without a writer.
TEST(Files, OpenRegularRefusesWhatIsNoRegularFile) {
  Folder dir;
  write_text(dir.path / "plain", "abc");
  fs::create_directory(dir.path / "folder");
  ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
  fs::create_symlink("plain", dir.path / "link");
  fs::create_symlink("nothing", dir.path / "dangling");
  struct Case {
    const char* name;
    bool opens;
    std::error_code error;
  } cases[] = {
      {"plain", true, {}},
      {"link", true, {}},
      {"folder", false, std::make_error_code(std::errc::is_a_directory)},
      {"pipe", false, files::not_regular_error()},
      {"/dev/null", false, files::not_regular_error()},
      {"missing", false, std::make_error_code(std::errc::no_such_file_or_directory)},
      {"dangling", false, std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const auto& c : cases) {
    const fs::path p = c.name[0] == '/' ? fs::path(c.name) : dir.path / c.name;
    std::error_code ec;
    files::File f = files::File::open_regular(p, ec);
    EXPECT_EQ(f.valid(), c.opens) << c.name;
    EXPECT_EQ(ec, c.error) << c.name << ": " << ec.message();
    if (c.opens) {
      std::string text;
      EXPECT_FALSE(f.read_to_end(text));
      EXPECT_EQ(text, "abc") << c.name;
    }
  }
}

TEST(Files, ReadToEndStopsPastItsLimit) {
  Folder dir;
  write_text(dir.path / "big", std::string(200000, 'x'));
  std::error_code ec;
  files::File f = files::File::open_regular(dir.path / "big", ec);
  std::string text;
  EXPECT_EQ(f.read_to_end(text, 1000), std::errc::file_too_large);
  EXPECT_GT(text.size(), 1000u);
  EXPECT_LT(text.size(), 200000u);
}

TEST(Files, StatusTellsLinksAndIdentity) {
  Folder dir;
  write_text(dir.path / "plain", "12345");
  fs::create_symlink("plain", dir.path / "link");
  std::error_code ec;
  const auto through = files::status(dir.path / "link", ec);
  const auto link = files::link_status(dir.path / "link", ec);
  const auto plain = files::status(dir.path / "plain", ec);
  ASSERT_TRUE(through && link && plain);
  EXPECT_EQ(through->kind, files::Kind::Regular);
  EXPECT_EQ(through->size, 5u);
  EXPECT_EQ(link->kind, files::Kind::Link);
  EXPECT_TRUE(through->same_file(*plain));
  EXPECT_FALSE(link->same_file(*plain));
  EXPECT_FALSE(files::status(dir.path / "missing", ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(Files, ReplaceWithLeavesTheOldFileAndNoTemporaryWhenItFails) {
  Folder dir;
  const fs::path target = dir.path / "out";
  write_text(target, "old");
  EXPECT_FALSE(files::replace_with(target, dir.path / "out.tmp", "new", true));
  EXPECT_EQ(read_text(target), "new");
  EXPECT_FALSE(fs::exists(dir.path / "out.tmp"));

  // A folder in the target's place: the rename fails and the temporary goes.
  fs::create_directory(dir.path / "taken");
  fs::create_directory(dir.path / "taken" / "inside");
  EXPECT_TRUE(files::replace_with(dir.path / "taken", dir.path / "taken.tmp", "new", false));
  EXPECT_FALSE(fs::exists(dir.path / "taken.tmp"));
  EXPECT_TRUE(fs::is_directory(dir.path / "taken" / "inside"));
}

// What the writers of the program's own files make of each thing that may
// stand at their path: only a regular file of this user's with no other name
// is opened; nothing else is written into, followed or blocked on, and with
// Replace only the name goes (never what a link leads to) and a new file is
// made in its place. The user's file outside stays byte for byte as it was.
TEST(Files, OwnFileWritersTakeOnlyTheirOwnRegularFiles) {
  const std::string users_bytes = "the user's video, not the program's";
  struct Case {
    const char* name;
    // Puts the thing at `at`; `outside` is a file of the user's elsewhere.
    std::function<bool(const fs::path& at, const fs::path& outside)> make;
    std::error_code refused;  // none: opened as it is
  };
  const Case cases[] = {
      {"nothing there", [](const fs::path&, const fs::path&) { return true; }, {}},
      {"a file of ours",
       [](const fs::path& at, const fs::path&) {
         write_text(at, "ours");
         return true;
       },
       {}},
      {"a link to the user's file",
       [](const fs::path& at, const fs::path& outside) {
         fs::create_symlink(outside, at);
         return true;
       },
       files::link_error()},
      {"a link to nothing (a file would be made where it leads)",
       [](const fs::path& at, const fs::path& outside) {
         fs::create_symlink(outside.parent_path() / "made-outside", at);
         return true;
       },
       files::link_error()},
      {"a link to a device", [](const fs::path& at, const fs::path&) {
         fs::create_symlink("/dev/zero", at);
         return true;
       },
       files::link_error()},
      {"a pipe without a reader",
       [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0600) == 0; }, files::not_regular_error()},
      // Made only where the user may (root, a file system that allows devices).
      {"a device like /dev/zero",
       [](const fs::path& at, const fs::path&) { return ::mknod(at.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; },
       files::not_regular_error()},
      {"another name of the user's file",
       [](const fs::path& at, const fs::path& outside) {
         fs::create_hard_link(outside, at);
         return true;
       },
       files::other_names_error()},
      // Only the superuser can give a file away; as anyone else the case is
      // left out.
      {"a file of another user",
       [](const fs::path& at, const fs::path&) {
         write_text(at, "theirs");
         return ::chown(at.c_str(), 54321, 54321) == 0;
       },
       files::not_own_error()},
  };
  using Opener = files::File (*)(const fs::path&, std::error_code&, files::File::Foreign);
  const struct {
    const char* name;
    Opener open;
  } openers[] = {{"open_or_create", &files::File::open_or_create}, {"create", &files::File::create}};
  for (const auto& opener : openers) {
    for (const auto foreign : {files::File::Foreign::Refuse, files::File::Foreign::Replace}) {
      for (const Case& c : cases) {
        const bool replace = foreign == files::File::Foreign::Replace;
        SCOPED_TRACE(std::string(opener.name) + (replace ? ", replacing: " : ", refusing: ") + c.name);
        Folder users, own;
        const fs::path outside = users.path / "video.mp4";
        write_text(outside, users_bytes);
        const fs::path at = own.path / "0123456789abcdef.yuv";
        if (!c.make(at, outside)) continue;
        std::error_code ec;
        files::File f = opener.open(at, ec, foreign);
        if (!c.refused || replace) {
          ASSERT_TRUE(f.valid()) << ec.message();
          EXPECT_FALSE(ec) << ec.message();
          EXPECT_FALSE(f.write_all("frames"));
          EXPECT_TRUE(f.close() == std::error_code());
          EXPECT_EQ(fs::symlink_status(at).type(), fs::file_type::regular);
          EXPECT_EQ(read_text(at), "frames");
        } else {
          EXPECT_FALSE(f.valid());
          EXPECT_EQ(ec, c.refused) << ec.message();
          EXPECT_TRUE(files::is_foreign(ec));
          EXPECT_TRUE(fs::exists(fs::symlink_status(at))) << "what was there was removed";
        }
        EXPECT_EQ(read_text(outside), users_bytes) << "the user's file was written into";
        EXPECT_FALSE(fs::exists(users.path / "made-outside")) << "a file was made outside the folder";
      }
    }
  }
}

// A folder at the path is never a file of ours, and never removed.
TEST(Files, OwnFileWritersLeaveAFolderAlone) {
  Folder dir;
  const fs::path at = dir.path / "file";
  fs::create_directories(at / "inside");
  for (const auto foreign : {files::File::Foreign::Refuse, files::File::Foreign::Replace}) {
    std::error_code ec;
    EXPECT_FALSE(files::File::open_or_create(at, ec, foreign).valid());
    EXPECT_EQ(ec, std::errc::is_a_directory);
    EXPECT_FALSE(files::File::create(at, ec, foreign).valid());
    EXPECT_EQ(ec, std::errc::is_a_directory);
    EXPECT_TRUE(fs::is_directory(at / "inside"));
  }
}

// create empties a file of ours, and only once it is known to be ours;
// open_or_create keeps what it holds.
TEST(Files, CreateEmptiesOnlyAFileOfOurs) {
  Folder users, own;
  write_text(own.path / "ours", "0123456789");
  std::error_code ec;
  files::File kept = files::File::open_or_create(own.path / "ours", ec);
  ASSERT_TRUE(kept.valid()) << ec.message();
  std::string text;
  EXPECT_FALSE(kept.read_to_end(text));
  EXPECT_EQ(text, "0123456789");
  kept.close();
  files::File emptied = files::File::create(own.path / "ours", ec);
  ASSERT_TRUE(emptied.valid()) << ec.message();
  EXPECT_EQ(fs::file_size(own.path / "ours"), 0u);

  write_text(users.path / "theirs", "0123456789");
  fs::create_symlink(users.path / "theirs", own.path / "link");
  EXPECT_FALSE(files::File::create(own.path / "link", ec).valid());
  EXPECT_EQ(read_text(users.path / "theirs"), "0123456789");
}

// Replacing a file whole never writes through a link at either name: one at
// the target is replaced by the new file, one at the temporary name goes.
TEST(Files, ReplaceWithWritesThroughNoLink) {
  Folder users, own;
  const fs::path outside = users.path / "notes.txt";
  write_text(outside, "the user's notes");
  fs::create_symlink(outside, own.path / "index");
  fs::create_symlink(outside, own.path / "index.tmp");
  EXPECT_FALSE(files::replace_with(own.path / "index", own.path / "index.tmp", "ours", false));
  EXPECT_EQ(read_text(outside), "the user's notes");
  EXPECT_EQ(fs::symlink_status(own.path / "index").type(), fs::file_type::regular);
  EXPECT_EQ(read_text(own.path / "index"), "ours");
  EXPECT_FALSE(fs::exists(fs::symlink_status(own.path / "index.tmp")));
}

TEST(Files, PrivateFoldersAreOwnerOnlyAndStopAtAFile) {
  Folder dir;
  EXPECT_FALSE(files::create_private_folders(dir.path / "a" / "b"));
  struct stat st {};
  ASSERT_EQ(::stat((dir.path / "a" / "b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  write_text(dir.path / "file", "");
  EXPECT_EQ(files::create_private_folders(dir.path / "file" / "c"), std::errc::not_a_directory);
}

// Zero and negative ids name process groups to the system, never one process.
TEST(Files, ProcessesAreToldApart) {
  const long self = files::current_process();
  EXPECT_EQ(self, static_cast<long>(::getpid()));
  EXPECT_TRUE(files::process_exists(self));
  EXPECT_TRUE(files::process_start_time(self).has_value());
  EXPECT_FALSE(files::process_exists(0));
  EXPECT_FALSE(files::process_exists(-1));
}

// A process that has exited runs no more, though its parent has not collected
// it yet: a run killed a moment ago is gone at once.
TEST(Files, AnExitedProcessIsGoneBeforeItIsCollected) {
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(hold[1]);
    char byte;
    (void)!::read(hold[0], &byte, 1);  // returns once the parent lets go
    ::_exit(0);
  }
  ::close(hold[0]);
  EXPECT_TRUE(files::process_exists(child));
  EXPECT_TRUE(files::process_start_time(child).has_value());
  ::close(hold[1]);
  // Waits for the exit but leaves the child uncollected (a zombie).
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(files::process_exists(child));
  EXPECT_FALSE(files::process_start_time(child).has_value());
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(files::process_exists(child));
  EXPECT_FALSE(files::process_start_time(child).has_value());
}

}  // namespace

// What stands in the way of one of the program's own files or folders is
// named with what to do; what the writers replace themselves (a link, a pipe
// at a file's own name), what is missing and what is as wanted are no
// obstacle.
TEST(Files, InTheWayNamesWhatStandsWhereAFileOrAFolderGoes) {
  Folder dir;
  const fs::path d = dir.path;
  write_text(d / "file", "x");
  fs::create_directory(d / "folder");
  ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
  fs::create_symlink(d / "unplugged" / "cache", d / "gone");
  fs::create_symlink("file", d / "to-file");
  fs::create_symlink("folder", d / "to-folder");
  fs::create_symlink("loop", d / "loop");
  const std::string q = "\xE2\x80\x9C", e = "\xE2\x80\x9D";
  const std::string gone = q + (d / "gone").string() + e + " is a link to " + q +
                           (d / "unplugged" / "cache").string() + e +
                           ", which is not there: connect the disk it is on or make that folder, or remove the link";
  const struct {
    fs::path path;
    files::Wanted wanted;
    std::optional<std::string> said;
  } cases[] = {
      {d / "file" / "autosave", files::Wanted::Folder,
       q + (d / "file").string() + e + " is a file, where a folder should be: move it elsewhere or remove it"},
      {d / "file", files::Wanted::Folder,
       q + (d / "file").string() + e + " is a file, where a folder should be: move it elsewhere or remove it"},
      {d / "pipe" / "slot.vantrel", files::Wanted::File,
       q + (d / "pipe").string() + e + " is a pipe, where a folder should be: move it elsewhere or remove it"},
      {d / "folder", files::Wanted::File,
       q + (d / "folder").string() + e +
           " is a folder, where the program keeps a file of its own: move it elsewhere or remove it"},
      {d / "gone", files::Wanted::Folder, gone},
      {d / "gone" / "cache.lock", files::Wanted::File, gone},
      {d / "to-file" / "x", files::Wanted::File,
       q + (d / "to-file").string() + e + " is a link to " + q + (d / "file").string() + e +
           ", which is a file, where a folder should be: point it at a folder or remove it"},
      {d / "loop" / "x", files::Wanted::File,
       q + (d / "loop").string() + e + " is a link that leads round in a circle: remove it"},
      // The writers replace these themselves, or make what is missing.
      {d / "gone", files::Wanted::File, std::nullopt},
      {d / "pipe", files::Wanted::File, std::nullopt},
      {d / "file", files::Wanted::File, std::nullopt},
      {d / "to-folder" / "x", files::Wanted::File, std::nullopt},
      {d / "to-folder", files::Wanted::Folder, std::nullopt},
      {d / "folder" / "new" / "deeper", files::Wanted::Folder, std::nullopt},
      {d / "folder/", files::Wanted::Folder, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string() + (c.wanted == files::Wanted::File ? " as a file" : " as a folder"));
    EXPECT_EQ(files::in_the_way(c.path, c.wanted), c.said);
  }
}
