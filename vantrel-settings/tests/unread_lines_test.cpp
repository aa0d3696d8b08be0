// A settings file with lines that cannot be read: reading keeps every other
// line's value and names the lines; a save of some fields changes those keys
// only and leaves the unreadable lines, like every other line, as they are.

#include "vantrel_settings/settings.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace {
namespace fs = std::filesystem;
namespace vs = vantrel_settings;
using vs::Field;
using vs::Settings;
using vs::ThemeChoice;

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-unread-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path file(const std::string& text) const {
    std::ofstream(path_ / "config.toml", std::ios::binary) << text;
    return path_ / "config.toml";
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::size_t> lines_of(const std::vector<vs::UnreadLine>& unread) {
  std::vector<std::size_t> out;
  for (const auto& u : unread) out.push_back(u.line);
  return out;
}

// ---------------------------------------------------------------- reading

struct ReadCase {
  const char* name;
  const char* text;
  std::vector<std::size_t> unread;
  std::function<void(Settings&)> expect;  // applied to the defaults
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTable, KeepsEveryLineThatCanBeRead) {
  const auto& c = GetParam();
  Folder dir;
  const fs::path path = dir.file(c.text);
  auto read = vs::read(path);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(lines_of(read->unread), c.unread);
  Settings expected;
  if (c.expect) c.expect(expected);
  EXPECT_EQ(read->settings, expected);
  // The file is not touched, and a strict load still refuses it.
  EXPECT_EQ(read_file(path), c.text);
  EXPECT_FALSE(vs::load(path).ok());
}

const char* kUserFile =
    "[appearance]\ntheme = \"ember\"\n[general]\nthis line is broken\nautosave_interval_secs = 5\n"
    "[cache]\nbudget_mb = 1024\n";

INSTANTIATE_TEST_SUITE_P(
    Files, ReadTable,
    ::testing::Values(
        ReadCase{"a_broken_line_among_values", kUserFile, {4},
                 [](Settings& s) {
                   s.theme = ThemeChoice::Ember;
                   s.autosave_interval_secs = 5;
                   s.cache_budget_mb = 1024;
                 }},
        // The keys below a header that cannot be read belong to no table
        // that is read, not to the table above it.
        ReadCase{"a_broken_table_header", "[appearance]\ntheme = \"ember\"\n[cache\nbudget_mb = 1024\n"
                                          "[general]\nautosave_interval_secs = 7\n",
                 {3},
                 [](Settings& s) {
                   s.theme = ThemeChoice::Ember;
                   s.autosave_interval_secs = 7;
                 }},
        // A string left open runs to the end of the file; the line that
        // opens it is the one that cannot be read.
        ReadCase{"a_string_left_open", "[ai]\nmodel = \"\"\"abc\n[general]\nautosave_interval_secs = 5\n", {2},
                 [](Settings& s) { s.autosave_interval_secs = 5; }},
        ReadCase{"a_line_that_is_not_utf8", "[ai]\nmodel = \"m\"\nbase_url = \"\xFF\"\n[cache]\nbudget_mb = 9\n", {3},
                 [](Settings& s) {
                   s.model = "m";
                   s.cache_budget_mb = 9;
                 }},
        ReadCase{"a_key_given_twice_keeps_the_first", "[ai]\nmodel = \"a\"\nmodel = \"b\"\n", {3},
                 [](Settings& s) { s.model = "a"; }},
        ReadCase{"several_lines_crlf_and_bom",
                 "\xEF\xBB\xBF[ai]\r\nmodel = \"m\"\r\nnot toml\r\n[general]\r\nautosave_interval_secs = 8\r\n= 3\r\n",
                 {3, 6},
                 [](Settings& s) {
                   s.model = "m";
                   s.autosave_interval_secs = 8;
                 }},
        // The byte-order mark is no part of line 1: a broken first line costs
        // only itself, as it does without the mark.
        ReadCase{"bom_then_a_broken_first_line", "\xEF\xBB\xBFnot toml\n[ai]\nmodel = \"m\"\n", {1},
                 [](Settings& s) { s.model = "m"; }},
        ReadCase{"bom_then_a_broken_table_header", "\xEF\xBB\xBF[general\n[ai]\nmodel = \"m\"\n", {1},
                 [](Settings& s) { s.model = "m"; }}));

// A file that reads whole, with values the reading cannot take: each keeps
// its default, as a line that cannot be read does, and is named with its
// line, so that a limit written as 1024.0 does not silently become 50 GB.
TEST(Read, AValueThatCannotBeTakenIsNamedWithItsLine) {
  struct Case {
    const char* text;
    std::vector<vs::UnreadLine> unread;
    std::function<void(Settings&)> expect;
  };
  const Case cases[] = {
      {"[cache]\nbudget_mb = 1024.0\ndir = \"/c\"\n",
       {{2, "budget_mb is not a whole number"}},
       [](Settings& s) { s.cache_dir = "/c"; }},
      {"[general]\nautosave_enabled = \"no\"\nautosave_interval_secs = \"60\"\n[ai]\nmodel = 4\n",
       {{2, "autosave_enabled is not true or false"},
        {3, "autosave_interval_secs is not a whole number"},
        {5, "model is not text in quotes"}},
       {}},
      {"[appearance]\ntheme = \"Ember\"\n[general]\nautosave_interval_secs = 9\n",
       {{2, "the theme \"Ember\" is none of \"default\", \"ember\" and \"dark-blue\""}},
       [](Settings& s) { s.autosave_interval_secs = 9; }},
      // With a line that cannot be read: both, in line order.
      {"[ai]\napi_key = 12\n[general]\nbroken\n", {{2, "api_key is not text in quotes"}, {4, ""}}, {}},
      // Values the reading takes by its rules are not faults.
      {"[general]\nautosave_interval_secs = 2\n[cache]\nbudget_mb = -1\ndir = \" \"\n[appearance]\n"
       "theme = \"dark_blue\"\n",
       {},
       [](Settings& s) {
         s.autosave_interval_secs = 5;
         s.cache_budget_mb = 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Folder dir;
    const fs::path path = dir.file(c.text);
    auto read = vs::read(path);
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(lines_of(read->unread), lines_of(c.unread));
    for (std::size_t i = 0; i < c.unread.size(); ++i) {
      if (!c.unread[i].reason.empty()) {
        EXPECT_EQ(read->unread[i].reason, c.unread[i].reason);
      }
    }
    Settings expected;
    if (c.expect) c.expect(expected);
    EXPECT_EQ(read->settings, expected);
    EXPECT_EQ(read_file(path), c.text);
  }
}

TEST(Read, AFileThatCannotBeReadAtAllIsAnError) {
  Folder dir;
  fs::create_directory(dir.path() / "config.toml");
  auto read = vs::read(dir.path() / "config.toml");
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find("could not read "), std::string::npos) << read.error();
  // No file: the defaults, nothing unread.
  auto none = vs::read(dir.path() / "missing.toml");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->settings, Settings{});
  EXPECT_TRUE(none->unread.empty());
}

// A file saved as UTF-16 or UTF-32 (an editor's "Unicode"), its mark first,
// or UTF-16 without a mark (as some editors and scripts write it, told by a
// NUL on every other byte): no line of it reads as UTF-8, so it is not read
// line by line, and a save does not write UTF-8 text into it. Either says
// which encoding it is in.
TEST(Read, AFileInAnotherEncodingIsNotReadNorWrittenInto) {
  auto encoded = [](std::u16string_view text, bool little) {
    std::string out;
    for (const char16_t c : text) {
      const char lo = static_cast<char>(c & 0xff), hi = static_cast<char>(c >> 8);
      out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
  };
  const std::u16string_view text = u"\uFEFF[appearance]\r\ntheme = \"ember\"\r\n";
  std::string utf32;
  for (const char16_t c : text) utf32 += std::string{static_cast<char>(c & 0xff), static_cast<char>(c >> 8), '\0', '\0'};
  const struct {
    const char* name;
    std::string bytes;
    const char* encoding;
  } cases[] = {
      {"UTF-16 little-endian", encoded(text, true), "UTF-16"},
      {"UTF-16 big-endian", encoded(text, false), "UTF-16"},
      {"UTF-32 little-endian", utf32, "UTF-32"},
      {"UTF-16 little-endian without a mark", encoded(text.substr(1), true), "UTF-16"},
      {"UTF-16 big-endian without a mark", encoded(text.substr(1), false), "UTF-16"},
      // Letters beyond Latin-1 bring no NUL, and one whose low half is zero
      // (U+0100) brings one on the other side: still UTF-16.
      {"UTF-16 without a mark, with other scripts",
       encoded(u"# \u041d\u0430\u0441\u0442\u0440\u043e\u0439\u043a\u0438 \u0100\n[general]\nautosave_enabled = true\n",
               true),
       "UTF-16"},
      // Comments written in the user's own language, longer than the
      // settings themselves: most characters bring no NUL, the settings'
      // lines still do.
      {"UTF-16 without a mark, mostly in another script",
       encoded(u"# \u8a2d\u5b9a\u30d5\u30a1\u30a4\u30eb\u3002\u81ea\u52d5\u4fdd\u5b58\u3092\u6709\u52b9\u306b"
               u"\u3057\u3066\u3001\u30c6\u30fc\u30de\u3092\u6307\u5b9a\u3057\u307e\u3059\u3002\u7de8\u96c6"
               u"\u306f\u3053\u306e\u30d5\u30a1\u30a4\u30eb\u3067\u884c\u3044\u307e\u3059\u3002\n"
               u"# \u6ce8\u610f\uff1a\u3053\u306e\u30d5\u30a1\u30a4\u30eb\u306f\u81ea\u5206\u7528\u3067\u3059\u3002\n"
               u"[general]\nautosave_enabled = true\n",
               true),
       "UTF-16"},
      {"one character of UTF-16 without a mark", encoded(u"#", false), "UTF-16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder dir;
    const fs::path path = dir.file(c.bytes);
    auto read = vs::read(path);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), "could not read " + path.string() + ": it is saved as " + c.encoding +
                                " text, and settings are read from UTF-8 only (save it as UTF-8)");
    Settings s;
    s.autosave_enabled = false;
    auto saved = vs::save_fields(path, s, vs::field_set({Field::AutosaveEnabled}));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), read.error());
    EXPECT_EQ(read_file(path), c.bytes) << "written into";
  }
}

