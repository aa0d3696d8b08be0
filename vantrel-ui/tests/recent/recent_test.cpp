#include "vantrel_ui/recent/recent.hpp"

#include "../platform/temp_dir.hpp"

#include <vantrel_common/log.hpp>
#include <fmt/format.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace vantrel_ui::recent;
using vantrel_ui::testing::TempDir;
namespace fs = std::filesystem;

namespace {
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
fs::path touch(const fs::path& p) {
  std::ofstream(p) << "x";
  return p;
}
}  // namespace

TEST(RecentList, FileFormat) {
  EXPECT_EQ(write_path_list({}), "[]");
  EXPECT_EQ(write_path_list({"/a/b.vantrel", "C:\\x\\y.vantrel"}), "[\n  \"/a/b.vantrel\",\n  \"C:\\\\x\\\\y.vantrel\"\n]");
  // A path that is not text cannot be a JSON string: left out of the file.
  EXPECT_EQ(write_path_list({fs::path("/a/\xFF.vantrel"), "/b.vantrel"}), "[\n  \"/b.vantrel\"\n]");
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{" [\"/a\"]\n", true}, {"[]", true},  {"{}", false},    {"null", false},
               {"[1]", false},        {"", false},    {"[] x", false},  {"[\"a\",]", false}};
  for (const auto& c : cases) EXPECT_EQ(read_path_list(c.text).has_value(), c.ok) << c.text;
}

TEST(RecentList, LoadKeepsExistingEntriesUpToTen) {
  TempDir dir;
  std::vector<fs::path> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(touch(dir / fmt::format("p{}.vantrel", i)));
  std::vector<fs::path> with_gone = twelve;
  with_gone.insert(with_gone.begin() + 2, dir / "gone.vantrel");
  std::ofstream(dir / "recent.json") << write_path_list(with_gone);
  const auto loaded = load_recent(dir / "recent.json");
  EXPECT_EQ(loaded, std::vector<fs::path>(twelve.begin(), twelve.begin() + 10));
  // Loading does not rewrite the file.
  EXPECT_NE(slurp(dir / "recent.json").find("gone.vantrel"), std::string::npos);
  EXPECT_TRUE(load_recent(dir / "missing.json").empty());
}

TEST(RecentList, UnparsableFileWarnsAndReadsEmpty) {
  TempDir dir;
  for (const char* text : {"{}", "null", "[3]", "", "[] ]"}) {
    std::ofstream(dir / "recent.json") << text;
    vantrel_common::log::Capture capture;
    EXPECT_TRUE(load_recent(dir / "recent.json").empty()) << text;
    EXPECT_TRUE(capture.contains("recent-projects file unparsable; treating as empty")) << text;
  }
}

TEST(RecentList, PushMovesToTheFrontOnceAndKeepsTen) {
  TempDir dir;
  const auto file = dir / "data/recent.json";  // the folder is created on write
  std::vector<fs::path> paths;
  for (int i = 0; i < 12; ++i) paths.push_back(touch(dir / fmt::format("p{}.vantrel", i)));
  for (const auto& p : paths) ASSERT_TRUE(push_recent(file, p));
  auto list = load_recent(file);
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front(), paths[11]);
  // The same path written differently moves to the front and stays once.
  list = push_recent(file, fs::path(dir.path.string() + "//./p5.vantrel")).value();
  EXPECT_EQ(list.size(), 10u);
  EXPECT_TRUE(same_path(list.front(), paths[5]));
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const fs::path& p) { return same_path(p, paths[5]); }), 1);
  // Case differs: two entries.
  touch(dir / "P5.vantrel");
  list = push_recent(file, dir / "P5.vantrel").value();
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const fs::path& p) { return same_path(p, paths[5]); }), 1);
  EXPECT_TRUE(same_path("C:\\a\\b", "C:/a//b/"));
  EXPECT_FALSE(same_path("/a/b", "/a/B"));
}

TEST(RecentList, FolderThatCannotBeCreatedStillGivesTheList) {
  TempDir dir;
  touch(dir / "blocker");
  const auto p = touch(dir / "p.vantrel");
  vantrel_common::log::Capture capture;
  const auto list = push_recent(dir / "blocker/sub/recent.json", p).value();
  EXPECT_EQ(list, std::vector<fs::path>{p});
  EXPECT_TRUE(capture.contains("recents update skipped: couldn't create dir"));
}

TEST(RecentList, RowsAndReopeningByTheStoredPath) {
  const fs::path odd("/films/caf\xE9.vantrel");  // Latin-1 byte: not valid UTF-8
  const std::vector<fs::path> list{"/films/Trip.final.vantrel", "/films/", odd};
  const auto r = rows(list);
  EXPECT_EQ(r[0], (RecentRow{"Trip.final", "/films/Trip.final.vantrel"}));
  EXPECT_EQ(r[1].name, "");
  EXPECT_EQ(r[2].path, "/films/caf\xEF\xBF\xBD.vantrel");
  // The UI hands back the display text; the stored bytes are what opens.
  EXPECT_EQ(resolve(list, r[2].path), odd);
  EXPECT_EQ(resolve(list, "/elsewhere.vantrel"), fs::path("/elsewhere.vantrel"));
}

// What stands at the list's name and holds no list is named at the start: a
// folder (with what to do: the writer never removes one), a pipe, a device
// or a link to one (which the next write takes back). A link to nothing
// reads as a missing list, as the first start's does.
TEST(RecentList, WhatHoldsNoListAtItsNameIsNamed) {
  const std::string q = "\xE2\x80\x9C", e = "\xE2\x80\x9D";
  const std::string taken_back = ", where the program keeps a file of its own: the next project saved or opened starts "
                                 "the list afresh in a file of its own there";
  const struct {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& dir)> put;
    std::string said;  // nothing said when empty
  } cases[] = {
      {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directories(at / "kept"); },
       " is a folder, where the program keeps a file of its own: move it elsewhere or remove it"},
      {"a pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       " is a pipe or a device" + taken_back},
      {"a link to /dev/zero", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/zero", at); },
       " is a link to a pipe or a device" + taken_back},
      {"a link to a folder", [](const fs::path& at, const fs::path& dir) { fs::create_symlink(dir, at); },
       " is a link to a folder" + taken_back},
      {"a link to nothing", [](const fs::path& at, const fs::path& dir) { fs::create_symlink(dir / "gone", at); }, ""},
      {"a list", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "[]"; }, ""},
      {"nothing", [](const fs::path&, const fs::path&) {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "recent.json";
    c.put(file, dir.path);
    const auto said = unreadable(file);
    if (c.said.empty()) {
      EXPECT_EQ(said, std::nullopt) << *said;
    } else {
      EXPECT_EQ(said, q + file.string() + e + c.said);
    }
    EXPECT_TRUE(load_recent(file).empty());
  }
}
