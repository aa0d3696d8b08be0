// A save that replaces a project file only while the file holds what this run
// read or last wrote there: what another program or another copy wrote since
// is left as it is.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "project_fixture.hpp"
#include "scratch_folder.hpp"
#include "vantrel_models/persist.hpp"

using namespace vantrel_models;
namespace fs = std::filesystem;

namespace {

using scratch::Folder;
using scratch::read_file;

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// What happens to the file between this run's read and its next save.
struct Case {
  const char* what;
  std::function<void(const fs::path& file, const fs::path& folder)> meanwhile;
  bool replaced;
};

TEST(ProjectFileReplace, ASaveReplacesOnlyTheFileItReadOrWrote) {
  const std::string other = "{\"written\": \"by another copy\"}\n";
  const Case cases[] = {
      {"nothing", [](const fs::path&, const fs::path&) {}, true},
      {"another copy saved over it (a new file renamed in)",
       [&](const fs::path& file, const fs::path& folder) {
         write_file(folder / "new", other);
         fs::rename(folder / "new", file);
       },
       false},
      {"another program rewrote it in place, to the same size",
       [](const fs::path& file, const fs::path&) {
         std::string text = read_file(file);
         text[text.size() / 2] = text[text.size() / 2] == 'x' ? 'y' : 'x';
         const auto when = fs::last_write_time(file);
         std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << text;
         // Within one tick of a coarse clock: its time says nothing.
         fs::last_write_time(file, when);
       },
       false},
      {"it was only touched",
       [](const fs::path& file, const fs::path&) {
         fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1));
       },
       true},
      {"a copy of the same text was put in its place",
       [](const fs::path& file, const fs::path& folder) {
         fs::copy_file(file, folder / "copy");
         fs::rename(folder / "copy", file);
       },
       true},
      {"the same text was written back without its final line feed",
       [](const fs::path& file, const fs::path&) {
         std::string text = read_file(file);
         text.pop_back();
         write_file(file, text);
       },
       true},
      {"it was deleted", [](const fs::path& file, const fs::path&) { fs::remove(file); }, true},
  };
  const Project project = fixture::rich_project();
  for (const bool read_first : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (read_first ? " after a load" : " after a save"));
      Folder dir;
      const fs::path file = dir.path / "Trip v1.2.vantrel";
      ASSERT_TRUE(persist::save_project(project, file));
      persist::ReplaceGuard guard;
      if (read_first) {
        persist::FileStamp read;
        ASSERT_TRUE(persist::load_project(file, &read));
        guard.expected = read;
      } else {
        ASSERT_TRUE(persist::save_project(project, file, &guard));
        guard.expected = guard.written;
      }
      c.meanwhile(file, dir.path);
      const std::string before = fs::exists(file) ? read_file(file) : "";
      auto saved = persist::save_project(project, file, &guard);
      EXPECT_EQ(bool(saved), c.replaced) << (saved ? "" : saved.error().message);
      if (c.replaced) {
        EXPECT_EQ(read_file(file), persist::project_to_text(project) + "\n");
        ASSERT_TRUE(guard.written);
        EXPECT_FALSE(persist::changed_on_disk(*guard.written));
      } else {
        EXPECT_EQ(saved.error().code, persist::changed_on_disk_error());
        EXPECT_EQ(read_file(file), before) << "the other writer's file was replaced";
      }
      // Nothing is left beside the file.
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), fs::exists(file) ? 1 : 0);
    }
  }
}

// The check is about the file this run knows: a save to another path, one
// the user chose to replace, goes ahead; a link to the known file is the file.
TEST(ProjectFileReplace, OnlyTheKnownFileIsGuarded) {
  Folder dir;
  const Project project = fixture::rich_project();
  const fs::path file = dir.path / "film.vantrel";
  ASSERT_TRUE(persist::save_project(project, file));
  persist::FileStamp read;
  ASSERT_TRUE(persist::load_project(file, &read));

  const fs::path elsewhere = dir.path / "other.vantrel";
  write_file(elsewhere, "the user chose to replace this");
  persist::ReplaceGuard guard{read, false, std::nullopt};
  ASSERT_TRUE(persist::save_project(project, elsewhere, &guard));
  ASSERT_TRUE(guard.written);
  EXPECT_EQ(guard.written->path, elsewhere);

  fs::create_symlink("film.vantrel", dir.path / "link.vantrel");
  write_file(file, "rewritten by another program");
  persist::ReplaceGuard through_link{read, false, std::nullopt};
  EXPECT_FALSE(persist::save_project(project, dir.path / "link.vantrel", &through_link));
  EXPECT_EQ(read_file(file), "rewritten by another program");
  // Without a stamp (the user said to replace it) the save goes ahead.
  EXPECT_TRUE(persist::save_project(project, dir.path / "link.vantrel"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.vantrel"));
}

// A save to the path the project was read at checks whatever that path
// names now: a link there pointed at another file, or replaced by a file, is
// not the file this run read. Saved elsewhere on purpose, the file the link
// names is the user's choice.
TEST(ProjectFileReplace, ThePathsFileNowIsTheOneChecked) {
  struct LinkCase {
    const char* what;
    // Done to the link `link` (to `read`) beside `other`, a project of other text.
    std::function<void(const fs::path& link, const fs::path& read, const fs::path& other)> meanwhile;
    bool same_path;
    bool replaced;
  };
  const LinkCase cases[] = {
      {"the link pointed at another project",
       [](const fs::path& link, const fs::path&, const fs::path& other) {
         fs::remove(link);
         fs::create_symlink(other.filename(), link);
       },
       true, false},
      {"the link replaced by a file of other text",
       [](const fs::path& link, const fs::path&, const fs::path& other) {
         fs::remove(link);
         fs::copy_file(other, link);
       },
       true, false},
      {"the link replaced by a copy of the text read",
       [](const fs::path& link, const fs::path& read, const fs::path&) {
         fs::remove(link);
         fs::copy_file(read, link);
       },
       true, true},
      {"the link pointed at a file that is gone",
       [](const fs::path& link, const fs::path&, const fs::path&) {
         fs::remove(link);
         fs::create_symlink("gone.vantrel", link);
       },
       true, true},
      {"the link pointed at another project, saved there as chosen",
       [](const fs::path& link, const fs::path&, const fs::path& other) {
         fs::remove(link);
         fs::create_symlink(other.filename(), link);
       },
       false, true},
  };
  const Project project = fixture::rich_project();
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    const fs::path read_at = dir.path / "film.vantrel";
    const fs::path link = dir.path / "link.vantrel";
    const fs::path other = dir.path / "other.vantrel";
    ASSERT_TRUE(persist::save_project(project, read_at));
    write_file(other, "{\"written\": \"by another copy\"}\n");
    fs::create_symlink("film.vantrel", link);
    persist::FileStamp read;
    ASSERT_TRUE(persist::load_project(link, &read));
    c.meanwhile(link, read_at, other);
    const fs::path named = fs::is_symlink(link) ? dir.path / fs::read_symlink(link) : link;
    const std::string before = fs::exists(named) ? read_file(named) : "";

    persist::ReplaceGuard guard{read, c.same_path, std::nullopt};
    auto saved = persist::save_project(project, link, &guard);
    EXPECT_EQ(bool(saved), c.replaced) << (saved ? "" : saved.error().message);
    if (c.replaced) {
      EXPECT_EQ(read_file(link), persist::project_to_text(project) + "\n");
    } else {
      EXPECT_EQ(saved.error().code, persist::changed_on_disk_error());
      EXPECT_EQ(read_file(named), before) << "a file this run never read was replaced";
    }
  }
}

}  // namespace
