/*
 * Turns raw values from the UI into the types that the AI agent, the exporter and the compositor
 * take, limiting or dropping what is out of range. Nothing is kept between calls. editor_view
 * reads its ids through parse_id, and export_size borrows export_settings so that a requested
 * height follows one rule in both.
 */
#include "vantrel_ui/handler_rules/session_io.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vantrel_engine/composite.hpp"

namespace vantrel_ui::handler_rules {

std::optional<std::uint64_t> parse_id(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, as unsigned arithmetic would wrap silently. 18446744073709551615
    // still passes; the same number ending in 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

vantrel_ai::agent::EditorView editor_view(const std::vector<std::string>& selected_ids, std::int32_t playhead,
                                          std::int32_t in_point, std::int32_t out_point, std::int32_t rate_num,
                                          std::int32_t rate_den) {
  vantrel_ai::agent::EditorView view;
  for (const auto& id : selected_ids) {
    if (auto v = parse_id(id)) view.selected_clips.push_back(*v);
  }
  // Seconds per tick is the rate inverted: 30000/1001 puts tick 300 at 10.01 s. A rate of zero or
  // less puts every time at 0.
  const double tick_seconds = rate_num > 0 ? static_cast<double>(rate_den) / static_cast<double>(rate_num) : 0.0;
  view.playhead_seconds = playhead * tick_seconds;
  // A negative point means none is set, so the field stays as it was built; 0 is a real point.
  if (in_point >= 0) view.in_point_seconds = in_point * tick_seconds;
  if (out_point >= 0) view.out_point_seconds = out_point * tick_seconds;
  return view;
}

ExportSettings export_settings(const std::string& destination, std::int32_t height, std::int32_t frame_rate,
                               std::int32_t quality) {
  ExportSettings s;
  s.path = std::filesystem::path(destination);
  if (height > 0) s.target_height = static_cast<std::uint32_t>(height);
  if (frame_rate > 0) s.frame_rate = static_cast<std::uint32_t>(frame_rate);
  s.quality = static_cast<std::uint8_t>(std::clamp(quality, 0, 51));
  return s;
}

std::pair<std::uint32_t, std::uint32_t> export_size(std::int32_t aspect, double canvas_width, double canvas_height,
                                                    std::int32_t resolution) {
  const auto side = [](double v) {
    // NaN, infinities and sides below 1 become 0, and the cap keeps the cast within 32 bits.
    return std::isfinite(v) && v >= 1 ? static_cast<std::uint32_t>(std::min(std::round(v), 4294967294.0)) : 0u;
  };
  const auto shape = aspect >= 0 && aspect <= 5 ? static_cast<vantrel_models::CanvasAspect>(aspect)
                                                : vantrel_models::CanvasAspect::Auto;
  return vantrel_engine::composite::export_frame_size(shape, side(canvas_width), side(canvas_height),
                                                      export_settings({}, resolution, 0, 0).target_height);
}

}  // namespace vantrel_ui::handler_rules
