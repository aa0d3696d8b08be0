// Every kind of existing file, saved with several different settings: the result
// must read back as what was saved, keep what the program does not own, and not
// change on a second save.
#include "vantrel_settings/document.hpp"
#include "vantrel_settings/settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {
namespace fs = std::filesystem;
using vantrel_settings::Settings;
using vantrel_settings::ThemeChoice;

// Beside plain tables these hold the shapes a save has to convert or replace: dotted keys, inline
// tables, arrays of tables, plain values where a table belongs, and tables where a value belongs.
// Except for the first two, each carries keep.marker, which stands for content the program does
// not own.
const char* kFiles[] = {
    "",
    "\n\n# only a comment",
    "[keep]\nmarker = 1\n",
    "keep.marker = 1\n[ai]\nbase_url = \"u\"\n[ai.extra]\nx = 1\n",
    "ai.model = \"m\"\nai.api_key = 'k'\n[keep]\nmarker = 1",
    "ai = { model = \"m\", other = [1, 2] }\nappearance = { theme = \"ember\" }\n[keep]\nmarker = 1\n",
    "[[ai]]\nmodel = 'a'\n[[ai]]\nmodel = 'b'\n[keep]\nmarker = 1\n",
    "general = 5\ncache = \"x\"\n[keep]\nmarker = 1\n",
    "[ai.sub]\nx = 1\n[keep]\nmarker = 1\n[cache.more]\ny = 2\n",
    "[ai]\napi_key = \"\"\"\nmulti\nline\"\"\"\nmodel = '''\nm\n'''\n[keep]\nmarker = 1\n",
    "\xEF\xBB\xBF[general]\r\nautosave_enabled = 'no'\r\n[keep]\r\nmarker = 1\r\n",
    "[general]\nautosave_interval_secs.x = 1\n[cache]\nbudget_mb = [1]\ndir.a.b = 3\n[keep]\nmarker = 1\n",
    "[cache.dir]\nz = 1\n[keep] # end\nmarker = 1 # no newline",
};

std::vector<Settings> settings_variants() {
  Settings defaults;
  Settings all;
  all.base_url = "https://h.example/v1";
  all.model = "m-1";
  all.api_key = "key with \"quotes\" and \\ and\nnewline";
  all.api_key_env = "VAR";
  all.theme = ThemeChoice::Default;
  all.autosave_enabled = false;
  // Must be at least 5, because loading raises a smaller interval to 5 and the result would no
  // longer equal what was saved.
  all.autosave_interval_secs = 600;
  all.cache_budget_mb = 0;
  all.cache_dir = fs::path("/var/cache/vantrel frames");
  Settings unicode = all;
  unicode.model = "modèle — 日本語";
  // An empty key is stored as "" and must come back as a present, empty value, whereas the reset
  // api_key_env must have its line removed, or the "VAR" saved just before would be loaded again.
  unicode.api_key = "";
  unicode.api_key_env.reset();
  unicode.theme = ThemeChoice::Ember;
  return {defaults, all, unicode, defaults};
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SaveMatrix, EveryFileTakesEverySettings) {
  std::string pattern = (fs::temp_directory_path() / "vantrel-matrix-XXXXXX").string();
  // mkdtemp writes the chosen name over the XXXXXX, so it needs the string's own writable buffer.
  const fs::path dir = ::mkdtemp(pattern.data());
  const fs::path path = dir / "config.toml";
  for (const char* original : kFiles) {
    SCOPED_TRACE(original);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << original;
    }
    // Values of the wrong type do not fail a load; they leave the defaults in place.
    ASSERT_TRUE(vantrel_settings::load(path).ok());
    const bool had_marker = std::string(original).find("marker") != std::string::npos;
    // The file is not reset between variants, so each save works on the text the previous one
    // left. The defaults come first and last, to meet both the original file and a fully filled
    // one.
    for (const Settings& s : settings_variants()) {
      auto saved = vantrel_settings::save(path, s);
      ASSERT_TRUE(saved.ok()) << saved.error();
      const std::string text = read_file(path);
      auto loaded = vantrel_settings::load(path);
      ASSERT_TRUE(loaded.ok()) << loaded.error() << "\n" << text;
      EXPECT_EQ(*loaded, s) << text;
      // Saving equal settings again must give the same bytes, so repeated saves cannot pile up
      // blank lines or reorder keys.
      ASSERT_TRUE(vantrel_settings::save(path, s).ok());
      EXPECT_EQ(read_file(path), text);
      if (had_marker) {
        auto doc = vantrel_settings::Document::parse(text);
        ASSERT_TRUE(doc.ok());
        EXPECT_EQ(doc->get_integer("keep", "marker"), 1) << text;
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace
