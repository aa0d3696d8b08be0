#pragma once

#include <filesystem>
#include <optional>

namespace vantrel_settings {

// The settings file under the given home folder; empty without one.
std::filesystem::path config_path_for(const std::optional<std::filesystem::path>& home);

}  // namespace vantrel_settings
