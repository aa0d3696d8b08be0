#pragma once
// Two lookup tables that turn the UI's keys into model values: animatable
// parameter names of the keyframe callbacks, and the generator keys of the
// library's drop. Exact, case-sensitive matches. Pure; any thread.

#include <vantrel_models/generator.hpp>
#include <vantrel_models/param.hpp>

#include <optional>
#include <string_view>
#include <utility>

namespace vantrel_ui::properties {

// "position" and "anchor" carry (value, second); "scale", "rotation",
// "opacity" and "volume" carry value only. Anything else (also "speed"): none.
std::optional<std::pair<vantrel_models::ClipParam, vantrel_models::ParamValue>> param_code(std::string_view name,
                                                                                          float value, float second);

// "text", "solid", "rect" and "ellipse": the library's default generators.
std::optional<vantrel_models::Generator> generator_for_key(std::string_view key);

}  // namespace vantrel_ui::properties
