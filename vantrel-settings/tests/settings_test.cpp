/*
 * Exercises loading and saving of settings against real files in throwaway folders, along with the
 * path, theme text and configuration checks beside them. Tables of cases feed shared test bodies:
 * a loading row gives file text and edits to the defaults, a saving row gives the text before, the
 * edit and the exact text after. Saving is treated as an edit of the file already there, so
 * comments, spacing, unknown tables and number spellings are compared byte for byte. The remaining
 * tests look at what surrounds the text: modes, owners, links, leftover files, error wording and
 * the log.
 */
#include "vantrel_settings/settings.hpp"

#include "paths.hpp"
#include "vantrel_common/log.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

namespace {
namespace fs = std::filesystem;
using vantrel_settings::Settings;
using vantrel_settings::ThemeChoice;

// Owns a fresh folder for the length of one scope. Tests hold it as a local, so the folder also
// goes when a failed ASSERT returns early from the test body.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
    // and not a literal.
    std::string pattern = (fs::temp_directory_path() / "vantrel-settings-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the whole test run.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Replaces the whole text of the file. Binary mode keeps "\r\n" and a byte order mark exactly as
// given, and the stream closes on return, so a load right after sees every byte. The parent folder
// must already exist.
void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Returns the raw bytes, with line ends untouched, so that comparisons are exact. A file that
// cannot be opened reads as an empty string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives the permission bits of a path, following links. The zeroed struct means a failed stat
// yields 0, which matches none of the modes the tests expect.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type bits: a regular file with st_mode 0100644 gives 0644.
  return st.st_mode & 07777;
}

// ---------------------------------------------------------------- reading

struct LoadCase {
  const char* name;
  const char* text;
  // A null function means the text must load as the plain defaults, which is how the rows for
  // ignored or invalid values are written.
  std::function<void(Settings&)> expect;  // applied to the defaults
};

// GoogleTest finds this overload by argument lookup and prints the row's name in failures instead
// of a dump of the struct's bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

// Builds the expected Settings from the defaults plus the row's edits and compares the whole
// object, so a key that wrongly changes some other field fails too.
TEST_P(LoadTable, AppliesTheReadingRules) {
  const auto& c = GetParam();
  TempDir dir;
  const auto path = dir.path() / "config.toml";
  write_file(path, c.text);
  auto loaded = vantrel_settings::load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  Settings expected;
  if (c.expect) c.expect(expected);
  EXPECT_EQ(*loaded, expected);
}

// Sets every key once in an unusual but valid spelling: literal strings, extra spaces, trailing
// comments, a hexadecimal and an underscored number. The [plugins] table must be passed over
// without an error.
const char* kFull = R"(# my settings
[ai]   # the assistant
base_url    =   'http://localhost:8080/v1'   # local
model = "llama"
api_key = ""
api_key_env = "MY_KEY"

[appearance]
theme = "ember"

[general]
autosave_enabled = false
autosave_interval_secs = 0x3C

[cache]
budget_mb = 1_024
dir = " /srv/cache "
[plugins]
x = 1
)";

