#pragma once
// handler_rules: the Qt-free rules the callback handlers (bridge/handlers)
// apply, one header per concern (editing, properties, session files,
// settings), each checked by table tests without a UI.
//
// How the editor's gestures become the values of editing commands: the rules
// the UI-side handlers apply before they send, kept apart from the UI toolkit so
// they can be checked on their own.
//
// Threads: pure functions; the handlers call them on the UI thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "vantrel_models/generator.hpp"
#include "vantrel_models/param.hpp"
#include "vantrel_ui/projection/session_rows.hpp"

namespace vantrel_ui::handler_rules {

// Track flag names as the track headers send them: "enabled" 0, "muted" 1,
// "locked" 2, "duck-source" 3 (exact, case-sensitive); any other name has none.
std::optional<std::uint8_t> track_flag_code(std::string_view name);

// Default content of a library generator key ("text", "solid", "rect", "ellipse").
std::optional<vantrel_models::Generator> generator_for_key(std::string_view key);

// The kept region from the fractions cut off each side, as the inspector sets
// them: a width or height below 0.01 (or not a number) becomes 0.01
// (`CropRect::from_edges`).
vantrel_models::CropRect crop_from_edges(double left, double top, double right, double bottom);

// An animatable parameter by the inspector's name ("position", "anchor",
// "scale", "rotation", "opacity", "volume"; exact, case-sensitive) with its value.
std::optional<std::pair<vantrel_models::ClipParam, vantrel_models::ParamValue>> param_code(std::string_view name,
                                                                                            float value,
                                                                                            float second_value);

// The easing of a keyframe's segment from the inspector's index: 0 linear, 1
// in, 2 out, 3 in-out, 4 bezier, anything else linear. The inspector has no
// control points to give, so a bezier keyframe that already exists keeps its
// own (`existing_bezier`); a new one starts from zeros.
vantrel_models::Easing keyframe_easing(std::int32_t index,
                                       const std::optional<std::array<float, 4>>& existing_bezier);

// The control points (x1, y1, x2, y2) of a bezier keyframe row at `tick`, if
// the list holds one.
std::optional<std::array<float, 4>> bezier_at(const std::vector<projection::KeyframeRow>& keys, std::int64_t tick);

// An opacity fraction as an alpha byte: clamped to 0..1, times 255, rounded
// half away from zero; not a number gives 0.
std::uint8_t alpha_of(float opacity);

// The project model's text style from the text inspector's record.
vantrel_models::TextStyle text_style_from(const projection::TextStyleRow& record);

// The speed ramp a preset id asks for, white space trimmed: "", "none" and
// "normal" remove the ramp (an empty curve); "ramp_up", "ramp_down",
// "montage", "hero" and "bullet" are the built-in ramps; any other id is
// unknown (nullopt).
std::optional<std::optional<vantrel_models::ScalarParam>> speed_preset_curve(std::string_view preset);

// The effect index a command may carry: a negative index names no effect.
std::optional<std::uint32_t> effect_index(std::int32_t index);

}  // namespace vantrel_ui::handler_rules
