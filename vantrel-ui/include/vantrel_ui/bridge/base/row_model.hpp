#pragma once
// A list model of records (one QVariantMap per row) that a new snapshot updates
// in place: rows are matched by their key field ("id", else "clip_id"; by
// position when the rows carry neither), so a row that survives a snapshot
// keeps its delegate, and only the fields that changed are reported. A field
// holding a list of records becomes a child RowModel that is itself kept and
// updated in place across snapshots.

#include <QAbstractListModel>
#include <QHash>
#include <QVariant>
#include <QVector>

#include <QtQml/qqmlregistration.h>

namespace vantrel_ui {

class RowModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("rows come from the program")
  Q_PROPERTY(int count READ count NOTIFY count_changed)

 public:
  explicit RowModel(QObject* parent = nullptr);

  // Brings the rows to `rows` (a list of QVariantMap) in place.
  void sync(const QVariantList& rows);

  int count() const { return static_cast<int>(rows_.size()); }
  // The row as a record; nested row lists appear as their RowModel.
  Q_INVOKABLE QVariantMap get(int index) const;
  Q_INVOKABLE int index_of(const QString& key) const;
  // The rows as plain records, nested models expanded (for helpers that take a
  // whole list).
  Q_INVOKABLE QVariantList to_list() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void count_changed();

 private:
  static QString key_field(const QVariantList& rows);
  int role_for(const QString& field);
  // Converts an incoming row, reusing `previous`'s child models.
  QVariantMap adopt(const QVariantMap& incoming, const QVariantMap* previous);
  QString key_of(const QVariantMap& row) const;

  QVector<QVariantMap> rows_;
  QString key_;
  QHash<int, QByteArray> roles_;
  QHash<QString, int> role_of_;
};

// True when `value` is a list whose entries are all records.
bool is_record_list(const QVariant& value);

}  // namespace vantrel_ui
