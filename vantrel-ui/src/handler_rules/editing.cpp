/*
 * Translates the names, numbers and rows used by the interface into the model's own types. The
 * functions are free of shared state: each builds its result from its arguments. An unknown track
 * flag, generator, parameter or speed preset gives an empty optional, so callers can refuse it,
 * while unknown easing, case and alignment codes fall back to a default. bezier_at and
 * keyframe_easing work as a pair, the first finding the curve that the second keeps.
 */
#include "vantrel_ui/handler_rules/editing.hpp"

#include <algorithm>
#include <cmath>

#include "vantrel_models/clip.hpp"

namespace vantrel_ui::handler_rules {

namespace vm = vantrel_models;

// The match is exact and case-sensitive, so "Muted" gives nothing. Code 0 is a valid answer; test
// the optional itself, not its value.
std::optional<std::uint8_t> track_flag_code(std::string_view name) {
  if (name == "enabled") return 0;
  if (name == "muted") return 1;
  if (name == "locked") return 2;
  if (name == "duck-source") return 3;
  return std::nullopt;
}

std::optional<vm::Generator> generator_for_key(std::string_view key) {
  if (key == "text") {
    vm::Generator::Text text;
    text.content = "Title";
    text.style.size = 90.0f;
    text.style.fill = {255, 255, 255, 255};
    text.style.line_spacing = 1.2f;
    text.style.wrap = true;
    text.style.align_h = vm::TextAlignH::Center;
    text.style.align_v = vm::TextAlignV::Middle;
    return vm::Generator{text};
  }
  if (key == "solid") return vm::Generator{vm::Generator::SolidColor{{0x1E, 0x1E, 0x1E, 255}}};
  if (key == "rect") return vm::Generator{vm::Generator::Shape{vm::Shape::Rectangle, {255, 255, 255, 255}, 200, 200}};
  if (key == "ellipse") return vm::Generator{vm::Generator::Shape{vm::Shape::Ellipse, {255, 255, 255, 255}, 200, 200}};
  return std::nullopt;
}

vm::CropRect crop_from_edges(double left, double top, double right, double bottom) {
  return vm::CropRect::from_edges(left, top, right, bottom, 0.01);
}

// second_value counts only for position and anchor, which are pairs; for the other names it is
// ignored.
std::optional<std::pair<vm::ClipParam, vm::ParamValue>> param_code(std::string_view name, float value,
                                                                    float second_value) {
  if (name == "position") return std::pair{vm::ClipParam::position(), vm::ParamValue{vm::Vec2{value, second_value}}};
  if (name == "anchor") return std::pair{vm::ClipParam::anchor_point(), vm::ParamValue{vm::Vec2{value, second_value}}};
  if (name == "scale") return std::pair{vm::ClipParam::scale(), vm::ParamValue{value}};
  if (name == "rotation") return std::pair{vm::ClipParam::rotation(), vm::ParamValue{value}};
  if (name == "opacity") return std::pair{vm::ClipParam::opacity(), vm::ParamValue{value}};
  if (name == "volume") return std::pair{vm::ClipParam::volume(), vm::ParamValue{value}};
  return std::nullopt;
}

vm::Easing keyframe_easing(std::int32_t index, const std::optional<std::array<float, 4>>& existing_bezier) {
  switch (index) {
    case 1: return vm::Easing::ease_in();
    case 2: return vm::Easing::ease_out();
    case 3: return vm::Easing::ease_in_out();
    case 4: {
      // Choosing the custom curve keeps the key's existing control points. With none given, all
      // four become zero.
      const std::array<float, 4> p = existing_bezier.value_or(std::array<float, 4>{});
      return vm::Easing::bezier(p[0], p[1], p[2], p[3]);
    }
    default: return vm::Easing::linear();
  }
}

std::optional<std::array<float, 4>> bezier_at(const std::vector<projection::KeyframeRow>& keys, std::int64_t tick) {
  for (const auto& k : keys) {
    // The 4 here must stay equal to the bezier case in keyframe_easing. A key at the right tick
    // with another easing is passed over, so its x1 to y2 values are not taken for a curve.
    if (k.tick == tick && k.easing == 4) return std::array<float, 4>{k.x1, k.y1, k.x2, k.y2};
  }
  return std::nullopt;
}

std::uint8_t alpha_of(float opacity) {
  // Must come first: clamp lets NaN through, and converting NaN to an integer is undefined.
  if (std::isnan(opacity)) return 0;
  // Clamping before scaling keeps the value within a byte: 0.5 gives 127.5 and rounds to 128,
  // while 1.7 gives 255.
  const float v = std::round(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

vm::TextStyle text_style_from(const projection::TextStyleRow& r) {
  vm::TextStyle s;
  s.font = r.font;
  s.size = r.size;
  s.bold = r.bold;
  s.italic = r.italic;
  s.underline = r.underline;
  s.wrap = r.wrap;
  switch (r.text_case) {
    case 1: s.case_ = vm::TextCase::Upper; break;
    case 2: s.case_ = vm::TextCase::Lower; break;
    case 3: s.case_ = vm::TextCase::Title; break;
    default: s.case_ = vm::TextCase::Normal; break;
  }
  s.fill = r.fill;
  s.letter_spacing = r.letter_spacing;
  s.line_spacing = r.line_spacing;
  // Codes 0 and 2 are the two ends; any other value, not just 1, means centre. The vertical line
  // below works the same way.
  s.align_h = r.align_h == 0 ? vm::TextAlignH::Left : r.align_h == 2 ? vm::TextAlignH::Right : vm::TextAlignH::Center;
  s.align_v = r.align_v == 0 ? vm::TextAlignV::Top : r.align_v == 2 ? vm::TextAlignV::Bottom : vm::TextAlignV::Middle;
  // When a switch is off, the style's optional part is left as constructed, and the row's leftover
  // colour and width are not copied.
  if (r.stroke_on) s.stroke = vm::TextStroke{r.stroke_color, r.stroke_width};
  if (r.background_on) {
    const auto& c = r.background_color;
    // Alpha comes from the separate opacity field, so the colour's own fourth value is ignored.
    // The shadow below does the same.
    s.background = vm::TextBackground{{c[0], c[1], c[2], alpha_of(r.background_opacity)}, r.background_radius};
  }
  if (r.shadow_on) {
    const auto& c = r.shadow_color;
    s.shadow = vm::TextShadow{{c[0], c[1], c[2], alpha_of(r.shadow_opacity)}, r.shadow_blur, r.shadow_distance};
  }
  return s;
}

// The two optionals mean different things. An empty outer one says the preset is unknown; a filled
// outer one with an empty inner one says the preset is valid and has no curve. Checking only for a
// curve would confuse the two.
std::optional<std::optional<vm::ScalarParam>> speed_preset_curve(std::string_view preset) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!preset.empty() && space(preset.front())) preset.remove_prefix(1);
  while (!preset.empty() && space(preset.back())) preset.remove_suffix(1);
  // Tested after trimming, so a string of blanks counts as no curve, and " normal " does too.
  if (preset.empty() || preset == "none" || preset == "normal") return std::optional<vm::ScalarParam>{};
  if (auto curve = vm::speed_curve_preset(preset)) return std::optional<vm::ScalarParam>{std::move(*curve)};
  return std::nullopt;
}

std::optional<std::uint32_t> effect_index(std::int32_t index) {
  // Without this test the cast would turn -1 into 4294967295.
  if (index < 0) return std::nullopt;
  return static_cast<std::uint32_t>(index);
}

}  // namespace vantrel_ui::handler_rules
