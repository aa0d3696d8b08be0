/*
 * Turns what the text style controls give, such as slider positions, drags, steps and typed
 * numbers, into values inside fixed limits, and turns stored values back into what is shown. The
 * functions keep no state. Font sizes all end in one clamp, while the spacing and section fields
 * return nothing for a number that is not finite, so the caller can leave the old value alone.
 */
#include "vantrel_ui/text_style/text_style.hpp"

#include "vantrel_ui/numbers/numbers.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel_ui::text_style {

// std::clamp would let NaN through, so it is caught first.
double clamp_font_size(double value) {
  if (std::isnan(value)) return kFontSizeMin;
  return std::clamp(value, kFontSizeMin, kFontSizeMax);
}

// The old size is clamped before the step, so a size far out of range moves from the nearest
// limit. A direction of 0 counts as up.
double step_font_size(double size, int direction) {
  return clamp_font_size(clamp_font_size(size) + (direction < 0 ? -1.0 : 1.0));
}

double font_size_at(double x, double width) {
  if (!(width > 0.0) || !std::isfinite(x)) return kFontSizeMin;
  return clamp_font_size(kFontSizeMin + x * kFontSizeSpan / width);
}

// The thumb takes up part of the track, so a drag is measured against the width that is left. If
// no width is left, the size stays as it was.
double font_size_dragged(double start, double dx, double width) {
  const double travel = width - kThumbSize;
  const double moved = travel > 0.0 && std::isfinite(dx) ? dx * kFontSizeSpan / travel : 0.0;
  return clamp_font_size(clamp_font_size(start) + moved);
}

double font_size_thumb_x(double size, double width) {
  const double travel = std::max(width - kThumbSize, 0.0);
  return (clamp_font_size(size) - kFontSizeMin) / kFontSizeSpan * travel;
}

std::optional<double> typed_font_size(std::string_view text) {
  return numbers::parse_clamped(text, kFontSizeMin, kFontSizeMax);
}

// Choosing the option that is already on switches back to 0.
int toggled_case(int current, int option) { return current == option ? 0 : option; }

std::optional<float> letter_spacing_from_field(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return static_cast<float>(std::clamp(value, kLetterSpacingMin, kLetterSpacingMax));
}

std::optional<float> line_spacing_from_field(double percent) {
  if (!std::isfinite(percent)) return std::nullopt;
  return static_cast<float>(std::clamp(percent, kLineSpacingMinPercent, kLineSpacingMaxPercent) / 100.0);
}

namespace {
// Indexed by SectionValue.
constexpr std::array<SectionSlider, kSectionValueCount> kSliders{{
    {"stroke_width", "Thickness", "", 0, 40, 6, false},
    {"background_opacity", "Opacity", "%", 0, 100, 100, true},
    {"background_radius", "Rounded", "%", 0, 100, 0, true},
    {"shadow_opacity", "Opacity", "%", 0, 100, 90, true},
    {"shadow_blur", "Blur", "%", 0, 100, 15, true},
    {"shadow_distance", "Distance", "", 0, 50, 5, false},
}};

constexpr PresetPalette kPresets{{
    {0xFFFFFFFF, 0xFFE0E0E0, 0xFFB0B0B0, 0xFF808080, 0xFF505050, 0xFF303030, 0xFF1A1A1A, 0xFF000000},
    {0xFFFF3B3B, 0xFFFF7A3B, 0xFFFFB03B, 0xFFFFE23B, 0xFFB6FF3B, 0xFF3BFF6E, 0xFF3BFFD6, 0xFF3BB0FF},
    {0xFF3B6EFF, 0xFF6E3BFF, 0xFFB03BFF, 0xFFFF3BD6, 0xFFFF3B8A, 0xFF8B6D4B, 0xFF4B6D8B, 0xFFF5F5F5},
}};
}  // namespace

const SectionSlider& section_slider(SectionValue which) { return kSliders[static_cast<std::size_t>(which)]; }

// The position in the table is the enum value, so the order of the rows must match SectionValue.
std::optional<SectionValue> section_value_named(std::string_view field) {
  for (std::size_t i = 0; i < kSliders.size(); ++i) {
    if (kSliders[i].field == field) return static_cast<SectionValue>(i);
  }
  return std::nullopt;
}

double shown_section_value(SectionValue which, double stored) {
  return section_slider(which).percent ? stored * 100.0 : stored;
}

// The clamp works in shown units and the division comes after it: an opacity typed as 150 becomes
// 100 and is stored as 1.0.
std::optional<float> stored_section_value(SectionValue which, double shown) {
  if (!std::isfinite(shown)) return std::nullopt;
  const SectionSlider& s = section_slider(which);
  const double v = std::clamp(shown, s.minimum, s.maximum);
  return static_cast<float>(s.percent ? v / 100.0 : v);
}

const PresetPalette& preset_colours() { return kPresets; }

}  // namespace vantrel_ui::text_style
