#include "vantrel_settings/settings.hpp"

#include "file_io.hpp"
#include "paths.hpp"
#include "text.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_settings/document.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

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

// How much of a file a read must take: all of it, or whatever lines can be read.
enum class Lines { All, Readable };

struct ReadDocument {
  Document doc;
  bool exists = false;
};

// Whether the text is UTF-16 written without a byte-order mark (as some
// editors and scripts save it): a NUL on every other byte, the high half of
// each character of the Latin letters a settings file is written in, before
// (big-endian) or after (little-endian) its low half. UTF-8 text holds no NUL
// at all, so a NUL in half the pairs of bytes, all on one side, cannot be
// one. A character outside Latin-1 brings no NUL, and one whose low half is
// zero brings one on the other side: a few of those are allowed. Comments in
// another script can outnumber the settings' own characters; the settings'
// lines still end in a newline paired with a NUL on the same side, which a
// stray NUL in UTF-8 text does not bring several times over.
bool unmarked_utf16(std::string_view text) {
  std::size_t pairs = text.size() / 2, even = 0, odd = 0, lines_le = 0, lines_be = 0;
  if (pairs == 0) return false;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    even += text[i] == '\0';
    odd += text[i + 1] == '\0';
    lines_le += text[i] == '\n' && text[i + 1] == '\0';
    lines_be += text[i] == '\0' && text[i + 1] == '\n';
  }
  const std::size_t most = std::max(even, odd), fewer = std::min(even, odd);
  if (most == 0 || fewer * 8 > most) return false;
  if (most * 2 >= pairs) return true;
  constexpr std::size_t kFewestNuls = 8, kFewestLines = 2;
  return most >= kFewestNuls && (odd >= even ? lines_le : lines_be) >= kFewestLines;
}

// The encoding a byte-order mark other than UTF-8's names (as an editor
// saving "Unicode" writes it), or that the text is written in without one,
// or nothing. No line of such a text reads as UTF-8, and text written beside
// them would be in another encoding than the rest of the file.
std::optional<std::string_view> other_encoding(std::string_view text) {
  using namespace std::string_view_literals;
  if (text.starts_with("\xFF\xFE\0\0"sv) || text.starts_with("\0\0\xFE\xFF"sv)) return "UTF-32";
  if (text.starts_with("\xFF\xFE"sv) || text.starts_with("\xFE\xFF"sv)) return "UTF-16";
  if (unmarked_utf16(text)) return "UTF-16";
  return std::nullopt;
}