// Rows fall into three kinds. Text that is valid TOML but has the wrong type, table shape or theme
// name leaves the default. Numbers that are too low are raised to the minimum, so an interval of 2
// or -10 becomes 5 and a budget of -1 becomes 0. The rest are read as written. None of these is a
// load error.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadTable,
    ::testing::Values(
        LoadCase{"empty_file", "", nullptr},
        LoadCase{"only_unknown_tables", "[window]\nwidth = 3\n[ai_old]\nmodel = 'x'\n", nullptr},
        LoadCase{"every_key_with_comments_and_odd_spacing", kFull,
                 [](Settings& s) {
                   s.base_url = "http://localhost:8080/v1";
                   s.model = "llama";
                   // An empty key in the file is a present value and differs from an absent one,
                   // which leaves the optional unset.
                   s.api_key = "";
                   s.api_key_env = "MY_KEY";
                   s.theme = ThemeChoice::Ember;
                   s.autosave_enabled = false;
                   // 0x3C is 3 * 16 + 12 = 60.
                   s.autosave_interval_secs = 60;
                   s.cache_budget_mb = 1024;
                   // The surrounding spaces belong to the folder name and are kept. Only a text
                   // that is blank throughout counts as absent, as the dir_blank_is_absent row
                   // shows.
                   s.cache_dir = fs::path(" /srv/cache ");
                 }},
        LoadCase{"crlf_line_ends", "[ai]\r\nmodel = \"m\"\r\n[general]\r\nautosave_interval_secs = 7\r\n",
                 [](Settings& s) {
                   s.model = "m";
                   s.autosave_interval_secs = 7;
                 }},
        LoadCase{"byte_order_mark", "\xEF\xBB\xBF[ai]\nmodel = \"m\"\n", [](Settings& s) { s.model = "m"; }},
        LoadCase{"theme_default", "[appearance]\ntheme = \"default\"\n",
                 [](Settings& s) { s.theme = ThemeChoice::Default; }},
        LoadCase{"theme_dark_underscore", "[appearance]\ntheme = \"dark_blue\"\n", nullptr},
        LoadCase{"theme_wrong_case", "[appearance]\ntheme = \"EMBER\"\n", nullptr},
        LoadCase{"theme_wrong_case_dark", "[appearance]\ntheme = \"Dark-Blue\"\n", nullptr},
        LoadCase{"theme_unknown", "[appearance]\ntheme = \"neon\"\n", nullptr},
        LoadCase{"interval_below_minimum", "[general]\nautosave_interval_secs = 2\n",
                 [](Settings& s) { s.autosave_interval_secs = 5; }},
        LoadCase{"interval_negative", "[general]\nautosave_interval_secs = -10\n",
                 [](Settings& s) { s.autosave_interval_secs = 5; }},
        LoadCase{"interval_at_minimum", "[general]\nautosave_interval_secs = 5\n",
                 [](Settings& s) { s.autosave_interval_secs = 5; }},
        LoadCase{"budget_negative", "[cache]\nbudget_mb = -1\n", [](Settings& s) { s.cache_budget_mb = 0; }},
        LoadCase{"budget_float_ignored", "[cache]\nbudget_mb = 1024.0\n", nullptr},
        LoadCase{"dir_blank_is_absent", "[cache]\ndir = \" \\t \"\n", nullptr},
        LoadCase{"wrong_types_keep_defaults",
                 "[ai]\nbase_url = 5\nmodel = ['m']\napi_key = 1\n[general]\nautosave_enabled = \"no\"\n"
                 "autosave_interval_secs = \"9\"\n[cache]\ndir = 3\n",
                 nullptr},
        LoadCase{"inline_tables_count_as_absent",
                 "ai = { base_url = \"u\", model = \"m\" }\ngeneral = { autosave_enabled = false }\n", nullptr},
        LoadCase{"array_of_tables_and_plain_values_count_as_absent",
                 "appearance = \"ember\"\n[[ai]]\nmodel = \"m\"\n", nullptr},
        LoadCase{"sub_tables_are_not_read", "[ai.extra]\nmodel = \"m\"\n", nullptr},
        LoadCase{"dotted_keys_define_the_table", "ai.model = \"m\"\n", [](Settings& s) { s.model = "m"; }}));

// Pins each default by value, since the other tests compare against Settings{} and would not
// notice a changed default. The parent folder is missing as well, which shows that a load creates
// neither file nor folder.
TEST(Load, MissingFileGivesDefaultsAndCreatesNothing) {
  TempDir dir;
  const auto path = dir.path() / "sub" / "config.toml";
  auto loaded = vantrel_settings::load(path);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(*loaded, Settings{});
  EXPECT_EQ(loaded->base_url, "");
  EXPECT_FALSE(loaded->api_key);
  EXPECT_EQ(loaded->theme, ThemeChoice::DarkBlue);
  EXPECT_TRUE(loaded->autosave_enabled);
  EXPECT_EQ(loaded->autosave_interval_secs, 30u);
  EXPECT_EQ(loaded->cache_budget_mb, 51200u);
  EXPECT_FALSE(loaded->cache_dir);
  EXPECT_FALSE(fs::exists(dir.path() / "sub"));
}

