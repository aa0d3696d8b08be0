/*
 * Builds the colours, lengths and font styles for three themes from two constant tables and
 * publishes them through a property map. palette_for picks one column for the whole palette, and
 * Theme copies the result into the map at construction and on each real palette change. Since the
 * map object stays the same, bindings to its fields remain valid across a switch.
 */
#include "vantrel_ui/globals/theme.hpp"

#include <cmath>

namespace vantrel_ui {

namespace {

// Each call returns a complete style, so "italic" is present even though no style here sets it to
// true.
QVariantMap font_style(int size, int weight) {
  return {{"size", size}, {"weight", weight}, {"italic", false}};
}

// fromRgba keeps the top byte as alpha, which the translucent rows need: 0x45329285 has alpha
// 0x45, or 69 of 255. Building a QColor directly from the number would make it opaque.
QColor argb(quint32 value) { return QColor::fromRgba(value); }

// One row per field: the Graphite, Ember and Dark blue values.
struct ColourRow {
  const char* name;
  // The position is the column chosen in palette_for, so the order must stay the same in both
  // tables.
  quint32 values[3];
};

struct LengthRow {
  const char* name;
  double values[3];
};

// Give each row all three values. The language fills a missing one with zero, which here means a
// fully transparent colour and no compile error.
constexpr ColourRow kColours[] = {
    {"accent", {0xFF00A3FF, 0xFFFF5E3D, 0xFF5B8DEF}},
    {"accent_alt", {0xFF2BEFD6, 0xFFFFC878, 0xFFE6B422}},
    {"on_accent", {0xFF0A0A0A, 0xFF221405, 0xFF0D0F14}},
    {"highlight", {0xFF00E5C7, 0xFFFFB454, 0xFFD4A017}},
    {"scrollbar_thumb", {0xE6636363, 0xE66B5F53, 0xE65C6578}},
    // Rest, hover, pressed grow brighter in that order.
    {"scrollbar_thumb_hover", {0xFF7A7A7A, 0xFF837567, 0xFF748099}},
    {"scrollbar_thumb_pressed", {0xFF9A9A9A, 0xFFA08E7C, 0xFF9AA3B5}},
    {"scrollbar_track", {0x992C2C2E, 0x99322A23, 0x992A3142}},
    {"backdrop_top", {0xFF141414, 0xFF191512, 0xFF1C2230}},
    {"backdrop_bottom", {0xFF141414, 0xFF191512, 0xFF12161F}},
    {"danger", {0xFFFF6B6B, 0xFFFF7A6B, 0xFFFF6B6B}},
    {"surface", {0xFF141414, 0xFF191512, 0xFF12161F}},
    {"surface_raised", {0xFF1F1F1F, 0xFF2A221C, 0xFF151A26}},
    {"accent_tint", {0x45329285, 0x45FFB454, 0x45D4A017}},
    {"overlay_strong", {0x44FFFFFF, 0x44F4EDE3, 0x44EEF0F4}},
    {"border_strong", {0xFF3A3A3A, 0xFF3D342C, 0xFF2A3142}},
    {"overlay_faint", {0x10FFFFFF, 0x10F4EDE3, 0x10EEF0F4}},
    {"overlay_light", {0x1CFFFFFF, 0x1CF4EDE3, 0x1CEEF0F4}},
    {"highlight_tint", {0x2400E5C7, 0x24FFB454, 0xFF12161F}},
    {"surface_alt", {0xFF262626, 0xFF241E19, 0xFF1A2030}},
    {"border", {0xFF303030, 0xFF2E2620, 0xFF222A3A}},
    {"panel", {0xFF141414, 0xFF191512, 0xFF12161F}},
    {"background", {0xFF000000, 0xFF0B0908, 0xFF080B12}},
    {"panel_alt", {0xFF161616, 0xFF1E1915, 0xFF12161F}},
    {"text_muted", {0xFF737373, 0xFF7C7164, 0xFF5C6578}},
    {"text_primary", {0xFFFFFFFF, 0xFFF4EDE3, 0xFFEEF0F4}},
    {"text_secondary", {0xFFA3A3A3, 0xFFB0A395, 0xFF9AA3B5}},
    {"control", {0xFF292929, 0xFF272019, 0xFF161C28}},
    {"control_hover", {0xFF373737, 0xFF3A3128, 0xFF252D3D}},
};

// These names share one map with the colours and font styles. A name used twice would silently
// replace the earlier entry, as lengths are inserted last.
constexpr LengthRow kLengths[] = {
    {"radius_large", {8, 10, 8}},
    {"radius_medium", {6, 7, 6}},
    {"radius_small", {3, 4, 3}},
    {"radius_panel", {6, 7, 6}},
    {"side_panel_max_width", {800, 800, 800}},
    {"timeline_max_height", {800, 800, 800}},
    {"side_panel_min_width", {350, 350, 350}},
    {"timeline_min_height", {280, 280, 280}},
    {"panel_gap", {5, 5, 5}},
    {"bar_height", {40, 40, 40}},
    {"spacing_large", {16, 16, 16}},
    {"spacing_medium", {10, 10, 10}},
    {"spacing_none", {0, 0, 0}},
    {"spacing_small", {8, 8, 8}},
    {"padding_dialog", {24, 24, 24}},
    {"spacing_tiny", {4, 4, 4}},
    {"spacing_huge", {30, 30, 30}},
    {"border_width", {1, 1, 1}},
    {"border_width_thick", {2, 2, 2}},
    {"scrollbar_width", {10, 10, 10}},
    {"scrollbar_inset", {2, 2, 2}},
    {"scrollbar_min_thumb", {24, 24, 24}},
    {"scrollbar_radius", {1, 1, 1}},
    {"track_height", {60, 60, 60}},
    // The timeline draws clips 55 high in 68-px lanes (60 + 8).
    {"clip_height", {55, 55, 55}},
    {"lane_gap", {8, 8, 8}},
    {"clip_radius", {4, 4, 4}},
};

}  // namespace

// The index is a double, so it is matched with a small tolerance: 0.0000001 still selects column
// 0. Anything else, such as 7, -1 or NaN, falls to column 2, so the tables are never read out of
// range.
QVariantMap Theme::palette_for(double index) {
  int column = 2;
  if (std::fabs(index) < 1e-6) {
    column = 0;
  } else if (std::fabs(index - 1.0) < 1e-6) {
    column = 1;
  }
  QVariantMap palette{
      {"font_family", QString()},
      {"mono_font_family", QStringLiteral("monospace")},
      {"text_body", font_style(13, 400)},
      {"text_small", font_style(11, 400)},
      {"text_title", font_style(15, 600)},
      {"text_strong", font_style(13, 600)},
      {"text_label", font_style(12, 500)},
  };
  for (const ColourRow& row : kColours) palette.insert(row.name, argb(row.values[column]));
  for (const LengthRow& row : kLengths) palette.insert(row.name, row.values[column]);
  return palette;
}

namespace {
// Overwrites or adds keys but removes none. That is enough because palette_for yields the same set
// of names for every index.
void fill(QQmlPropertyMap& fields, const QVariantMap& palette) {
  for (auto it = palette.constBegin(); it != palette.constEnd(); ++it) fields.insert(it.key(), *it);
}
}  // namespace

// Members are initialised in the order the class declares them, so theme_ must be declared before
// palette_, which is computed from it.
Theme::Theme(UiGlobals* g) : GlobalBase(g), palette_(palette_for(theme_)), fields_(new QQmlPropertyMap(this)) {
  fill(*fields_, palette_);
}

void Theme::set_theme(int index) {
  if (index == theme_) return;
  const QVariantMap next = palette_for(index);
  theme_ = index;
  // Emitted before the palette is replaced, so a slot run directly from this signal still reads
  // the old fields; code that needs the new ones must listen to palette_changed.
  emit theme_changed();
  // Different indices can give the same palette: going from 2 to 5 changes the theme number but
  // not one value, so only theme_changed is sent.
  if (next != palette_) {
    palette_ = next;
    fill(*fields_, palette_);
    emit palette_changed();
  }
}

}  // namespace vantrel_ui
