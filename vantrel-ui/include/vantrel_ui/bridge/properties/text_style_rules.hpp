#pragma once
// bridge/properties: the inspector's Qt items.
//
// The text inspector's rules for the markup: font size mapping and clamps,
// the case and spacing rules, the slider rows of the stroke, background and
// shadow sections, the preset colours and the equality of two text style
// records. Stateless; UI thread.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vantrel_ui {

class TextStyleRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(double font_size_min READ font_size_min CONSTANT)
  Q_PROPERTY(double font_size_max READ font_size_max CONSTANT)
  // Three rows of eight opaque colours.
  Q_PROPERTY(QVariantList preset_colours READ preset_colours CONSTANT)
 public:
  using QObject::QObject;
  double font_size_min() const;
  double font_size_max() const;
  QVariantList preset_colours() const;

  Q_INVOKABLE double clamp_font_size(double value) const;
  Q_INVOKABLE double step_font_size(double size, int direction) const;
  Q_INVOKABLE double font_size_at(double x, double width) const;
  Q_INVOKABLE double font_size_dragged(double start, double dx, double width) const;
  Q_INVOKABLE double font_size_thumb_x(double size, double width) const;
  // A typed size limited to the range, or undefined when the text is not a
  // plain finite number.
  Q_INVOKABLE QVariant typed_font_size(const QString& text) const;
  Q_INVOKABLE int toggled_case(int current, int option) const;
  // Undefined when the value is not finite.
  Q_INVOKABLE QVariant letter_spacing_from_field(double value) const;
  Q_INVOKABLE QVariant line_spacing_from_field(double percent) const;
  // {label, suffix, minimum, maximum, default_value, percent} of a section's
  // slider row, named by its style field ("stroke_width" ...); empty when the
  // field has no slider row.
  Q_INVOKABLE QVariantMap section_slider(const QString& field) const;
  Q_INVOKABLE double shown_section_value(const QString& field, double stored) const;
  // The value to store, or undefined (not finite, or no such row).
  Q_INVOKABLE QVariant stored_section_value(const QString& field, double shown) const;
  // Two colours are one only when all four channels agree.
  Q_INVOKABLE bool same_colour(const QVariant& a, const QVariant& b) const;
  // Two style records are equal when every field is; a NaN is never equal.
  Q_INVOKABLE bool same_style(const QVariant& a, const QVariant& b) const;
};

}  // namespace vantrel_ui
