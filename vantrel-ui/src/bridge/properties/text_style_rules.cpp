/*
 * Gives the markup the text style rules as callable methods, converting between Qt types and those
 * of the text_style functions, which do the calculating. Section fields arrive as names and are
 * looked up first by section_of. An optional result without a value becomes an invalid QVariant,
 * which QML sees as undefined.
 */
#include "vantrel_ui/bridge/properties/text_style_rules.hpp"

#include "../handlers/convert.hpp"
#include "vantrel_ui/text_style/text_style.hpp"

#include <QColor>

namespace vantrel_ui {
namespace ts = text_style;

namespace {
std::optional<ts::SectionValue> section_of(const QString& field) {
  return ts::section_value_named(field.toStdString());
}
// A colour as the markup hands it: a colour value or its text.
QColor colour_value(const QVariant& v) {
  // Text that names no colour gives an invalid QColor, which same_colour checks for.
  if (v.metaType().id() == QMetaType::QString) return QColor(v.toString());
  return v.value<QColor>();
}
QVariant optional_number(std::optional<float> v) { return v ? QVariant(static_cast<double>(*v)) : QVariant(); }
}  // namespace

double TextStyleRules::font_size_min() const { return ts::kFontSizeMin; }
double TextStyleRules::font_size_max() const { return ts::kFontSizeMax; }

QVariantList TextStyleRules::preset_colours() const {
  QVariantList rows;
  for (const auto& row : ts::preset_colours()) {
    QVariantList colours;
    // fromRgba keeps the alpha in the top byte; the QColor constructor taking a QRgb would ignore
    // it.
    for (std::uint32_t c : row) colours.append(QColor::fromRgba(c));
    // Wrapped in a QVariant so the row stays a nested list; appending the bare list would add its
    // colours one by one.
    rows.append(QVariant(colours));
  }
  return rows;
}

double TextStyleRules::clamp_font_size(double value) const { return ts::clamp_font_size(value); }
double TextStyleRules::step_font_size(double size, int direction) const {
  return ts::step_font_size(size, direction);
}
double TextStyleRules::font_size_at(double x, double width) const { return ts::font_size_at(x, width); }
double TextStyleRules::font_size_dragged(double start, double dx, double width) const {
  return ts::font_size_dragged(start, dx, width);
}
double TextStyleRules::font_size_thumb_x(double size, double width) const {
  return ts::font_size_thumb_x(size, width);
}

QVariant TextStyleRules::typed_font_size(const QString& text) const {
  const auto v = ts::typed_font_size(text.toStdString());
  return v ? QVariant(*v) : QVariant();
}

int TextStyleRules::toggled_case(int current, int option) const { return ts::toggled_case(current, option); }

QVariant TextStyleRules::letter_spacing_from_field(double value) const {
  return optional_number(ts::letter_spacing_from_field(value));
}
QVariant TextStyleRules::line_spacing_from_field(double percent) const {
  return optional_number(ts::line_spacing_from_field(percent));
}

// An unknown field gives an empty map, so callers must check before reading a key.
QVariantMap TextStyleRules::section_slider(const QString& field) const {
  const auto which = section_of(field);
  if (!which) return {};
  const ts::SectionSlider& s = ts::section_slider(*which);
  // The text is passed with its length, so it need not end in a null character.
  return {{"label", QString::fromUtf8(s.label.data(), static_cast<qsizetype>(s.label.size()))},
          {"suffix", QString::fromUtf8(s.suffix.data(), static_cast<qsizetype>(s.suffix.size()))},
          {"minimum", s.minimum},
          {"maximum", s.maximum},
          {"default_value", s.default_value},
          {"percent", s.percent}};
}

// For an unknown field the stored number comes back unchanged, whereas stored_section_value
// answers with no value.
double TextStyleRules::shown_section_value(const QString& field, double stored) const {
  const auto which = section_of(field);
  return which ? ts::shown_section_value(*which, stored) : stored;
}

QVariant TextStyleRules::stored_section_value(const QString& field, double shown) const {
  const auto which = section_of(field);
  return which ? optional_number(ts::stored_section_value(*which, shown)) : QVariant();
}

bool TextStyleRules::same_colour(const QVariant& a, const QVariant& b) const {
  const QColor ca = colour_value(a), cb = colour_value(b);
  // An invalid colour equals nothing, not even another invalid one.
  if (!ca.isValid() || !cb.isValid()) return false;
  // Compares 8-bit channels with alpha, so the text "#ff0000" matches an opaque red colour value.
  return ca.rgba() == cb.rgba();
}

// Both sides go through the same conversion, so the resulting styles are compared, not the
// variants.
bool TextStyleRules::same_style(const QVariant& a, const QVariant& b) const {
  return handlers::convert::style_of(a) == handlers::convert::style_of(b);
}

}  // namespace vantrel_ui
