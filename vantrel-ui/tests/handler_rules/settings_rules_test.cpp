/*
 * Checks the settings rules through free functions: a settings record becomes dialog values,
 * edited values are merged back over the record from the file, and helpers turn sizes, addresses,
 * secrets and paths into what the user is shown. Several tests are tables of input and expected
 * result, with the input streamed so that a failing row identifies itself. The folder tests use
 * real files under the temporary directory, with the process id in the folder names so that
 * parallel runs do not collide.
 */
#include "vantrel_ui/handler_rules/settings.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace vs = vantrel_settings;
namespace w = vantrel_ui::handler_rules;
namespace fs = std::filesystem;

TEST(SettingsRules, DialogValuesFromTheFile) {
  vs::Settings s;
  s.base_url = "https://api.example.com/v1";
  s.model = "m";
  s.api_key = "sk-1";
  s.theme = vs::ThemeChoice::Ember;
  s.cache_budget_mb = 512;
  s.autosave_interval_secs = 300;
  const w::SettingsDialogValues v = w::dialog_values(s);
  EXPECT_EQ(v.base_url, s.base_url);
  EXPECT_EQ(v.api_key, "sk-1");
  EXPECT_EQ(v.api_key_env, "");
  EXPECT_EQ(v.theme, 1);
  // The file holds megabytes and the dialog gigabytes, at 1024 to one: 512 / 1024 = 0.5.
  EXPECT_FLOAT_EQ(v.cache_limit_gb, 0.5f);
  EXPECT_EQ(v.autosave_interval, 300);

  // A huge interval in the file is shown as the largest interval, never as its low 32 bits.
  const std::pair<std::uint64_t, std::int32_t> intervals[] = {
      {(std::uint64_t{1} << 32) + 5, std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int32_t>::max()},
      {std::uint64_t{1} << 31, std::numeric_limits<std::int32_t>::max()},
      {2147483647, 2147483647},
  };
  // Keeping only the low 32 bits would show the first row as 5; 2^31 is the smallest value that no
  // longer fits and must already be capped.
  for (const auto& [secs, shown] : intervals) {
    s.autosave_interval_secs = secs;
    EXPECT_EQ(w::dialog_values(s).autosave_interval, shown) << secs;
  }
}

TEST(SettingsRules, SavingTheDialog) {
  vs::Settings file;
  file.cache_dir = fs::path("/fast/cache");
  // An old key is present so that the blank key field below proves it clears the stored key
  // instead of leaving it in place.
  file.api_key = "old";
  w::SettingsDialogValues d;
  d.base_url = "   ";
  d.model = "  gpt  ";
  d.api_key = "  ";
  d.api_key_env = " KEY_VAR ";
  d.theme = 7;
  d.autosave_interval = 3;
  d.cache_limit_gb = 0.5f;
  const vs::Settings s = w::settings_from_dialog(file, d);
  EXPECT_EQ(s.base_url, "");
  // A model alone is not enough: with the address blank, the assistant counts as not configured.
  EXPECT_FALSE(s.ai_configured());
  EXPECT_EQ(s.model, "gpt");
  EXPECT_EQ(s.api_key, std::nullopt);
  EXPECT_EQ(s.api_key_env, "KEY_VAR");
  EXPECT_EQ(s.theme, vs::ThemeChoice::DarkBlue);
  // The 3 entered above is raised to the floor of 5 seconds; 300, tried at the end, passes
  // unchanged.
  EXPECT_EQ(s.autosave_interval_secs, 5u);
  EXPECT_EQ(s.cache_budget_mb, 512u);
  EXPECT_EQ(s.cache_dir, fs::path("/fast/cache"));  // the folder always comes from the file

  struct Limit {
    float gb;
    std::uint64_t mb;
  };
  // NaN and infinity need handling before the conversion to an integer, which is undefined for
  // them in C++. Ordinary values multiply by 1024, so 50 gives 51200, and a negative limit becomes
  // 0.
  const Limit limits[] = {{0.5f, 512}, {0, 0}, {-3, 0}, {50, 51200}, {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), std::numeric_limits<std::uint64_t>::max()}};
  for (const auto& l : limits) {
    d.cache_limit_gb = l.gb;
    EXPECT_EQ(w::settings_from_dialog(file, d).cache_budget_mb, l.mb) << l.gb;
  }
  d.autosave_interval = 300;
  d.theme = 0;
  EXPECT_EQ(w::settings_from_dialog(file, d).autosave_interval_secs, 300u);
  EXPECT_EQ(w::settings_from_dialog(file, d).theme, vs::ThemeChoice::Default);
}

