#pragma once
// What the assistant and export handlers send: the editor context of a prompt
// and the settings of an export job, from the values the UI holds.
//
// Threads: pure functions; the handlers call them on the UI thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantrel_ai/agent.hpp"

namespace vantrel_ui::handler_rules {

// A clip id as the UI carries it: decimal, an optional leading "+", at least
// one digit, nothing else, no overflow.
std::optional<std::uint64_t> parse_id(std::string_view text);

// The editor context of a prompt. Ids that do not parse are left out; ticks
// become seconds at the project's rate (0 when the numerator is not positive);
// a negative in or out point is absent.
vantrel_ai::agent::EditorView editor_view(const std::vector<std::string>& selected_ids, std::int32_t playhead,
                                          std::int32_t in_point, std::int32_t out_point, std::int32_t rate_num,
                                          std::int32_t rate_den);

struct ExportSettings {
  std::filesystem::path path;
  std::optional<std::uint32_t> target_height;  // the short side; absent: the canvas size
  std::optional<std::uint32_t> frame_rate;     // absent: the timeline's rate
  std::uint8_t quality = 23;                   // constant rate factor 0..51
  bool operator==(const ExportSettings&) const = default;
};

// The export dialog's choices: a height or rate of 0 (or below) keeps the
// project's; the quality is clamped to 0..51.
ExportSettings export_settings(const std::string& destination, std::int32_t height, std::int32_t frame_rate,
                               std::int32_t quality);

// The width and height an export at the dialog's resolution choice writes, from
// the canvas as the project record gives it (its aspect index, 0 auto to 5
// 21:9, and size).
std::pair<std::uint32_t, std::uint32_t> export_size(std::int32_t aspect, double canvas_width, double canvas_height,
                                                    std::int32_t resolution);

}  // namespace vantrel_ui::handler_rules
