#pragma once
// The palette every control reads.

#include "vantrel_ui/globals/base.hpp"

namespace vantrel_ui {

// The palette record is a QVariantMap: colours as QColor, lengths as numbers,
// font styles as {size, weight, italic}.
class Theme : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(Theme)
  Q_PROPERTY(int theme READ theme WRITE set_theme NOTIFY theme_changed)
  Q_PROPERTY(QVariantMap palette READ palette NOTIFY palette_changed)
 public:
  int theme() const { return theme_; }
  void set_theme(int index);
  const QVariantMap& palette() const { return palette_; }
  // The palette for an index: 0 Graphite, 1 Ember, anything else Dark blue.
  static QVariantMap palette_for(double index);
 signals:
  void theme_changed();
  void palette_changed();

 private:
  int theme_ = 2;
  QVariantMap palette_;
};

}  // namespace vantrel_ui