// A UTF-8 file with a stray NUL on one line is no UTF-16: it is read line
// by line as before, the other lines taken.
TEST(Read, AStrayNulDoesNotMakeAFileUtf16) {
  Folder dir;
  const fs::path path = dir.file(std::string("[appearance]\ntheme = \"ember\"\n# a\0b\n[general]\nautosave_enabled = false\n", 70));
  auto read = vs::read(path);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->settings.theme, ThemeChoice::Ember);
  EXPECT_FALSE(read->settings.autosave_enabled);
}

TEST(Read, TheTextNamesTheFileAndTheLines) {
  const fs::path p = "/home/u/.vantrel/config.toml";
  EXPECT_EQ(vs::unread_text(p, {}), "");
  EXPECT_EQ(vs::unread_text(p, {{4, "expected '='"}}), "line 4 of /home/u/.vantrel/config.toml (expected '=')");
  // Each line with its own reason.
  EXPECT_EQ(vs::unread_text(p, {{2, "a"}, {5, "b"}}), "line 2 of /home/u/.vantrel/config.toml (a) and line 5 (b)");
  EXPECT_EQ(vs::unread_text(p, {{2, "a"}, {3, "b"}, {9, "c"}}),
            "line 2 of /home/u/.vantrel/config.toml (a), line 3 (b) and line 9 (c)");
}

