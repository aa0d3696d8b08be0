#include "vantrel_settings/settings.hpp"

#include "file_io.hpp"
#include "paths.hpp"
#include "text.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_settings/document.hpp"

#include <fmt/format.h>

#include <limits>

namespace vantrel_settings {

namespace fs = std::filesystem;
using vantrel_common::Err;
using vantrel_common::Result;

namespace {

constexpr const char* kTarget = "vantrel_settings";
constexpr std::uint64_t kMinAutosaveSecs = 5;

std::string path_text(const fs::path& p) { return p.string(); }

// A folder path as settings text; what the text cannot represent becomes U+FFFD.
std::string folder_text(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return text::to_valid_utf8(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
}

fs::path folder_from_text(const std::string& s) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

// TOML integers are signed 64-bit; larger values are stored as the largest one.
std::int64_t stored_integer(std::uint64_t v) {
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(v > max ? max : v);
}

// The file parsed, or an empty document when there is no file yet.
Result<Document, std::string> read_document(const fs::path& path) {
  auto contents = file_io::read_file(path);
  if (!contents) return Err{fmt::format("could not read {}: {}", path_text(path), contents.error())};
  if (!contents->has_value()) return Document();
  std::string text = std::move(**contents);
  if (!text::is_valid_utf8(text)) {
    return Err{fmt::format("could not read {}: {}", path_text(path),
                           "stream did not contain valid UTF-8")};
  }
  auto doc = Document::parse(std::move(text));
  if (!doc) return Err{fmt::format("could not parse {}: {}", path_text(path), doc.error())};
  return std::move(doc).value();
}

Settings settings_from(const Document& doc) {
  Settings s;
  if (auto v = doc.get_string("ai", "base_url")) s.base_url = *v;
  if (auto v = doc.get_string("ai", "model")) s.model = *v;
  if (auto v = doc.get_string("ai", "api_key")) s.api_key = *v;
  if (auto v = doc.get_string("ai", "api_key_env")) s.api_key_env = *v;
  if (auto v = doc.get_string("appearance", "theme")) {
    s.theme = theme_from_text(*v).value_or(ThemeChoice::DarkBlue);
  }
  if (auto v = doc.get_bool("general", "autosave_enabled")) s.autosave_enabled = *v;
  if (auto v = doc.get_integer("general", "autosave_interval_secs")) {
    s.autosave_interval_secs =
        *v < static_cast<std::int64_t>(kMinAutosaveSecs) ? kMinAutosaveSecs
                                                         : static_cast<std::uint64_t>(*v);
  }
  if (auto v = doc.get_integer("cache", "budget_mb")) {
    s.cache_budget_mb = *v < 0 ? 0 : static_cast<std::uint64_t>(*v);
  }
  if (auto v = doc.get_string("cache", "dir"); v && !text::is_blank(*v)) {
    s.cache_dir = folder_from_text(*v);
  }
  return s;
}

void set_optional_string(Table& table, std::string_view key, const std::optional<std::string>& v) {
  if (v) {
    set_string(table, key, *v);
  } else {
    remove_key(table, key);
  }
}

}  // namespace

std::string_view theme_text(ThemeChoice theme) {
  switch (theme) {
    case ThemeChoice::Default: return "default";
    case ThemeChoice::Ember: return "ember";
    case ThemeChoice::DarkBlue: break;
  }
  return "dark-blue";
}

std::optional<ThemeChoice> theme_from_text(std::string_view text) {
  if (text == "default") return ThemeChoice::Default;
  if (text == "ember") return ThemeChoice::Ember;
  if (text == "dark-blue" || text == "dark_blue") return ThemeChoice::DarkBlue;
  return std::nullopt;
}

bool Settings::ai_configured() const { return !text::is_blank(base_url) && !text::is_blank(model); }

fs::path config_path_for(const std::optional<fs::path>& home) {
  if (!home || home->empty()) return {};
  return *home / ".vantrel" / "config.toml";
}

fs::path config_path() { return config_path_for(file_io::home_folder()); }

std::size_t remove_stale_temporaries(const fs::path& path) {
  if (path.empty()) return 0;
  return file_io::remove_stale_temporaries(path);
}

Result<Settings, std::string> load(const fs::path& path) {
  if (path.empty()) return Settings{};
  auto doc = read_document(path);
  if (!doc) return Err{doc.error()};
  return settings_from(*doc);
}

Result<void, std::string> save(const fs::path& path, const Settings& settings) {
  if (path.empty()) {
    return Err{std::string("could not save the settings: the home folder could not be determined")};
  }
  auto read = read_document(path);
  if (!read) return Err{read.error()};
  Document& doc = *read;

  Table ai = ensure_table(doc, "ai");
  set_string(ai, "base_url", settings.base_url);
  set_string(ai, "model", settings.model);
  set_optional_string(ai, "api_key", settings.api_key);
  set_optional_string(ai, "api_key_env", settings.api_key_env);

  Table appearance = ensure_table(doc, "appearance");
  set_string(appearance, "theme", theme_text(settings.theme));

  Table general = ensure_table(doc, "general");
  set_bool(general, "autosave_enabled", settings.autosave_enabled);
  set_integer(general, "autosave_interval_secs", stored_integer(settings.autosave_interval_secs));

  std::optional<std::string> dir;
  if (settings.cache_dir) dir = folder_text(*settings.cache_dir);
  Table cache = ensure_table(doc, "cache");
  set_integer(cache, "budget_mb", stored_integer(settings.cache_budget_mb));
  set_optional_string(cache, "dir", dir);

  if (doc.fault()) return Err{fmt::format("could not write {}: {}", path_text(path), *doc.fault())};

  if (path.has_parent_path()) {
    const fs::path folder = path.parent_path();
    if (auto made = file_io::create_private_folders(folder); !made) {
      return Err{fmt::format("could not create {}: {}", path_text(folder), made.error())};
    }
  }
  if (auto written = file_io::write_atomically(path, doc.text()); !written) {
    return Err{fmt::format("could not write {}: {}", path_text(path), written.error())};
  }
  VLOG_DEBUG(kTarget, "settings saved", {"path", path_text(path)});
  return {};
}

}  // namespace vantrel_settings