struct ErrorCase {
  const char* name;
  // Must put exactly one entry into the folder it is given, because the test body counts the
  // entries at the end.
  std::function<fs::path(const fs::path& dir)> make;  // returns the settings path
  const char* prefix;                                  // before the path
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class BadFiles : public ::testing::TestWithParam<ErrorCase> {};

// A file that cannot be loaded must not be saved over either, as that would lose what its user
// wrote. Both calls have to fail with the same message, and the content has to stay the same.
TEST_P(BadFiles, LoadAndSaveReportAndLeaveTheFileAlone) {
  const auto& c = GetParam();
  TempDir dir;
  const auto path = c.make(dir.path());
  // One case puts a folder at the path. It has no content to compare, so the byte check below is
  // skipped for it.
  const bool is_file = fs::is_regular_file(path);
  const std::string before = is_file ? read_file(path) : "";

  auto loaded = vantrel_settings::load(path);
  ASSERT_FALSE(loaded.ok());
  const std::string head = std::string(c.prefix) + path.string() + ": ";
  // rfind with position 0 only matches at the very start, so this is a prefix test. The next check
  // asks for some reason after the prefix without fixing the parser's wording.
  EXPECT_EQ(loaded.error().rfind(head, 0), 0u) << loaded.error();
  EXPECT_GT(loaded.error().size(), head.size());

  Settings s;
  s.model = "changed";
  auto saved = vantrel_settings::save(path, s);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), loaded.error());
  if (is_file) {
    EXPECT_EQ(read_file(path), before);
  }
  // Still a single entry, so the refused save left no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        ErrorCase{"syntax_error",
                  [](const fs::path& d) {
                    // The string is still open at the line end, which TOML forbids for a basic
                    // string.
                    write_file(d / "config.toml", "[ai]\nmodel = \"unterminated\n# keep me\n");
                    return d / "config.toml";
                  },
                  "could not parse "},
        ErrorCase{"duplicate_key",
                  [](const fs::path& d) {
                    // TOML rejects a key defined twice, so neither value wins.
                    write_file(d / "config.toml", "[ai]\nmodel = 'a'\nmodel = 'b'\n");
                    return d / "config.toml";
                  },
                  "could not parse "},
        ErrorCase{"not_utf8",
                  [](const fs::path& d) {
                    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte.
                    // Bad encoding is reported as a read failure, not as a parse failure.
                    write_file(d / "config.toml", "[ai]\nmodel = \"\xC3\x28\"\n");
                    return d / "config.toml";
                  },
                  "could not read "},
        ErrorCase{"folder_in_its_place",
                  [](const fs::path& d) {
                    // A folder can exist under the settings name, so existence alone does not make
                    // the path readable.
                    fs::create_directory(d / "config.toml");
                    return d / "config.toml";
                  },
                  "could not read "}));

// A settings file far larger than settings are (linked to a video, say) is
// named and left as it is, unread: a read of it whole would hold the start
// up by its size. A save refuses it the same way.
TEST(Load, ASettingsFileLargerThanSettingsAreIsNamedAndLeftUnread) {
  TempDir dir;
  const fs::path big = dir.path() / "film.mov", path = dir.path() / "config.toml";
  {
    // The unnamed stream closes at the end of this statement, before the file is resized. The text
    // is valid on purpose: only the size can be the reason for the refusal.
    std::ofstream(big, std::ios::binary) << "[general]\nautosave_interval_secs = 60\n";
  }
  fs::resize_file(big, std::uintmax_t{300} << 20);  // sparse: nothing written but its size
  fs::create_symlink(big, path);
  // The message names the path that was asked for, here the link, and not the large file behind
  // it.
  const std::string said =
      "could not read " + path.string() + ": it is larger than 4 MiB, more than a settings file holds";
  auto loaded = vantrel_settings::load(path);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), said);
  Settings s;
  s.model = "changed";
  auto saved = vantrel_settings::save(path, s);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), said);
  EXPECT_EQ(fs::file_size(big), std::uintmax_t{300} << 20);
  EXPECT_TRUE(fs::is_symlink(path));

  // Just within the bound it is read.
  write_file(path.parent_path() / "edge.toml",
             "[general]\nautosave_interval_secs = 60\n#" + std::string((4 << 20) - 40, 'x') + "\n");
  ASSERT_EQ(fs::file_size(path.parent_path() / "edge.toml"), std::uintmax_t{4} << 20);
  auto edge = vantrel_settings::load(path.parent_path() / "edge.toml");
  ASSERT_TRUE(edge.ok()) << edge.error();
  EXPECT_EQ(edge->autosave_interval_secs, 60u);
}

// ---------------------------------------------------------------- saving

