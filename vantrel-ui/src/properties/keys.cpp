/*
 * Turns text names into model values: a property name with one or two numbers becomes a clip
 * parameter and its value, and a generator key becomes a generator filled with starting settings.
 * Both lookups compare exactly, case included, and keep no state. A name outside the lists gives
 * nullopt, so callers have to check the result.
 */
#include "vantrel_ui/properties/keys.hpp"

namespace vantrel_ui::properties {

namespace vm = vantrel_models;

// `second` is used for position and anchor alone and ignored for the scalar names. Values pass
// through unclamped.
std::optional<std::pair<vm::ClipParam, vm::ParamValue>> param_code(std::string_view name, float value, float second) {
  if (name == "position") return std::pair{vm::ClipParam::position(), vm::ParamValue(vm::Vec2{value, second})};
  if (name == "anchor") return std::pair{vm::ClipParam::anchor_point(), vm::ParamValue(vm::Vec2{value, second})};
  if (name == "scale") return std::pair{vm::ClipParam::scale(), vm::ParamValue(value)};
  if (name == "rotation") return std::pair{vm::ClipParam::rotation(), vm::ParamValue(value)};
  if (name == "opacity") return std::pair{vm::ClipParam::opacity(), vm::ParamValue(value)};
  if (name == "volume") return std::pair{vm::ClipParam::volume(), vm::ParamValue(value)};
  return std::nullopt;
}

std::optional<vm::Generator> generator_for_key(std::string_view key) {
  const vm::Rgba white{255, 255, 255, 255};
  if (key == "text") {
    vm::Generator::Text text;
    text.content = "Title";
    text.style.size = 90.0f;
    text.style.fill = white;
    text.style.letter_spacing = 0.0f;
    text.style.line_spacing = 1.2f;
    text.style.wrap = true;
    text.style.align_h = vm::TextAlignH::Center;
    text.style.align_v = vm::TextAlignV::Middle;
    text.style.case_ = vm::TextCase::Normal;
    return vm::Generator{text};
  }
  if (key == "solid") return vm::Generator{vm::Generator::SolidColor{vm::Rgba{30, 30, 30, 255}}};
  // Both keys share the same white 200 by 200 settings and differ in the shape kind.
  if (key == "rect" || key == "ellipse") {
    vm::Generator::Shape shape;
    shape.shape = key == "rect" ? vm::Shape::Rectangle : vm::Shape::Ellipse;
    shape.rgba = white;
    shape.width = 200.0f;
    shape.height = 200.0f;
    return vm::Generator{shape};
  }
  return std::nullopt;
}

}  // namespace vantrel_ui::properties