// Lines broken in different ways, as read from a file: the text gives each
// line the parser's reason for that line, not the first line's for all.
TEST(Read, EachUnreadLineKeepsItsOwnReason) {
  Folder dir;
  const fs::path path = dir.file("[ai]\nmodel = \"m\"\nmodel = \"twice\"\n[general]\nautosave_enabled = \"no\"\n= 3\n");
  auto read = vs::read(path);
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(lines_of(read->unread), (std::vector<std::size_t>{3, 5, 6}));
  std::set<std::string> reasons;
  for (const auto& u : read->unread) reasons.insert(u.reason);
  EXPECT_EQ(reasons.size(), 3u) << "the lines do not each have their own reason";
  const std::string said = vs::unread_text(path, read->unread);
  for (const auto& u : read->unread) {
    EXPECT_NE(said.find("line " + std::to_string(u.line) + (u.line == 3 ? " of " + path.string() : std::string()) +
                        " (" + u.reason + ")"),
              std::string::npos)
        << said;
  }
}

// ---------------------------------------------------------------- saving some fields

struct SaveCase {
  const char* name;
  const char* before;
  vs::FieldSet fields;
  std::function<void(Settings&)> change;  // applied to the defaults
  const char* after;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveFieldsTable : public ::testing::TestWithParam<SaveCase> {};

// The settings handed over hold the defaults but for the change: only the
// fields named reach the file, every other line stays byte for byte.
TEST_P(SaveFieldsTable, WritesTheFieldsNamedAndNothingElse) {
  const auto& c = GetParam();
  Folder dir;
  const fs::path path = dir.file(c.before);
  Settings s;
  c.change(s);
  auto saved = vs::save_fields(path, s, c.fields);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(read_file(path), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveFieldsTable,
    ::testing::Values(
        SaveCase{"one_key_beside_a_broken_line", kUserFile, vs::field_set({Field::AutosaveEnabled}),
                 [](Settings& s) { s.autosave_enabled = false; },
                 "[appearance]\ntheme = \"ember\"\n[general]\nthis line is broken\nautosave_interval_secs = 5\n"
                 "autosave_enabled = false\n[cache]\nbudget_mb = 1024\n"},
        SaveCase{"a_key_replaced_in_place", "# mine\n[general]\nautosave_interval_secs = 5 # short\nbroken\n",
                 vs::field_set({Field::AutosaveInterval}), [](Settings& s) { s.autosave_interval_secs = 60; },
                 "# mine\n[general]\nautosave_interval_secs = 60 # short\nbroken\n"},
        SaveCase{"under_a_broken_table_header", "[cache\nbudget_mb = 1024\n", vs::field_set({Field::CacheBudget}),
                 [](Settings& s) { s.cache_budget_mb = 2048; }, "[cache\nbudget_mb = 1024\n\n[cache]\nbudget_mb = 2048\n"},
        SaveCase{"crlf_kept", "[ai]\r\nmodel = \"m\"\r\n?\r\n", vs::field_set({Field::Model}),
                 [](Settings& s) { s.model = "n"; }, "[ai]\r\nmodel = \"n\"\r\n?\r\n"},
        SaveCase{"an_empty_file_takes_the_field_alone", "", vs::field_set({Field::Model}),
                 [](Settings& s) { s.model = "n"; }, "[ai]\nmodel = \"n\"\n"},
        // The mark stays at the start, line 1 broken or not.
        SaveCase{"bom_kept_beside_a_broken_first_line", "\xEF\xBB\xBFnot toml\n[ai]\nmodel = \"m\"\n",
                 vs::field_set({Field::Model, Field::AutosaveEnabled}),
                 [](Settings& s) {
                   s.model = "n";
                   s.autosave_enabled = false;
                 },
                 "\xEF\xBB\xBFnot toml\n[ai]\nmodel = \"n\"\n\n[general]\nautosave_enabled = false\n"},
        SaveCase{"bom_kept_on_an_empty_file", "\xEF\xBB\xBF", vs::field_set({Field::Model}),
                 [](Settings& s) { s.model = "n"; }, "\xEF\xBB\xBF[ai]\nmodel = \"n\"\n"}));

TEST(SaveFields, ANewFileGetsEveryField) {
  Folder dir;
  const fs::path path = dir.path() / "sub" / "config.toml";
  Settings s;
  s.model = "n";
  ASSERT_TRUE(vs::save_fields(path, s, vs::field_set({Field::Model})).ok());
  EXPECT_EQ(read_file(path),
            "[ai]\nbase_url = \"\"\nmodel = \"n\"\n\n[appearance]\ntheme = \"dark-blue\"\n\n[general]\n"
            "autosave_enabled = true\nautosave_interval_secs = 30\n\n[cache]\nbudget_mb = 51200\n");
}

// A change that would take a line that cannot be read with it is refused,
// and the file is left as it is.
TEST(SaveFields, AChangeThatWouldReachAnUnreadableLineIsRefused) {
  Folder dir;
  const std::string before = "[cache]\ndir = [\n  \"a\",\n  what is this\n]\n";
  const fs::path path = dir.file(before);
  Settings s;
  s.cache_dir = fs::path("/srv/cache");
  auto saved = vs::save_fields(path, s, vs::field_set({Field::CacheDir}));
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("line 4"), std::string::npos) << saved.error();
  EXPECT_EQ(read_file(path), before);
}

}  // namespace