struct SaveCase {
  const char* name;
  const char* before;                     // file text; nullptr: no file
  // A null function saves the loaded settings unchanged. The text may still differ afterwards,
  // when stored values were missing or invalid.
  std::function<void(Settings&)> change;  // applied to what the file loads as
  const char* after;                      // exact file text after the save
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveTable : public ::testing::TestWithParam<SaveCase> {};

// Loads, edits, saves and compares the exact bytes, then loads and saves once more. The second
// round catches a writer whose output does not read back as the same settings or that keeps
// altering the file.
TEST_P(SaveTable, ChangesOnlyWhatDiffers) {
  const auto& c = GetParam();
  TempDir dir;
  const auto path = dir.path() / "config.toml";
  // Without a text no file is made, so the load gives the defaults and the save has to create the
  // file.
  if (c.before) write_file(path, c.before);
  auto loaded = vantrel_settings::load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  Settings s = *loaded;
  if (c.change) c.change(s);

  auto saved = vantrel_settings::save(path, s);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(read_file(path), c.after);

  // What was saved reads back as the value given, and saving it again is a no-op.
  auto again = vantrel_settings::load(path);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, s);
  ASSERT_TRUE(vantrel_settings::save(path, s).ok());
  EXPECT_EQ(read_file(path), c.after);
}

// Has all the tables, an unknown table and values in spellings a writer would not choose, such as
// 0x3C, 51_200 and a triple-quoted string. Rewriting a value that did not change would show up as
// a byte difference.
const char* kComplete =
    "# Vantrel settings\n"
    "\n"
    "[ai]\n"
    "base_url = 'http://localhost:8080/v1'   # local server\n"
    "model    = \"llama\"\n"
    "api_key  = \"sk-1\"\n"
    "\n"
    "[window]  # not ours\n"
    "width = 1280\n"
    "\n"
    "[appearance]\n"
    "theme = 'ember'\n"
    "\n"
    "[general]\n"
    "autosave_enabled = true\n"
    "autosave_interval_secs = 0x3C  # a minute\n"
    "\n"
    "[cache]\n"
    "budget_mb = 51_200\n"
    "dir = '''/srv/cache'''\n";

// What a save of the defaults writes into a new file. The key, its variable name and the cache
// folder are unset by default and so get no line, not an empty string.
const char* kDefaultsFile =
    "[ai]\n"
    "base_url = \"\"\n"
    "model = \"\"\n"
    "\n"
    "[appearance]\n"
    "theme = \"dark-blue\"\n"
    "\n"
    "[general]\n"
    "autosave_enabled = true\n"
    "autosave_interval_secs = 30\n"
    "\n"
    "[cache]\n"
    "budget_mb = 51200\n";

