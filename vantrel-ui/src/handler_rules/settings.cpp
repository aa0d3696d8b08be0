/*
 * Carries settings between their stored form and the values the dialog edits, with helpers for
 * notices, cache size and the handling of keys. dialog_values and settings_from_dialog are the two
 * directions. changed_fields sends two dialog states through the second and compares the results,
 * and dialog_after_save takes such a set to decide which typed values survive a reload. The
 * functions keep no state of their own; folder_size and config_reveal_target also look at the
 * disk.
 */
#include "vantrel_ui/handler_rules/settings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "vantrel_common/files.hpp"

namespace vantrel_ui::handler_rules {

namespace vs = vantrel_settings;

std::string trimmed(std::string_view text) {
  // The cast matters: isspace is undefined for a negative char, which bytes above 127 can be.
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

SettingsDialogValues dialog_values(const vs::Settings& s) {
  SettingsDialogValues v;
  v.base_url = s.base_url;
  v.model = s.model;
  v.api_key = s.api_key.value_or(std::string());
  v.api_key_env = s.api_key_env.value_or(std::string());
  v.autosave_enabled = s.autosave_enabled;
  // Limited before the cast, as a larger stored interval would not fit the dialog's signed number.
  v.autosave_interval = static_cast<std::int32_t>(
      std::min<std::uint64_t>(s.autosave_interval_secs, std::numeric_limits<std::int32_t>::max()));
  // The factor is 1/1024, so 1536 MB shows as 1.5; settings_from_dialog multiplies by 1024 to get
  // back.
  v.cache_limit_gb = static_cast<float>(s.cache_budget_mb) * 0.0009765625f;
  v.theme = static_cast<std::int32_t>(s.theme);
  return v;
}

// The settings passed in are the base: whatever the dialog has no value for comes out unchanged.
vs::Settings settings_from_dialog(vs::Settings s, const SettingsDialogValues& d) {
  auto optional_text = [](const std::string& text) -> std::optional<std::string> {
    std::string t = trimmed(text);
    // Blank text means unset, so a field holding only spaces is stored as no value rather than as
    // an empty one.
    if (t.empty()) return std::nullopt;
    return t;
  };
  s.base_url = trimmed(d.base_url);
  s.model = trimmed(d.model);
  s.api_key = optional_text(d.api_key);
  s.api_key_env = optional_text(d.api_key_env);
  // Any number other than 0 and 1, negative ones included, ends as DarkBlue.
  s.theme = d.theme == 0 ? vs::ThemeChoice::Default : d.theme == 1 ? vs::ThemeChoice::Ember : vs::ThemeChoice::DarkBlue;
  s.autosave_enabled = d.autosave_enabled;
  // Raised to at least 5 while still signed; a negative number cast first would become a huge
  // interval.
  s.autosave_interval_secs = static_cast<std::uint64_t>(std::max<std::int32_t>(d.autosave_interval, 5));
  // NaN is caught first because std::max would hand it on, and casting it to an integer is
  // undefined.
  const double gb = std::isnan(d.cache_limit_gb) ? 0.0 : std::max(static_cast<double>(d.cache_limit_gb), 0.0);
  const double mb = std::round(gb * 1024.0);
  constexpr double kMax = 18446744073709551615.0;
  // As a double, kMax rounds up to 2^64, one more than the type holds, so reaching it must give
  // the maximum instead of a cast.
  s.cache_budget_mb = mb >= kMax ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(mb);
  return s;
}

// Both sides get the same clean-up over the same default base, so edits that store alike count as
// no change: an added space round the model name, or an interval going from 3 to 5.
vs::FieldSet changed_fields(const SettingsDialogValues& before, const SettingsDialogValues& after) {
  return vs::differing_fields(settings_from_dialog({}, before), settings_from_dialog({}, after));
}

SettingsDialogValues dialog_after_save(const SettingsDialogValues& shown, const vs::Settings& saved,
                                       const vs::FieldSet& changed) {
  SettingsDialogValues v = dialog_values(saved);
  // A field in the set keeps what the dialog shows, exactly as typed and untrimmed; the others
  // take the saved value.
  auto keep = [&](vs::Field f, auto& to, const auto& typed) {
    if (vs::has_field(changed, f)) to = typed;
  };
  keep(vs::Field::BaseUrl, v.base_url, shown.base_url);
  keep(vs::Field::Model, v.model, shown.model);
  keep(vs::Field::ApiKey, v.api_key, shown.api_key);
  keep(vs::Field::ApiKeyEnv, v.api_key_env, shown.api_key_env);
  keep(vs::Field::Theme, v.theme, shown.theme);
  keep(vs::Field::AutosaveEnabled, v.autosave_enabled, shown.autosave_enabled);
  keep(vs::Field::AutosaveInterval, v.autosave_interval, shown.autosave_interval);
  keep(vs::Field::CacheBudget, v.cache_limit_gb, shown.cache_limit_gb);
  return v;
}

std::string unread_notice(const std::filesystem::path& path, const std::vector<vs::UnreadLine>& unread) {
  if (unread.empty()) return {};
  const bool one = unread.size() == 1;
  return fmt::format("Some settings could not be read: {}. What {} keeps its default until {} mended; every other "
                     "setting was read.",
                     vs::unread_text(path, unread), one ? "that line sets" : "those lines set", one ? "it is" : "they are");
}

std::string cache_size_text(std::uint64_t bytes) {
  const double n = static_cast<double>(bytes);
  // The unit is chosen from the exact byte count, before rounding, so 1048575 bytes read "1024 KB"
  // and one byte more reads "1 MB".
  if (bytes < 1024) return fmt::format("{} B", bytes);
  if (bytes < 1048576) return fmt::format("{:.0f} KB", n / 1024.0);
  if (bytes < 1073741824) return fmt::format("{:.0f} MB", n / 1048576.0);
  return fmt::format("{:.1f} GB", n / 1073741824.0);
}

std::uint64_t folder_size(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  namespace files = vantrel_common::files;
  std::uint64_t total = 0;
  // Folders still to visit wait in this list instead of on the call stack, so deep nesting costs
  // no recursion.
  std::vector<fs::path> folders{folder};
  while (!folders.empty()) {
    const fs::path dir = std::move(folders.back());
    folders.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // A folder that cannot be listed counts nothing; its neighbours still count.
    if (ec) continue;
    // A failed increment turns the iterator into the end one, so the loop stops there and keeps
    // what it has counted.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      std::error_code entry_ec;
      const auto info = files::link_status(it->path(), entry_ec);
      if (!info) continue;
      // Only real folders are queued. A link has its own kind and is not entered, so one pointing
      // back up the tree cannot make the walk endless.
      if (info->kind == files::Kind::Directory) {
        folders.push_back(it->path());
      } else if (info->kind == files::Kind::Regular || info->kind == files::Kind::Link) {
        // A link takes the room of its own entry; what it points to is not ours.
        total += info->size;
      }
    }
  }
  return total;
}

std::optional<std::string> cleartext_key_host(std::string_view url) {
  std::string lower = trimmed(url);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  constexpr std::string_view kHttp = "http://";
  if (lower.rfind(kHttp, 0) != 0) return std::nullopt;
  std::string_view rest = std::string_view(lower).substr(kHttp.size());
  // The path is cut off before looking for '@', or one in the path or query would be taken for the
  // end of the user name.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  std::string host;
  if (!rest.empty() && rest.front() == '[') {
    // An IPv6 host holds colons itself, so it ends at the bracket and not at the first colon:
    // "[::1]:8080" gives "::1".
    host = std::string(rest.substr(1, rest.find(']') == std::string_view::npos ? rest.size() - 1 : rest.find(']') - 1));
  } else {
    host = std::string(rest.substr(0, rest.find(':')));
  }
  const bool loopback = host == "localhost" || host.ends_with(".localhost") || host == "::1" ||
                        host.rfind("127.", 0) == 0;
  if (loopback) return std::nullopt;
  return host;
}

std::string redacted(std::string text, std::string_view secret) {
  // An empty secret would match at every position and fill the text with masks.
  if (secret.empty()) return text;
  constexpr std::string_view kMask = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";  // ••••
  // The search resumes behind the mask just written; otherwise a secret contained in the mask
  // would be found again for ever.
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kMask.size())) {
    text.replace(at, secret.size(), kMask);
  }
  return text;
}

std::filesystem::path config_reveal_target(const std::filesystem::path& config) {
  std::error_code ec;
  if (std::filesystem::exists(config, ec)) return config;
  const auto parent = config.parent_path();
  // A config not written yet is shown by its folder; a bare file name has no parent and is
  // returned as it is.
  return parent.empty() ? config : parent;
}

}  // namespace vantrel_ui::handler_rules
