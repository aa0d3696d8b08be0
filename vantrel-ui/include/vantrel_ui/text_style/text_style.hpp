#pragma once
// The text inspector's arithmetic: font size ranges and slider mapping, the
// case and spacing rules, the slider rows of the stroke, background and
// shadow sections, and the preset colours of the colour popups. Values typed
// or dragged by the user are checked here before they reach a style: a result
// is always finite and inside the control's range, or there is none and the
// control reverts. Pure; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel_ui::text_style {

// ---- Font size: a slider over 8..240 and a number box.
inline constexpr double kFontSizeMin = 8.0;
inline constexpr double kFontSizeMax = 240.0;
inline constexpr double kFontSizeSpan = kFontSizeMax - kFontSizeMin;  // 232
inline constexpr double kThumbSize = 14.0;

// `value` limited to [8, 240]; a NaN gives the minimum.
double clamp_font_size(double value);
// One step (d = -1 or +1) from `size`, limited to [8, 240].
double step_font_size(double size, int direction);
// A press at `x` on a slider `width` wide: the full width maps to 8..240.
double font_size_at(double x, double width);
// A drag by `dx` from the size at the press: the thumb's travel (width - 14)
// maps to the 232 units; no travel leaves the size where it was.
double font_size_dragged(double start, double dx, double width);
// Left edge of the 14-wide thumb on a slider `width` wide.
double font_size_thumb_x(double size, double width);
// A size typed in the number box: a plain finite number limited to [8, 240],
// or nothing (the box then shows the clip's size again).
std::optional<double> typed_font_size(std::string_view text);

// ---- Case options: 0 as typed, 1 upper, 2 lower, 3 title. Clicking the
// option in effect goes back to 0; any other option replaces it.
int toggled_case(int current, int option);

// ---- Spacing fields. Character spacing is shown as stored; line spacing is
// shown as a percentage (1.2 shows 120). Nothing when `value` is not finite.
inline constexpr double kLetterSpacingMin = -100.0, kLetterSpacingMax = 500.0;
inline constexpr double kLineSpacingMinPercent = 10.0, kLineSpacingMaxPercent = 1000.0;
std::optional<float> letter_spacing_from_field(double value);
std::optional<float> line_spacing_from_field(double percent);

// ---- Slider rows of the stroke, background and shadow sections.
enum class SectionValue : std::uint8_t {
  StrokeWidth,
  BackgroundOpacity,
  BackgroundRadius,
  ShadowOpacity,
  ShadowBlur,
  ShadowDistance,
};
inline constexpr int kSectionValueCount = 6;

struct SectionSlider {
  std::string_view field;  // field of the text style record
  std::string_view label;
  std::string_view suffix;  // "%" for fractions shown as percentages
  double minimum, maximum, default_value;
  bool percent;  // stored as 0..1, shown as 0..100
};
const SectionSlider& section_slider(SectionValue which);
std::optional<SectionValue> section_value_named(std::string_view field);
// What the slider shows for the stored value.
double shown_section_value(SectionValue which, double stored);
// What a settled slider value stores: limited to the slider's range (a typed
// 55 for a 0..40 thickness stores 40), fractions divided by 100; nothing when
// the value is not finite.
std::optional<float> stored_section_value(SectionValue which, double shown);

// ---- Preset colours of every colour popup of the text inspector, three rows
// of eight opaque colours, as 0xAARRGGBB.
inline constexpr int kPresetRows = 3, kPresetColumns = 8;
using PresetPalette = std::array<std::array<std::uint32_t, kPresetColumns>, kPresetRows>;
const PresetPalette& preset_colours();

}  // namespace vantrel_ui::text_style