// A stored value is replaced when it does not itself mean the wanted value. The theme "dark_blue"
// loads as the default DarkBlue yet is rewritten as "dark-blue", and an interval of 2.5 becomes
// 30. An inline ai table loads as absent, so its base_url "u" turns into the default "" when the
// table is written out in full, while the unknown temperature key is carried over.
INSTANTIATE_TEST_SUITE_P(
    Files, SaveTable,
    ::testing::Values(
        SaveCase{"no_file_gets_all_four_tables", nullptr, nullptr, kDefaultsFile},
        SaveCase{"unchanged_is_byte_identical", kComplete, nullptr, kComplete},
        SaveCase{"unchanged_crlf_without_final_newline",
                 "[ai]\r\nbase_url = \"\"\r\nmodel = \"\"\r\n[appearance]\r\ntheme = \"dark-blue\"\r\n"
                 "[general]\r\nautosave_enabled = true\r\nautosave_interval_secs = 30\r\n"
                 "[cache]\r\nbudget_mb = 51200",
                 nullptr,
                 "[ai]\r\nbase_url = \"\"\r\nmodel = \"\"\r\n[appearance]\r\ntheme = \"dark-blue\"\r\n"
                 "[general]\r\nautosave_enabled = true\r\nautosave_interval_secs = 30\r\n"
                 "[cache]\r\nbudget_mb = 51200"},
        SaveCase{"one_changed_value_keeps_its_comment", kComplete,
                 [](Settings& s) { s.base_url = "https://api.example.test/v1"; },
                 "# Vantrel settings\n"
                 "\n"
                 "[ai]\n"
                 "base_url = \"https://api.example.test/v1\"   # local server\n"
                 "model    = \"llama\"\n"
                 "api_key  = \"sk-1\"\n"
                 "\n"
                 "[window]  # not ours\n"
                 "width = 1280\n"
                 "\n"
                 "[appearance]\n"
                 "theme = 'ember'\n"
                 "\n"
                 "[general]\n"
                 "autosave_enabled = true\n"
                 "autosave_interval_secs = 0x3C  # a minute\n"
                 "\n"
                 "[cache]\n"
                 "budget_mb = 51_200\n"
                 "dir = '''/srv/cache'''\n"},
        SaveCase{"absent_key_removes_its_line_only", kComplete,
                 [](Settings& s) {
                   // An unset optional removes its line, while the aligned lines around it keep
                   // their spacing.
                   s.api_key.reset();
                   s.cache_dir.reset();
                   // Only the number is swapped, from 0x3C to 90, and the comment behind it stays.
                   s.autosave_interval_secs = 90;
                 },
                 "# Vantrel settings\n"
                 "\n"
                 "[ai]\n"
                 "base_url = 'http://localhost:8080/v1'   # local server\n"
                 "model    = \"llama\"\n"
                 "\n"
                 "[window]  # not ours\n"
                 "width = 1280\n"
                 "\n"
                 "[appearance]\n"
                 "theme = 'ember'\n"
                 "\n"
                 "[general]\n"
                 "autosave_enabled = true\n"
                 "autosave_interval_secs = 90  # a minute\n"
                 "\n"
                 "[cache]\n"
                 "budget_mb = 51_200\n"},
        SaveCase{"new_keys_go_after_the_last_pair_with_crlf",
                 "[ai]\r\nbase_url = \"u\"\r\nmodel = \"m\"\r\n\r\n# appearance next\r\n[appearance]\r\n"
                 "theme = \"ember\"\r\n",
                 [](Settings& s) {
                   // The [ai] table exists, so the new line goes right after its last pair, before
                   // the blank line and the comment that lead to the next table. It takes the
                   // file's CRLF line end.
                   s.api_key_env = "KEY_VAR";
                   // There is no [cache] table yet, so one is appended at the end, with the
                   // default budget ahead of the folder.
                   s.cache_dir = fs::path("/tmp/c");
                 },
                 "[ai]\r\nbase_url = \"u\"\r\nmodel = \"m\"\r\napi_key_env = \"KEY_VAR\"\r\n\r\n"
                 "# appearance next\r\n[appearance]\r\ntheme = \"ember\"\r\n"
                 "\r\n[general]\r\nautosave_enabled = true\r\nautosave_interval_secs = 30\r\n"
                 "\r\n[cache]\r\nbudget_mb = 51200\r\ndir = \"/tmp/c\"\r\n"},
        SaveCase{"stored_dark_underscore_is_rewritten",
                 "[appearance]\ntheme = \"dark_blue\" # old spelling\n", nullptr,
                 "[appearance]\ntheme = \"dark-blue\" # old spelling\n"
                 "\n[ai]\nbase_url = \"\"\nmodel = \"\"\n"
                 "\n[general]\nautosave_enabled = true\nautosave_interval_secs = 30\n"
                 "\n[cache]\nbudget_mb = 51200\n"},
        SaveCase{"wrong_types_are_replaced_in_place",
                 "[general]\nautosave_enabled = \"yes\" # typo\nautosave_interval_secs = 2.5\n"
                 "[cache]\nbudget_mb = 1024.0\n",
                 nullptr,
                 "[general]\nautosave_enabled = true # typo\nautosave_interval_secs = 30\n"
                 "[cache]\nbudget_mb = 51200\n"
                 "\n[ai]\nbase_url = \"\"\nmodel = \"\"\n"
                 "\n[appearance]\ntheme = \"dark-blue\"\n"},
        SaveCase{"inline_ai_keeps_its_keys",
                 "ai = { base_url = \"u\", model = \"m\", temperature = 0.2 }\n"
                 "[appearance]\ntheme = \"ember\"\n[general]\nautosave_enabled = true\n"
                 "autosave_interval_secs = 30\n[cache]\nbudget_mb = 51200\n",
                 [](Settings& s) { s.model = "m2"; },
                 "[appearance]\ntheme = \"ember\"\n[general]\nautosave_enabled = true\n"
                 "autosave_interval_secs = 30\n[cache]\nbudget_mb = 51200\n"
                 "\n[ai]\nbase_url = \"\"\nmodel = \"m2\"\ntemperature = 0.2\n"}));