TEST(SettingsRules, CacheSizeTexts) {
  // The unit is picked from the byte count before rounding, so one byte short of a megabyte reads
  // "1024 KB", not "1 MB". Only gigabytes carry a decimal: 1610612736 / 1073741824 = 1.5.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1048575, "1024 KB"},
      {1048576, "1 MB"},
      {1073741823, "1024 MB"},
      {1073741824, "1.0 GB"},
      {1610612736, "1.5 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(w::cache_size_text(bytes), text) << bytes;
}

// Every file below the folder counts; a link counts its own entry (the
// length of the path it holds), never what it points to, file or folder.
TEST(SettingsRules, FolderSize) {
  const fs::path dir = fs::temp_directory_path() / ("vantrel-cache-size-" + std::to_string(::getpid()));
  const fs::path outside = fs::temp_directory_path() / ("vantrel-cache-outside-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::remove_all(outside);
  EXPECT_EQ(w::folder_size(dir), 0u);  // missing folder
  fs::create_directories(dir / "a" / "b");
  fs::create_directories(outside);
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // folder is measured.
  std::ofstream(dir / "one.bin") << std::string(100, 'x');
  std::ofstream(dir / "a" / "b" / "two.bin") << std::string(50, 'y');
  std::ofstream(outside / "big.bin") << std::string(100000, 'z');
  fs::create_symlink(outside / "big.bin", dir / "a" / "link.bin");
  // Following this link would count two.bin a second time through "loop".
  fs::create_directory_symlink(dir / "a", dir / "loop");
  fs::create_symlink(dir / "gone.bin", dir / "dangling");
  const std::uint64_t links =
      (outside / "big.bin").native().size() + (dir / "a").native().size() + (dir / "gone.bin").native().size();
  EXPECT_EQ(w::folder_size(dir), 150u + links);
  // Removing the tree deletes the links but not their targets, so the outside folder needs its own
  // removal.
  fs::remove_all(dir);
  fs::remove_all(outside);
}

// A folder that cannot be opened is left out and the walk goes on with the
// rest. Here the process may open only four more files (a real limit, the same
// for every user, the superuser included): a walk that keeps every folder of a
// deep chain open at once fails part-way down, and everything after that
// point would be lost. Measured in a fresh copy of the test program, so no
// other thread opens files meanwhile.
TEST(SettingsRules, FolderSizeGoesOnPastWhatCannotBeOpened) {
  // In this style the child process runs the test again from its top, so it builds its own tree
  // under its own process id. The expected total depends only on the file sizes, so the parent's
  // figure holds for the child too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path root = fs::temp_directory_path() / ("vantrel-cache-deep-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::path level = root;
  std::uint64_t expected = 0;
  for (int depth = 0; depth < 12; ++depth) {
    fs::create_directories(level);
    std::ofstream(level / "frame.bin") << std::string(10 + depth, 'f');
    std::ofstream(level / "other.bin") << std::string(100, 'o');
    // Each level adds 100 + 10 + depth bytes, so twelve levels give 1320 + 66 = 1386.
    expected += 110 + depth;
    level /= "d";
    level += std::to_string(depth);
  }
  const auto measure_with_four_free_files = [&] {
    std::vector<int> open_files;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) open_files.push_back(std::stoi(e.path().filename()));
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // The limit bounds descriptor numbers, not how many are open, so the cap climbs past used
    // numbers until four unused ones lie below it. With 0, 1, 2 and 5 listed, the unused ones are
    // 3, 4, 6 and 7, and the cap ends at 8.
    rlim_t cap = 0;
    for (int free = 0; free < 4; ++cap) {
      if (std::find(open_files.begin(), open_files.end(), static_cast<int>(cap)) == open_files.end()) ++free;
    }
    limit.rlim_cur = cap;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const std::uint64_t size = w::folder_size(root);
    // The exit check matches its pattern against standard error, so the result has to be printed
    // there.
    std::fprintf(stderr, "counted %llu\n", static_cast<unsigned long long>(size));
    std::_Exit(0);
  };
  EXPECT_EXIT(measure_with_four_free_files(), ::testing::ExitedWithCode(0),
              "counted " + std::to_string(expected) + "\n");
  fs::remove_all(root);
}

TEST(SettingsRules, KeyOverPlainHttp) {
  // An empty result means no warning: the address uses https or the host is this machine.
  // Otherwise the host comes back in lower case, without user part, port or surrounding spaces.
  // Loopback names must match the whole host, or "localhost.evil.example" would pass as local.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://api.example.com/v1", {}},
      {"http://localhost:11434/v1", {}},
      {"http://127.0.0.1:8080", {}},
      {"http://[::1]:8080/v1", {}},
      {"HTTP://Api.Example.com/v1", "api.example.com"},
      {"http://192.168.1.20:8000/v1", "192.168.1.20"},
      {"http://user@evil.example/v1", "evil.example"},
      {"http://localhost.evil.example/v1", "localhost.evil.example"},
      {"  http://10.0.0.1  ", "10.0.0.1"},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(w::cleartext_key_host(url), host) << url;
}

TEST(SettingsRules, SecretsAreMaskedInMessages) {
  EXPECT_EQ(w::redacted("bad key sk-123 in sk-123", "sk-123"),
            "bad key \xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2 in \xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  EXPECT_EQ(w::redacted("nothing here", ""), "nothing here");
  // Matches do not overlap, so "aaaa" holds two secrets and gives two masks. The mask is as long
  // here as for the six-character key above, so it does not reveal the secret's length.
  EXPECT_EQ(w::redacted("aaaa", "aa"), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
}

TEST(SettingsRules, RevealTarget) {
  const fs::path dir = fs::temp_directory_path() / ("vantrel-reveal-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "config.toml";
  // Until the file exists, its folder is the target.
  EXPECT_EQ(w::config_reveal_target(file), dir);
  std::ofstream(file) << "x = 1\n";
  EXPECT_EQ(w::config_reveal_target(file), file);
  // A bare file name has an empty parent path, so the name itself is returned instead of an empty
  // target.
  EXPECT_EQ(w::config_reveal_target("config.toml"), fs::path("config.toml"));
  fs::remove_all(dir);
}
