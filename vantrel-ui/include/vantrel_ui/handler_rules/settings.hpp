#pragma once
// The settings dialog's values and the settings file, each way; the cache
// size text; and the guards that keep the assistant's API key out of logs and
// off unencrypted connections.
//
// Threads: pure functions, except folder_size, which reads the file system and
// runs on the measuring thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel_settings/settings.hpp"

namespace vantrel_ui::handler_rules {

// What the dialog shows (SettingsState and Theme.theme).
struct SettingsDialogValues {
  std::string base_url;
  std::string model;
  std::string api_key;      // empty: none
  std::string api_key_env;  // empty: none
  bool autosave_enabled = true;
  std::int32_t autosave_interval = 30;  // seconds
  float cache_limit_gb = 50.0f;         // units of 1024 MB
  std::int32_t theme = 2;
  bool operator==(const SettingsDialogValues&) const = default;
};

// The dialog's values from the file. An interval beyond the int range shows
// as the largest int rather than its low 32 bits.
SettingsDialogValues dialog_values(const vantrel_settings::Settings& settings);

// The file's settings with the dialog's values written over them: texts
// trimmed (an empty key or key variable is absent), the interval at least 5,
// the cache limit at least 0 (not a number: 0) in MB, the theme by index (0
// Default, 1 Ember, anything else DarkBlue). The cache folder is kept.
vantrel_settings::Settings settings_from_dialog(vantrel_settings::Settings from_file,
                                                const SettingsDialogValues& dialog);

// The settings fields whose values the user changed from `before` to
// `after`, compared as a save would store them (so " m " against "m", or an
// interval of 3 against 5, is no change).
vantrel_settings::FieldSet changed_fields(const SettingsDialogValues& before, const SettingsDialogValues& after);

// What the dialog shows after a save of `changed`: those fields as the user
// left them, every other one as the file now holds it.
SettingsDialogValues dialog_after_save(const SettingsDialogValues& shown, const vantrel_settings::Settings& saved,
                                       const vantrel_settings::FieldSet& changed);

// What the user is told about the lines of the settings file at `path` that
// could not be read (what they set keeps its default); empty for none.
std::string unread_notice(const std::filesystem::path& path, const std::vector<vantrel_settings::UnreadLine>& unread);

// White space removed at both ends.
std::string trimmed(std::string_view text);

// "512 B", "3 KB", "40 MB", "1.5 GB".
std::string cache_size_text(std::uint64_t bytes);

// The sizes of every file below `folder`, sub-folders included; a symbolic
// link counts its own size, never what it points to. An entry or a folder
// that cannot be read counts 0 and the walk goes on with the rest.
std::uint64_t folder_size(const std::filesystem::path& folder);

// The host the key would travel to unencrypted: the address is plain http and
// names a host other than this machine. Empty otherwise.
std::optional<std::string> cleartext_key_host(std::string_view base_url);

// `text` with every occurrence of `secret` replaced by a mask, for messages
// that may quote what was read or sent.
std::string redacted(std::string text, std::string_view secret);

// What the file browser shows for the settings file: the file when it exists,
// else its folder (the path itself when it has none).
std::filesystem::path config_reveal_target(const std::filesystem::path& config);

}  // namespace vantrel_ui::handler_rules