// Quotes, backslashes and line breaks have to be escaped in a basic TOML string, and non-ASCII
// text has to survive as UTF-8. Only the value read back is checked, not the escapes chosen.
TEST(Save, EscapedStringsReadBackExactly) {
  TempDir dir;
  const auto path = dir.path() / "config.toml";
  Settings s;
  s.api_key = "a \"quoted\" \\ key\nwith a line break";
  s.model = "modèle 日本";
  ASSERT_TRUE(vantrel_settings::save(path, s).ok());
  auto loaded = vantrel_settings::load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded, s);
}

// TOML integers are signed 64-bit, while the budget is unsigned. The largest unsigned value,
// 18446744073709551615, is stored as 2^63 - 1 = 9223372036854775807, so here the loaded value
// differs from the saved one by design.
TEST(Save, ValuesBeyondTheIntegerRangeAreStoredAsTheLargest) {
  TempDir dir;
  const auto path = dir.path() / "config.toml";
  Settings s;
  s.cache_budget_mb = std::numeric_limits<std::uint64_t>::max();
  ASSERT_TRUE(vantrel_settings::save(path, s).ok());
  EXPECT_NE(read_file(path).find("budget_mb = 9223372036854775807\n"), std::string::npos);
  auto loaded = vantrel_settings::load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->cache_budget_mb, 9223372036854775807u);
}

// The file may hold an API key, so new folders get 0700 and a new file 0600. The temporary folder
// is set to 0755 first because mkdtemp creates it as 0700, and a save that wrongly tightened it
// would otherwise go unnoticed.
TEST(Save, CreatesPrivateFoldersAndAPrivateFile) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const auto path = dir.path() / "home" / ".vantrel" / "config.toml";
  ASSERT_TRUE(vantrel_settings::save(path, Settings{}).ok());
  EXPECT_EQ(read_file(path), kDefaultsFile);
  EXPECT_EQ(mode_of(dir.path() / "home"), 0700u);
  EXPECT_EQ(mode_of(dir.path() / "home" / ".vantrel"), 0700u);
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(dir.path()), 0755u);  // existing folders are left alone
}

// Saving goes through a second file that is renamed over the first, so a reader finds either the
// old text or the new one whole. The inode number shows the swap, and the folder listing shows
// that nothing else remains.
TEST(Save, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  TempDir dir;
  const auto path = dir.path() / "config.toml";
  write_file(path, kComplete);
  ::chmod(path.c_str(), 0644);
  struct stat before {};
  ::stat(path.c_str(), &before);

  Settings s = vantrel_settings::load(path).value();
  s.model = "other";
  ASSERT_TRUE(vantrel_settings::save(path, s).ok());

  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file was renamed into place
  EXPECT_EQ(mode_of(path), 0644u);  // as its owner left it
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"config.toml"});
}

// A replaced file keeps the mode its owner gave it.
TEST(Save, AReplacedFileKeepsItsMode) {
  // Apart from 0600, these differ from the mode a new file gets, so a replacement that forgot to
  // copy the mode would fail.
  for (const ::mode_t mode : {0600, 0640, 0644, 0664}) {
    // The trace prints the mode in decimal: 420 in a failure means 0644.
    SCOPED_TRACE(mode);
    TempDir dir;
    const auto path = dir.path() / "config.toml";
    write_file(path, kComplete);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    Settings s;
    s.model = "other";
    // s holds defaults apart from the model, so the field set matters: it names Model as the one
    // field to write. This also takes the mode check through save_fields, where the test above
    // uses save.
    auto saved = vantrel_settings::save_fields(path, s, vantrel_settings::field_set({vantrel_settings::Field::Model}));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(mode_of(path), static_cast<unsigned>(mode));
    ::chmod(path.c_str(), 0600);
    EXPECT_NE(read_file(path).find("\"other\""), std::string::npos);
  }
}

