/*
 * Models one piece of generated content as a tagged value: the active alternative of a Generator's
 * variant says which kind it is and carries that kind's data. A Generator is built from an
 * alternative, queried with is() or get_if(), and edited in place through the non-const get_if().
 * A Text alternative brings a whole TextStyle, and the other kinds carry at most a colour, a form
 * and a size.
 */
#pragma once
// Content the system renders itself: styled text, solid colours, shapes and the
// data-less sticker, effect, filter and adjustment generators.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vantrel_models {

// Red, green, blue, alpha.
using Rgba = std::array<uint8_t, 4>;

enum class Shape : uint8_t { Rectangle, Ellipse };
enum class TextCase : uint8_t { Normal, Upper, Lower, Title };
enum class TextAlignH : uint8_t { Left, Center, Right };
enum class TextAlignV : uint8_t { Top, Middle, Bottom };

// The text after the case transformation, with full Unicode case mapping
// (ß becomes SS, a word-final capital sigma becomes ς).
std::string text_case_apply(TextCase text_case, std::string_view text);

struct TextStroke {
  Rgba rgba{};
  float width = 0.0f;
  bool operator==(const TextStroke&) const = default;
};

struct TextBackground {
  Rgba rgba{};
  float radius = 0.0f;
  bool operator==(const TextBackground&) const = default;
};

struct TextShadow {
  Rgba rgba{};
  float blur = 0.0f;
  float distance = 0.0f;
  bool operator==(const TextShadow&) const = default;
};

struct TextStyle {
  std::string font;
  float size = 0.0f;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  TextCase case_ = TextCase::Normal;  // "case" is a keyword
  Rgba fill{};
  float letter_spacing = 0.0f;
  float line_spacing = 0.0f;
  TextAlignH align_h = TextAlignH::Left;
  TextAlignV align_v = TextAlignV::Top;
  bool wrap = false;
  // Empty means absent, which compares unequal to a stroke that is present with width 0.
  std::optional<TextStroke> stroke;
  std::optional<TextBackground> background;
  std::optional<TextShadow> shadow;

  bool operator==(const TextStyle&) const = default;
};

struct Generator {
  struct Text {
    std::string content;
    TextStyle style;
    bool operator==(const Text&) const = default;
  };
  struct SolidColor {
    Rgba rgba{};
    bool operator==(const SolidColor&) const = default;
  };
  // Inside Generator this name hides the enum Shape, so the field below needs the fully qualified
  // enum name.
  struct Shape {
    ::vantrel_models::Shape shape = ::vantrel_models::Shape::Rectangle;
    Rgba rgba{};
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const Shape&) const = default;
  };
  struct Sticker {
    bool operator==(const Sticker&) const = default;
  };
  struct Effect {
    bool operator==(const Effect&) const = default;
  };
  struct Filter {
    bool operator==(const Filter&) const = default;
  };
  struct Adjustment {
    bool operator==(const Adjustment&) const = default;
  };

  using Variant = std::variant<Text, SolidColor, Shape, Sticker, Effect, Filter, Adjustment>;
  Variant value;

  // Holds the first alternative, a Text with empty content and size 0; reordering Variant would
  // change this default.
  Generator() = default;
  // Implicit, so a Generator::SolidColor can be passed where a Generator is expected. The second
  // condition leaves copies and moves to the implicit constructors.
  template <class V>
    requires std::is_constructible_v<Variant, V&&> && (!std::is_same_v<std::remove_cvref_t<V>, Generator>)
  Generator(V&& v) : value(std::forward<V>(v)) {}

  template <class V>
  bool is() const noexcept { return std::holds_alternative<V>(value); }
  template <class V>
  const V* get_if() const noexcept { return std::get_if<V>(&value); }
  // The pointer is null for another kind and dangles once `value` switches to a different
  // alternative.
  template <class V>
  V* get_if() noexcept { return std::get_if<V>(&value); }

  // The active kind is compared first, so a Sticker and a Filter differ although neither holds
  // data.
  bool operator==(const Generator&) const = default;
};

}  // namespace vantrel_models
