#include "vantrel_ui/handler_rules/settings.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <string>
#include <utility>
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
  EXPECT_FLOAT_EQ(v.cache_limit_gb, 0.5f);
  EXPECT_EQ(v.autosave_interval, 300);

  // A huge interval in the file is shown as the largest interval, never as its low 32 bits.
  const std::pair<std::uint64_t, std::int32_t> intervals[] = {
      {(std::uint64_t{1} << 32) + 5, std::numeric_limits<std::int32_t>::max()},
      {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int32_t>::max()},
      {std::uint64_t{1} << 31, std::numeric_limits<std::int32_t>::max()},
      {2147483647, 2147483647},
  };
  for (const auto& [secs, shown] : intervals) {
    s.autosave_interval_secs = secs;
    EXPECT_EQ(w::dialog_values(s).autosave_interval, shown) << secs;
  }
}

TEST(SettingsRules, SavingTheDialog) {
  vs::Settings file;
  file.cache_dir = fs::path("/fast/cache");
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
  EXPECT_FALSE(s.ai_configured());
  EXPECT_EQ(s.model, "gpt");
  EXPECT_EQ(s.api_key, std::nullopt);
  EXPECT_EQ(s.api_key_env, "KEY_VAR");
  EXPECT_EQ(s.theme, vs::ThemeChoice::DarkBlue);
  EXPECT_EQ(s.autosave_interval_secs, 5u);
  EXPECT_EQ(s.cache_budget_mb, 512u);
  EXPECT_EQ(s.cache_dir, fs::path("/fast/cache"));  // the folder always comes from the file

  struct Limit {
    float gb;
    std::uint64_t mb;
  };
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
  std::ofstream(dir / "one.bin") << std::string(100, 'x');
  std::ofstream(dir / "a" / "b" / "two.bin") << std::string(50, 'y');
  std::ofstream(outside / "big.bin") << std::string(100000, 'z');
  fs::create_symlink(outside / "big.bin", dir / "a" / "link.bin");
  fs::create_directory_symlink(dir / "a", dir / "loop");
  fs::create_symlink(dir / "gone.bin", dir / "dangling");
  const std::uint64_t links =
      (outside / "big.bin").native().size() + (dir / "a").native().size() + (dir / "gone.bin").native().size();
  EXPECT_EQ(w::folder_size(dir), 150u + links);
  fs::remove_all(dir);
  fs::remove_all(outside);
}

// An entry that cannot be read is left out and the walk goes on with the rest.
// A folder whose path is longer than the system takes cannot be opened, by
// anyone (permission bits do not stop the superuser, this does): every
// sub-folder here holds one file and one such folder.
TEST(SettingsRules, FolderSizeSkipsWhatCannotBeReadAndGoesOn) {
  const fs::path base = fs::temp_directory_path() / ("vantrel-cache-unreadable-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::path root = base;
  while (root.native().size() < 3850) root /= std::string(200, 'p');
  fs::create_directories(root);
  std::vector<std::pair<int, std::string>> too_long;  // (folder, name), to remove by hand
  const auto make_unreadable = [&](const fs::path& in) {
    const int fd = ::open(in.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const std::string name(250, 'u');
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    too_long.emplace_back(fd, name);
    std::error_code ec;
    EXPECT_FALSE(fs::is_directory(in / name, ec));  // too long a path to reach
    EXPECT_EQ(ec, std::errc::filename_too_long);
  };
  std::ofstream(root / "top.bin") << std::string(7, 't');
  make_unreadable(root);
  for (int i = 0; i < 5; ++i) {
    const fs::path sub = root / ("s" + std::to_string(i));
    fs::create_directory(sub);
    std::ofstream(sub / "f.bin") << std::string(100, 'f');
    make_unreadable(sub);
  }
  EXPECT_EQ(w::folder_size(root), 507u);
  for (const auto& [fd, name] : too_long) {
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    ::close(fd);
  }
  fs::remove_all(base);
}

TEST(SettingsRules, KeyOverPlainHttp) {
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
  EXPECT_EQ(w::redacted("aaaa", "aa"), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
}

TEST(SettingsRules, RevealTarget) {
  const fs::path dir = fs::temp_directory_path() / ("vantrel-reveal-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "config.toml";
  EXPECT_EQ(w::config_reveal_target(file), dir);
  std::ofstream(file) << "x = 1\n";
  EXPECT_EQ(w::config_reveal_target(file), file);
  EXPECT_EQ(w::config_reveal_target("config.toml"), fs::path("config.toml"));
  fs::remove_all(dir);
}