// A settings file its user made read-only is not replaced by a save, though
// renaming over it needs only the folder's permission and the superuser may
// write any file: the save says so and the file stays as it is, mode and all.
TEST(Save, AReadOnlyFileIsNotReplaced) {
  // None of these modes has a write bit for anyone. 0555 shows that execute bits do not make a
  // file count as writable.
  for (const ::mode_t mode : {0444, 0400, 0555}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const auto path = dir.path() / "config.toml";
    write_file(path, kComplete);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    Settings s;
    s.model = "other";
    // Both ways of saving must refuse with the same words. The file is untouched by the first
    // attempt, so the second starts from the same state.
    for (const bool whole : {true, false}) {
      auto saved = whole ? vantrel_settings::save(path, s)
                         : vantrel_settings::save_fields(path, s, vantrel_settings::field_set({vantrel_settings::Field::Model}));
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(saved.error(), "could not write " + path.string() + ": the file is read-only, so it was left as it is");
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // Equal text alone would not prove this, since a replacement could carry the same bytes. An
    // unchanged inode number does.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(mode_of(path), static_cast<unsigned>(mode));
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(read_file(path), kComplete);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"config.toml"});
  }
}

// Reached through a link, the file it leads to counts.
TEST(Save, AReadOnlyFileBehindALinkIsNotReplaced) {
  TempDir dir;
  fs::create_directory(dir.path() / "dotfiles");
  const auto real = dir.path() / "dotfiles" / "config.toml";
  write_file(real, "[ai]\nmodel = \"a\"\n");
  ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
  const auto link = dir.path() / "config.toml";
  // The target is relative and is resolved from the folder that holds the link, not from the
  // working directory.
  fs::create_symlink(fs::path("dotfiles") / "config.toml", link);
  Settings s;
  s.model = "b";
  EXPECT_FALSE(vantrel_settings::save(link, s).ok());
  // Loading the real file directly shows that the refused save did not write through the link.
  EXPECT_EQ(vantrel_settings::load(real).value().model, "a");
  EXPECT_TRUE(fs::is_symlink(link));
}

// A file of another user (one the superuser, started with the user's home,
// would take over by replacing it), reached directly or through a link: left
// byte for byte and owner as it is, and the save says why. Only the
// superuser can give a file away, so elsewhere the test has nothing to do.
TEST(Save, AFileOfAnotherUserIsNotReplaced) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "through a link" : "directly");
    TempDir dir;
    fs::create_directory(dir.path() / "dotfiles");
    const auto real = dir.path() / (linked ? "dotfiles/config.toml" : "config.toml");
    write_file(real, "[ai]\nmodel = \"a\"\n");
    // An ordinary user cannot change the owner, so the call fails and the test ends as skipped in
    // the first round. The skip returns from the test body, and the folder is still removed.
    if (::chown(real.c_str(), 54321, 54321) != 0) GTEST_SKIP() << "files cannot be given away here";
    const auto path = dir.path() / "config.toml";
    if (linked) fs::create_symlink(fs::path("dotfiles") / "config.toml", path);
    Settings s;
    s.model = "b";
    const auto saved = vantrel_settings::save(path, s);
    ASSERT_FALSE(saved.ok());
    // As with other errors, the message names the path given to save, which is the link in the
    // second round, while the owner that counts is that of the file behind it.
    EXPECT_EQ(saved.error(), "could not write " + path.string() +
                                 ": the file belongs to another user, so it was left as it is");
    EXPECT_EQ(read_file(real), "[ai]\nmodel = \"a\"\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 54321u);
  }
}