// The file parsed, or an empty document when there is no file yet.
Result<ReadDocument, std::string> read_document(const fs::path& path, Lines lines = Lines::All) {
  auto contents = file_io::read_file(path);
  if (!contents) return Err{fmt::format("could not read {}: {}", path_text(path), contents.error())};
  if (!contents->has_value()) return ReadDocument{Document(), false};
  std::string text = std::move(**contents);
  if (const auto encoding = other_encoding(text)) {
    return Err{fmt::format("could not read {}: it is saved as {} text, and settings are read from UTF-8 only "
                           "(save it as UTF-8)",
                           path_text(path), *encoding)};
  }
  // Taking what can be read, the parser names the lines that are not UTF-8.
  if (lines == Lines::All && !text::is_valid_utf8(text)) {
    return Err{fmt::format("could not read {}: {}", path_text(path),
                           "stream did not contain valid UTF-8")};
  }
  auto doc = lines == Lines::All ? Document::parse(std::move(text)) : Document::parse_readable(std::move(text));
  if (!doc) return Err{fmt::format("could not parse {}: {}", path_text(path), doc.error())};
  return ReadDocument{std::move(doc).value(), true};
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

// Keys of the settings' tables that hold a value the reading cannot take (of
// another type than theirs, or a theme by no known name): what they set
// keeps its default, as for a line that cannot be read, and the user is to
// be told the same way.
std::vector<UnreadLine> unusable_values(const Document& doc) {
  enum class Kind { Text, Boolean, Integer };
  struct Key {
    std::string_view table, key;
    Kind kind;
  };
  static constexpr Key kKeys[] = {
      {"ai", "base_url", Kind::Text},          {"ai", "model", Kind::Text},
      {"ai", "api_key", Kind::Text},           {"ai", "api_key_env", Kind::Text},
      {"appearance", "theme", Kind::Text},     {"general", "autosave_enabled", Kind::Boolean},
      {"general", "autosave_interval_secs", Kind::Integer}, {"cache", "budget_mb", Kind::Integer},
      {"cache", "dir", Kind::Text},
  };
  std::vector<UnreadLine> out;
  for (const Key& k : kKeys) {
    const auto line = doc.line_of(k.table, k.key);
    if (!line) continue;
    switch (k.kind) {
      case Kind::Text:
        if (!doc.get_string(k.table, k.key)) out.push_back({*line, fmt::format("{} is not text in quotes", k.key)});
        break;
      case Kind::Boolean:
        if (!doc.get_bool(k.table, k.key)) out.push_back({*line, fmt::format("{} is not true or false", k.key)});
        break;
      case Kind::Integer:
        if (!doc.get_integer(k.table, k.key)) out.push_back({*line, fmt::format("{} is not a whole number", k.key)});
        break;
    }
  }
  if (auto theme = doc.get_string("appearance", "theme"); theme && !theme_from_text(*theme)) {
    out.push_back({doc.line_of("appearance", "theme").value_or(0),
                   fmt::format("the theme \"{}\" is none of \"default\", \"ember\" and \"dark-blue\"", *theme)});
  }
  return out;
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
  auto read = read_document(path);
  if (!read) return Err{read.error()};
  return settings_from(read->doc);
}

Result<Reading, std::string> read(const fs::path& path) {
  if (path.empty()) return Reading{};
  auto read = read_document(path, Lines::Readable);
  if (!read) return Err{read.error()};
  std::vector<UnreadLine> unread = read->doc.unread();
  for (UnreadLine& u : unusable_values(read->doc)) unread.push_back(std::move(u));
  std::stable_sort(unread.begin(), unread.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  return Reading{settings_from(read->doc), std::move(unread), read->exists};
}

std::string unread_text(const fs::path& path, const std::vector<UnreadLine>& unread) {
  std::string out;
  for (std::size_t i = 0; i < unread.size(); ++i) {
    if (i > 0) out += i + 1 == unread.size() ? " and " : ", ";
    out += i == 0 ? fmt::format("line {} of {} ({})", unread[i].line, path_text(path), unread[i].reason)
                  : fmt::format("line {} ({})", unread[i].line, unread[i].reason);
  }
  return out;
}

FieldSet differing_fields(const Settings& a, const Settings& b) {
  FieldSet d;
  auto mark = [&](Field f, bool differs) { d.set(static_cast<std::size_t>(f), differs); };
  mark(Field::BaseUrl, a.base_url != b.base_url);
  mark(Field::Model, a.model != b.model);
  mark(Field::ApiKey, a.api_key != b.api_key);
  mark(Field::ApiKeyEnv, a.api_key_env != b.api_key_env);
  mark(Field::Theme, a.theme != b.theme);
  mark(Field::AutosaveEnabled, a.autosave_enabled != b.autosave_enabled);
  mark(Field::AutosaveInterval, a.autosave_interval_secs != b.autosave_interval_secs);
  mark(Field::CacheBudget, a.cache_budget_mb != b.cache_budget_mb);
  mark(Field::CacheDir, a.cache_dir != b.cache_dir);
  return d;
}

Settings with_fields(Settings into, const Settings& from, const FieldSet& fields) {
  auto take = [&](Field f, auto& to, const auto& value) {
    if (has_field(fields, f)) to = value;
  };
  take(Field::BaseUrl, into.base_url, from.base_url);
  take(Field::Model, into.model, from.model);
  take(Field::ApiKey, into.api_key, from.api_key);
  take(Field::ApiKeyEnv, into.api_key_env, from.api_key_env);
  take(Field::Theme, into.theme, from.theme);
  take(Field::AutosaveEnabled, into.autosave_enabled, from.autosave_enabled);
  take(Field::AutosaveInterval, into.autosave_interval_secs, from.autosave_interval_secs);
  take(Field::CacheBudget, into.cache_budget_mb, from.cache_budget_mb);
  take(Field::CacheDir, into.cache_dir, from.cache_dir);
  return into;
}

namespace {

// The fields as they are to be stored; each table is ensured only when one
// of its fields is written, in the order ai, appearance, general, cache.
void write_fields(Document& doc, const Settings& settings, const FieldSet& fields) {
  auto any = [&](std::initializer_list<Field> of) { return (field_set(of) & fields).any(); };
  if (any({Field::BaseUrl, Field::Model, Field::ApiKey, Field::ApiKeyEnv})) {
    Table ai = ensure_table(doc, "ai");
    if (has_field(fields, Field::BaseUrl)) set_string(ai, "base_url", settings.base_url);
    if (has_field(fields, Field::Model)) set_string(ai, "model", settings.model);
    if (has_field(fields, Field::ApiKey)) set_optional_string(ai, "api_key", settings.api_key);
    if (has_field(fields, Field::ApiKeyEnv)) set_optional_string(ai, "api_key_env", settings.api_key_env);
  }
  if (any({Field::Theme})) {
    Table appearance = ensure_table(doc, "appearance");
    set_string(appearance, "theme", theme_text(settings.theme));
  }
  if (any({Field::AutosaveEnabled, Field::AutosaveInterval})) {
    Table general = ensure_table(doc, "general");
    if (has_field(fields, Field::AutosaveEnabled)) set_bool(general, "autosave_enabled", settings.autosave_enabled);
    if (has_field(fields, Field::AutosaveInterval)) {
      set_integer(general, "autosave_interval_secs", stored_integer(settings.autosave_interval_secs));
    }
  }
  if (any({Field::CacheBudget, Field::CacheDir})) {
    Table cache = ensure_table(doc, "cache");
    if (has_field(fields, Field::CacheBudget)) {
      set_integer(cache, "budget_mb", stored_integer(settings.cache_budget_mb));
    }
    if (has_field(fields, Field::CacheDir)) {
      std::optional<std::string> dir;
      if (settings.cache_dir) dir = folder_text(*settings.cache_dir);
      set_optional_string(cache, "dir", dir);
    }
  }
}

// Why the written text would not read the fields back as stored, with no
// line more left unread; nothing when it does. Lines that could not be read
// stay in the file, and one of them (a string left open above) may take in
// what was written below it.
std::optional<std::string> check_read_back(const Document& written, const Settings& settings,
                                           const FieldSet& fields) {
  auto again = Document::parse_readable(written.text());
  bool reads_back = again && again->unread().size() == written.unread().size();
  if (reads_back) {
    Document expected;
    write_fields(expected, settings, fields);
    reads_back = !(differing_fields(settings_from(expected), settings_from(*again)) & fields).any();
  }
  if (reads_back) return std::nullopt;
  return fmt::format("the change would not read back past line {}, which could not be read; mend that line first",
                     written.unread().front().line);
}

Result<void, std::string> save_with(const fs::path& path, const Settings& settings, FieldSet fields, Lines lines) {
  if (path.empty()) {
    return Err{std::string("could not save the settings: the home folder could not be determined")};
  }
  auto read = read_document(path, lines);
  if (!read) return Err{read.error()};
  Document& doc = read->doc;
  if (!read->exists) fields = all_fields();
  write_fields(doc, settings, fields);

  if (doc.fault()) return Err{fmt::format("could not write {}: {}", path_text(path), *doc.fault())};
  if (!doc.unread().empty()) {
    if (auto error = check_read_back(doc, settings, fields)) {
      return Err{fmt::format("could not write {}: {}", path_text(path), *error)};
    }
  }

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

}  // namespace

Result<void, std::string> save(const fs::path& path, const Settings& settings) {
  return save_with(path, settings, all_fields(), Lines::All);
}

Result<void, std::string> save_fields(const fs::path& path, const Settings& settings, const FieldSet& fields) {
  return save_with(path, settings, fields, Lines::Readable);
}

}  // namespace vantrel_settings
