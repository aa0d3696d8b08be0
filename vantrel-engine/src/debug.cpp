/*
 * Renders generators and text styles as single-line text in the layout of Rust's derived debug
 * output. The generator overload of debug_string visits the variant and lands in the debug
 * overload for its kind; the one for text calls back into the style overload of debug_string.
 * Small helpers turn floats, colours, enums and optionals into the pieces. Nothing is kept between
 * calls.
 */
#include <vantrel_engine/debug.hpp>

#include <fmt/format.h>

#include <vantrel_models/error.hpp>
#include <vantrel_models/schema.hpp>

namespace vantrel_engine {
namespace {

namespace vm = vantrel_models;

// A float as Rust-style debug output shows it: 48.0, 0.5, NaN, inf.
std::string f32(float v) {
  std::string s = vm::format_f32(v);
  // A whole number such as "48" has none of these characters and becomes "48.0", while "0.5"
  // stays. The e and E spare exponents, and the n and N spare "inf" and "NaN", which a suffix
  // would spoil.
  if (s.find_first_of(".eEnN") == std::string::npos) s += ".0";
  return s;
}

std::string rgba(const vm::Rgba& c) { return fmt::format("[{}, {}, {}, {}]", c[0], c[1], c[2], c[3]); }

const char* name(vm::TextCase c) {
  switch (c) {
    case vm::TextCase::Normal: return "Normal";
    case vm::TextCase::Upper: return "Upper";
    case vm::TextCase::Lower: return "Lower";
    case vm::TextCase::Title: return "Title";
  }
  // Reached only by a value outside the named cases. Without a default label, compilers can warn
  // when a new enumerator is not handled above.
  return "?";
}
const char* name(vm::TextAlignH a) {
  switch (a) {
    case vm::TextAlignH::Left: return "Left";
    case vm::TextAlignH::Center: return "Center";
    case vm::TextAlignH::Right: return "Right";
  }
  return "?";
}
const char* name(vm::TextAlignV a) {
  switch (a) {
    case vm::TextAlignV::Top: return "Top";
    case vm::TextAlignV::Middle: return "Middle";
    case vm::TextAlignV::Bottom: return "Bottom";
  }
  return "?";
}
// Anything but Ellipse reads as "Rectangle", with no "?" fallback as in the switches.
const char* name(vm::Shape s) { return s == vm::Shape::Ellipse ? "Ellipse" : "Rectangle"; }
const char* name(bool b) { return b ? "true" : "false"; }

// render runs only when a value is present, so it may take its argument as given.
template <class T, class F>
std::string optional(const std::optional<T>& v, F render) {
  return v ? "Some(" + render(*v) + ")" : std::string("None");
}

std::string debug(const vm::Generator::Text& t) {
  return "Text { content: " + vm::quoted_string(t.content) + ", style: " + debug_string(t.style) + " }";
}
std::string debug(const vm::Generator::SolidColor& s) { return "SolidColor { rgba: " + rgba(s.rgba) + " }"; }
std::string debug(const vm::Generator::Shape& s) {
  return fmt::format("Shape {{ shape: {}, rgba: {}, width: {}, height: {} }}", name(s.shape), rgba(s.rgba),
                     f32(s.width), f32(s.height));
}
// These four kinds print their bare name, so two generators of one kind look alike here.
std::string debug(const vm::Generator::Sticker&) { return "Sticker"; }
std::string debug(const vm::Generator::Effect&) { return "Effect"; }
std::string debug(const vm::Generator::Filter&) { return "Filter"; }
std::string debug(const vm::Generator::Adjustment&) { return "Adjustment"; }

}  // namespace

std::string debug_string(const vm::TextStyle& s) {
  const std::string stroke = optional(s.stroke, [](const vm::TextStroke& v) {
    return "TextStroke { rgba: " + rgba(v.rgba) + ", width: " + f32(v.width) + " }";
  });
  const std::string background = optional(s.background, [](const vm::TextBackground& v) {
    return "TextBackground { rgba: " + rgba(v.rgba) + ", radius: " + f32(v.radius) + " }";
  });
  const std::string shadow = optional(s.shadow, [](const vm::TextShadow& v) {
    return "TextShadow { rgba: " + rgba(v.rgba) + ", blur: " + f32(v.blur) + ", distance: " + f32(v.distance) + " }";
  });
  // Arguments fill the placeholders by position, and most are strings, so a swapped pair would
  // still compile. Doubled braces print as single ones.
  return fmt::format(
      "TextStyle {{ font: {}, size: {}, bold: {}, italic: {}, underline: {}, case: {}, fill: {}, "
      "letter_spacing: {}, line_spacing: {}, align_h: {}, align_v: {}, wrap: {}, stroke: {}, background: {}, "
      "shadow: {} }}",
      vm::quoted_string(s.font), f32(s.size), name(s.bold), name(s.italic), name(s.underline), name(s.case_),
      rgba(s.fill), f32(s.letter_spacing), f32(s.line_spacing), name(s.align_h), name(s.align_v), name(s.wrap),
      stroke, background, shadow);
}

std::string debug_string(const vm::Generator& generator) {
  // A new alternative in the variant needs its own debug overload, or this call does not compile.
  return std::visit([](const auto& g) { return debug(g); }, generator.value);
}

}  // namespace vantrel_engine