// Renaming a new file over the link itself would turn it into a plain file and leave the real one
// stale. The save has to replace the file the link leads to, so both the link and the new value
// behind it are checked.
TEST(Save, ALinkedFileStaysLinked) {
  TempDir dir;
  fs::create_directory(dir.path() / "dotfiles");
  const auto real = dir.path() / "dotfiles" / "config.toml";
  write_file(real, "[ai]\nmodel = \"a\"\n");
  const auto link = dir.path() / "config.toml";
  fs::create_symlink(fs::path("dotfiles") / "config.toml", link);

  Settings s = vantrel_settings::load(link).value();
  s.model = "b";
  ASSERT_TRUE(vantrel_settings::save(link, s).ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(vantrel_settings::load(real).value().model, "b");
}

// A plain file stands where a parent folder is needed, so the creation fails whatever rights the
// user has. The error names the folder that could not be made, not the settings file.
TEST(Save, FolderThatCannotBeCreatedIsReportedAndNothingWritten) {
  TempDir dir;
  write_file(dir.path() / "plain-file", "x");
  const auto folder = dir.path() / "plain-file" / ".vantrel";
  auto saved = vantrel_settings::save(folder / "config.toml", Settings{});
  ASSERT_FALSE(saved.ok());
  const std::string head = "could not create " + folder.string() + ": ";
  EXPECT_EQ(saved.error().rfind(head, 0), 0u) << saved.error();
  EXPECT_EQ(read_file(dir.path() / "plain-file"), "x");
}

TEST(Paths, ConfigFileLivesInTheHomeFolder) {
  EXPECT_EQ(vantrel_settings::config_path_for(fs::path("/home/ann")),
            fs::path("/home/ann/.vantrel/config.toml"));

  const char* old = std::getenv("HOME");
  // Copied before HOME is changed, because setenv may invalidate the text getenv returned. From
  // here on the old pointer only tells whether the variable was set.
  const std::string saved_home = old ? old : "";
  ::setenv("HOME", "/tmp/someone", 1);
  EXPECT_EQ(vantrel_settings::config_path(), fs::path("/tmp/someone/.vantrel/config.toml"));
  // The environment is shared by the whole process, so it is put back for later tests. A HOME that
  // was unset is removed again, not left as an empty string.
  if (old) {
    ::setenv("HOME", saved_home.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// An empty path stands for "no home folder". Loading it gives the defaults, so the program can
// still start, but saving fails with a message of its own and does not fall back to the working
// directory.
TEST(Paths, WithoutAHomeFolderNothingIsPlacedAnywhere) {
  const auto path = vantrel_settings::config_path_for(std::nullopt);
  EXPECT_TRUE(path.empty());
  auto loaded = vantrel_settings::load(path);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(*loaded, Settings{});
  auto saved = vantrel_settings::save(path, Settings{});
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "could not save the settings: the home folder could not be determined");
}

TEST(Logging, TheApiKeyNeverAppearsInTheLog) {
  // Set up before the first save, so that the lines logged by all the calls below are captured.
  vantrel_common::log::Capture capture;
  TempDir dir;
  const auto path = dir.path() / "config.toml";
  Settings s;
  s.api_key = "sk-very-secret-0042";
  ASSERT_TRUE(vantrel_settings::save(path, s).ok());
  ASSERT_TRUE(vantrel_settings::load(path).ok());
  // The key passes through three steps: written to a new file, read back, and then removed from a
  // file that still holds it. Each could log the old or the new value.
  s.api_key.reset();
  ASSERT_TRUE(vantrel_settings::save(path, s).ok());
  for (const auto& line : capture.lines()) {
    // Searches for the leading part of the key only, so a line that cut off its end would be
    // caught too.
    EXPECT_EQ(line.find("sk-very-secret"), std::string::npos) << line;
  }
}

struct ConfiguredCase {
  const char* base_url;
  const char* model;
  bool configured;
};

class AiConfigured : public ::testing::TestWithParam<ConfiguredCase> {};

TEST_P(AiConfigured, NeedsEndpointAndModel) {
  Settings s;
  s.base_url = GetParam().base_url;
  s.model = GetParam().model;
  // Set in every row, including those expected to be false, to show that a key does not make up
  // for a missing endpoint or model.
  s.api_key = "ignored";
  EXPECT_EQ(s.ai_configured(), GetParam().configured) << "'" << s.base_url << "' '" << s.model << "'";
}

// Blank means more than empty: spaces, tabs and line breaks count, and so do Unicode spaces such
// as U+3000 and U+00A0. Blanks around a real value do no harm, as the last row shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, AiConfigured,
    ::testing::Values(ConfiguredCase{"", "", false}, ConfiguredCase{"http://h/v1", "", false},
                      ConfiguredCase{"", "m", false}, ConfiguredCase{" \t\n", "m", false},
                      ConfiguredCase{"http://h/v1", "\u3000\u00A0\u2028", false},
                      ConfiguredCase{"http://h/v1", "m", true},
                      ConfiguredCase{"  http://h/v1 ", "\tm\n", true}));

TEST(Theme, TextsRoundTrip) {
  for (auto t : {ThemeChoice::Default, ThemeChoice::Ember, ThemeChoice::DarkBlue}) {
    EXPECT_EQ(vantrel_settings::theme_from_text(vantrel_settings::theme_text(t)), t);
  }
  // The round trip would pass with any spelling the two functions agree on, so the text that ends
  // up in users' files is fixed separately.
  EXPECT_EQ(vantrel_settings::theme_text(ThemeChoice::DarkBlue), "dark-blue");
}

}  // namespace
