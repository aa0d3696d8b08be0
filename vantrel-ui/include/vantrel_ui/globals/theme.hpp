#pragma once
// The palette every control reads.

#include "vantrel_ui/globals/base.hpp"

#include <QQmlPropertyMap>

namespace vantrel_ui {

// The palette record is a QVariantMap: colours as QColor, lengths as numbers,
// font styles as {size, weight, italic}. The markup reads its fields through
// `palette`, one object that holds them and follows the theme.
class Theme : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(Theme)
  Q_PROPERTY(int theme READ theme WRITE set_theme NOTIFY theme_changed)
  // The markup reads the palette's fields one at a time, in thousands of
  // bindings: it gets them from an object that holds them, not as a record
  // converted whole for every field read.
  Q_PROPERTY(QObject* palette READ palette_fields NOTIFY palette_changed)
 public:
  int theme() const { return theme_; }
  void set_theme(int index);
  const QVariantMap& palette() const { return palette_; }
  QObject* palette_fields() const { return fields_; }
  // The palette for an index: 0 Graphite, 1 Ember, anything else Dark blue.
  static QVariantMap palette_for(double index);
 signals:
  void theme_changed();
  void palette_changed();

 private:
  int theme_ = 2;
  QVariantMap palette_;
  QQmlPropertyMap* fields_;
};

}  // namespace vantrel_ui
