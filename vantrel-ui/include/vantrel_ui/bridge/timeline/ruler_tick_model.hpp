#pragma once
// The time ruler's marks as a list model that is updated in place. Each row is
// one mark in the scale's own coordinates (`offset` = its x minus the ruler's
// origin), so the ruler can hang the marks on a strip that moves with the
// scroll. Rows are rewritten where they are and never removed (a row not
// needed now is hidden, `shown` false), so scrolling and zooming reuse the
// mark items instead of creating new ones. The marks come from
// `RulerMath.ruler_ticks` (the ruler module's own marks while the program has
// installed no handler), asked here so that the list never passes through the
// script engine.
//
// UI thread only.

#include <QAbstractListModel>
#include <QString>
#include <QVector>

#include <QtQml/qqmlregistration.h>

namespace vantrel_ui {

class RulerTickModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY count_changed)

 public:
  struct Row {
    double offset = 0.0;
    QString label;
    bool major = false;
    bool shown = true;
  };
  enum Role { OffsetRole = Qt::UserRole + 1, LabelRole, MajorRole, ShownRole };

  explicit RulerTickModel(QObject* parent = nullptr);

  int count() const { return static_cast<int>(rows_.size()); }
  // Asks the program for the marks of a ruler `width` px wide whose tick 0
  // lies at `origin`, at `zoom` px per tick and the given rate, and brings the
  // rows to them.
  Q_INVOKABLE void refresh(double origin, double width, double zoom, int rate_num, int rate_den);
  // Brings the rows to `marks` (x already including `origin`).
  void update(const QVector<Row>& marks);
  const QVector<Row>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void count_changed();

 private:
  QVector<Row> rows_;
};

}  // namespace vantrel_ui
